#!/usr/bin/env bash
# The tool chain on the bundled example: compile the grammar into
# <build>/demo/ and compile every transducer it wrote with OpenFst.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
demo=$build/demo
name=pizzeria
prefix=$demo/$name

rm -rf "$demo" && mkdir -p "$demo"
echo "== slu_compile -prefix $prefix < examples/$name.xml"
"$build/bin/slu_compile" -prefix "$prefix" < "$root/examples/$name.xml"
ls "$demo"

echo "== fstcompile every transducer against ${name}_dico_word.txt"
for txt in "$prefix"_section*.txt "$prefix"_glouton.txt "$prefix"_clean_tail.txt; do
  opts=(--isymbols="${prefix}_dico_word.txt")
  case $txt in *_clean_tail.txt) opts+=(--osymbols="${prefix}_dico_word.txt") ;; esac
  fstcompile "${opts[@]}" "$txt" "${txt%.txt}.fst"
  info=$(fstinfo "${txt%.txt}.fst")
  printf '%-40s %s states, %s arcs\n' "$(basename "${txt%.txt}.fst")" \
    "$(awk '/^# of states/ {print $NF}' <<< "$info")" \
    "$(awk '/^# of arcs/ {print $NF}' <<< "$info")"
done

# ---- Understanding: every example grammar is compiled into <build>/demo/,
# its model built with slu_make_model, its utterances (examples/<name>.utterances)
# understood by quiro_slu, then the grammar checked, one example phrase shown
# per action and its transducers drawn as SVG by slu_check.
runner=$build/bin/quiro_slu
for grammar in "$root"/examples/*.xml; do
  name=$(basename "${grammar%.xml}")
  p=$demo/$name
  [ -e "${p}_dico_word.txt" ] || "$build/bin/slu_compile" -prefix "$p" < "$grammar"
  echo
  echo "== slu_make_model -prefix $p"
  "$build/bin/slu_make_model" -prefix "$p"

  echo "== quiro_slu on examples/$name.utterances"
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in '' | '#'*) continue ;; esac
    words=${line%%$'\t'*}
    echo "> $words"
    printf '%s\n' "$words" | "$runner" -word "${p}_dico_word.txt" -action "${p}_dico_action.txt" \
      -fstmodel "${p}_model.fst" -fstclean "${p}_clean.fst" 2> /dev/null | sed 's/^/    /'
  done < "$root/examples/$name.utterances"

  # slu_check: the grammar's findings by line (the examples check clean),
  # the example phrase of every action, and every transducer drawn as SVG.
  echo "== slu_check --phrases --draw $demo examples/$name.xml"
  (cd "$root" && "$build/bin/slu_check" --phrases --draw "$demo" "examples/$name.xml")
  for svg in "$demo/${name}"_section*.svg; do echo "   $svg"; done
done

# slu_action_strings gives the same phrases, one OpenFst pipeline per
# action: shown on one section.
echo
echo "== slu_action_strings on section 2 of pizzeria, against slu_check --phrases"
bash "$root/scripts/demo_phrases.sh" "$build" pizzeria 2

# ---- Regression check: every example's utterances file through
# slu_understand --expect --exact on the models built above; its failures,
# if any, and its summary line.
echo
echo "== slu_understand --expect on every example"
expect_status=0
for utterances in "$root"/examples/*.utterances; do
  name=$(basename "${utterances%.utterances}")
  p=$demo/$name
  report=$("$build/bin/slu_understand" -word "${p}_dico_word.txt" \
    -action "${p}_dico_action.txt" -fstmodel "${p}_model.fst" -fstclean "${p}_clean.fst" \
    --expect "$utterances" --exact) || expect_status=1
  printf '%s\n' "$report" | sed "\$s/^/examples\/$name.utterances: /"
done

# ---- Speech: three phrases spoken by flite, recognised and understood by
# slu_listen (scripts/demo_speech.sh).
echo
bash "$root/scripts/demo_speech.sh" "$build" || expect_status=1
exit $expect_status
