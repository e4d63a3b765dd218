#!/usr/bin/env bash
# End to end: compiles a grammar, builds its model with slu_make_model, and
# checks every utterance of an utterances file with slu_understand --expect
# --exact (the same engine as quiro_slu).
#
#   run_utterances.sh <build> <grammar.xml> <utterances> <scratch> [transcript]
#
# An utterances file holds one utterance a line: its words, then for each
# expected action of the best analysis a tab and the action's name or text; lines
# that begin with "#" and empty lines are skipped. Every utterance whose
# actions differ is reported, and the script fails. With a transcript file,
# quiro_slu also understands each utterance alone, and its whole output
# (each utterance after "> ", then quiro_slu's stdout) must equal it: this
# pins quiro_slu's printed format.
set -euo pipefail
build=$1 grammar=$2 utterances=$3 scratch=$4 transcript=${5:-}
name=$(basename "${grammar%.xml}")
prefix=$scratch/$name
models=(-word "${prefix}_dico_word.txt" -action "${prefix}_dico_action.txt"
  -fstmodel "${prefix}_model.fst" -fstclean "${prefix}_clean.fst")

rm -rf "$scratch" && mkdir -p "$scratch"
"$build/bin/slu_compile" -prefix "$prefix" < "$grammar"
"$build/bin/slu_make_model" -prefix "$prefix" > /dev/null

status=0
report=$("$build/bin/slu_understand" "${models[@]}" --expect "$utterances" --exact) ||
  status=1
echo "$name: $report"

if [ -n "$transcript" ]; then
  : > "$scratch/transcript"
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in '' | '#'*) continue ;; esac
    words=${line%%$'\t'*}
    output=$(printf '%s\n' "$words" | "$build/bin/quiro_slu" "${models[@]}" 2> /dev/null)
    printf '> %s\n%s\n' "$words" "$output" >> "$scratch/transcript"
  done < "$utterances"
  if ! diff -u "$transcript" "$scratch/transcript"; then
    echo "FAIL: transcript differs from $transcript"
    status=1
  fi
fi
exit $status
