#!/usr/bin/env bash
# Whole runs, side by side in one run, on a grammar at the compiler's
# capacity (bench/runner/gen_grammar.sh: 12 sections, about 930 words and
# 960 actions):
#   - slu_check: the whole check (compile, models, every action's phrase
#     understood back, overlaps), several runs;
#   - slu_action_strings on every section, with the strings models that
#     slu_make_model wrote (built beforehand, not timed), once.
# Prints the time of each, the ratio against its target (slu_check at least
# 50 times faster) and whether the phrases of the two agree.
#
# Usage: bench/check/run.sh <build folder> [slu_check runs]
set -euo pipefail
source "$(dirname "$0")/../common.sh" 5 "$@"
check=$build/bin/slu_check
strings=$build/bin/slu_action_strings
require_programs "$check" "$strings" "$build/bin/slu_compile" "$build/bin/slu_make_model"
command -v fstcompile > /dev/null || { echo "run.sh: OpenFst tools not on PATH" >&2; exit 1; }
work=$build/bench/check/run
rm -rf "$work" && mkdir -p "$work"

grammar=$work/capacity.xml
prefix=$work/capacity
bash "$root/bench/runner/gen_grammar.sh" > "$grammar"
build_model "$grammar" "$prefix"

t_check=$(ms_per_run "$runs" /dev/null "$check" "$grammar")
"$check" --phrases "$grammar" | sed -n 's/^.*: phrase: //p' > "$work/check_phrases.txt" || true

# slu_action_strings writes its temporary files in the current folder.
mkdir "$work/strings"
sections=$(sed -n 's/^change_section(\([1-9][0-9]*\),.*/\1/p' "${prefix}_dico_action.txt")
start=$(date +%s%N)
for s in $sections; do
  (cd "$work/strings" && "$strings" -action "${prefix}_dico_action.txt" \
    -fst "${prefix}_section${s}_strings.fst" -dico "${prefix}_dico_word.txt" -section "$s")
done > "$work/strings_phrases.txt" 2> /dev/null
t_strings=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.3f", ns / 1e6 }')

actions=$(wc -l < "$work/strings_phrases.txt")
agree=no
cmp -s "$work/check_phrases.txt" "$work/strings_phrases.txt" && agree=yes
echo "-- capacity grammar: $(grep -c '<keyword' "$grammar") keywords in 12 sections, $actions section actions"
printf '   slu_check (whole check)                  %10s ms/run (%s runs)\n' "$t_check" "$runs"
printf '   slu_action_strings on every section      %10s ms (1 run)\n' "$t_strings"
printf '   ratio slu_action_strings/slu_check       %10s (target >= 50); phrases agree: %s\n' \
  "$(awk -v a="$t_strings" -v b="$t_check" 'BEGIN { printf "%.0f", a / b }')" "$agree"
