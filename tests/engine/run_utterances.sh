#!/usr/bin/env bash
# End to end: compiles a grammar, builds its model with slu_make_model, and
# understands every utterance of an utterances file with quiro_slu.
#
#   run_utterances.sh <build> <grammar.xml> <utterances> <scratch> [transcript]
#
# An utterances file holds one utterance a line: its words, then for each
# expected action of the best analysis a tab and the action's text; lines
# that begin with "#" and empty lines are skipped. Every utterance whose
# actions differ is reported, and the script fails. With a transcript file,
# the whole output (each utterance after "> ", then quiro_slu's stdout) must
# also equal it.
set -euo pipefail
build=$1 grammar=$2 utterances=$3 scratch=$4 transcript=${5:-}
name=$(basename "${grammar%.xml}")
prefix=$scratch/$name

rm -rf "$scratch" && mkdir -p "$scratch"
"$build/compiler/slu_compile" -prefix "$prefix" < "$grammar"
"$build/model/slu_make_model" -prefix "$prefix" > /dev/null

failures=0
count=0
: > "$scratch/transcript"
while IFS= read -r line || [ -n "$line" ]; do
  case $line in '' | '#'*) continue ;; esac
  words=${line%%$'\t'*}
  expected=
  [ "$words" != "$line" ] && expected=${line#*$'\t'}
  output=$(printf '%s\n' "$words" | "$build/runner/quiro_slu" -word "${prefix}_dico_word.txt" \
    -action "${prefix}_dico_action.txt" -fstmodel "${prefix}_model.fst" \
    -fstclean "${prefix}_clean.fst" 2> /dev/null)
  printf '> %s\n%s\n' "$words" "$output" >> "$scratch/transcript"
  # The actions of the first analysis, tab-separated.
  actual=$(awk -F'\t' '/^# analysis/ { n++; next } /^#/ { next } n <= 1 { print $1 }' \
    <<< "$output" | paste -sd '\t' -)
  count=$((count + 1))
  if [ "$actual" != "$expected" ]; then
    failures=$((failures + 1))
    printf 'FAIL: %s\n  expected: %s\n  actual:   %s\n' "$words" "$expected" "$actual"
  fi
done < "$utterances"

if [ -n "$transcript" ] && ! diff -u "$transcript" "$scratch/transcript"; then
  echo "FAIL: transcript differs from $transcript"
  failures=$((failures + 1))
fi
echo "$name: $count utterances, $failures failure(s)"
[ "$failures" -eq 0 ]
