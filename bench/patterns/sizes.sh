#!/usr/bin/env bash
# The smart-home example written with patterns and without: the plain
# grammar is the pattern grammar spelled out by expand.py (one keyword per
# phrase, numbers as digits and English words). Whole, the plain grammar is
# beyond the compiler's tables (its error is printed); with the first 3
# numbers of each range only, both forms compile. For each: keywords of the
# grammar, lines of the action table, words of the word table, states and
# arcs of the understanding model, the model file's size and the time of
# slu_make_model --grammar (the least of <runs> runs).
#
# Usage: bench/patterns/sizes.sh <build folder> [runs]
set -euo pipefail
source "$(dirname "$0")/../common.sh" 3 "$@"
make_model=$build/bin/slu_make_model
require_programs "$make_model"
command -v fstinfo > /dev/null || { echo "sizes.sh: fstinfo (libfst-tools) is missing" >&2; exit 1; }
work=$build/bench/patterns
rm -rf "$work" && mkdir -p "$work"
expand=$(dirname "$0")/expand.py
cp "$root/examples/smart_home.xml" "$work/patterns.xml"
python3 "$expand" < "$root/examples/smart_home.xml" > "$work/plain.xml"
python3 "$expand" --numbers 3 --patterns < "$root/examples/smart_home.xml" > "$work/patterns_3.xml"
python3 "$expand" --numbers 3 < "$root/examples/smart_home.xml" > "$work/plain_3.xml"

printf '%-10s %9s %9s %7s %8s %9s %10s %9s\n' grammar keywords actions words states arcs model_KB build_ms
for name in patterns plain patterns_3 plain_3; do
  grammar=$work/$name.xml prefix=$work/$name
  best=
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    if ! "$make_model" --grammar "$grammar" -prefix "$prefix" > /dev/null 2> "$work/$name.err"; then
      printf '%-10s %9d  refused: %s\n' "$name" "$(grep -c '<keyword' "$grammar")" \
        "$(cat "$work/$name.err")"
      continue 2
    fi
    ms=$((($(date +%s%N) - start) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  info=$(fstinfo "${prefix}_model.fst")
  printf '%-10s %9d %9d %7d %8d %9d %10d %9d\n' "$name" \
    "$(grep -c '<keyword' "$grammar")" \
    "$(wc -l < "${prefix}_dico_action.txt")" \
    "$(wc -l < "${prefix}_dico_word.txt")" \
    "$(awk '/^# of states/ { print $NF }' <<< "$info")" \
    "$(awk '/^# of arcs/ { print $NF }' <<< "$info")" \
    "$(($(stat -c %s "${prefix}_model.fst") / 1024))" "$best"
done
