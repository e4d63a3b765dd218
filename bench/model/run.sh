#!/usr/bin/env bash
# Whole runs, side by side in one run:
#   - slu_make_model building the models of a grammar at the compiler's
#     capacity (bench/runner/gen_grammar.sh: 12 sections, about 930 words
#     and 960 actions);
#   - model_read_floor reading the model and cleaning transducer it wrote (a
#     program that only links OpenFst and reads two models: the floor of any
#     program that handles the model).
# Prints the time per run, the ratio builder/floor against its target (at
# most 10) and the builder's peak memory.
#
# Usage: bench/model/run.sh <build folder> [runs]
set -euo pipefail
source "$(dirname "$0")/../common.sh" 50 "$@"
work=$build/bench/model/run
builder=$build/bin/slu_make_model
floor=$build/bench/runner/model_read_floor
require_programs "$builder" "$floor" "$build/bin/slu_compile"
rm -rf "$work" && mkdir -p "$work"

prefix=$work/capacity
bash "$root/bench/runner/gen_grammar.sh" > "$work/capacity.xml"
build_model "$work/capacity.xml" "$prefix"

# Alternating rounds, so that a drift of the machine's speed touches both.
rounds=5
t_builder=0 t_floor=0
for ((r = 0; r < rounds; r++)); do
  t_builder=$(awk -v a="$t_builder" -v b="$(ms_per_run $((runs / rounds)) /dev/null \
    "$builder" -prefix "$prefix")" 'BEGIN { print a + b }')
  t_floor=$(awk -v a="$t_floor" -v b="$(ms_per_run $((runs / rounds)) /dev/null \
    "$floor" "${prefix}_model.fst" "${prefix}_clean.fst")" 'BEGIN { print a + b }')
done
t_builder=$(awk -v t="$t_builder" -v n=$rounds 'BEGIN { printf "%.3f", t / n }')
t_floor=$(awk -v t="$t_floor" -v n=$rounds 'BEGIN { printf "%.3f", t / n }')
peak=$(/usr/bin/time -f %M "$builder" -prefix "$prefix" 2>&1 > /dev/null | tail -1)
info=$(wc -c < "${prefix}_model.fst")
echo "-- capacity grammar: $(grep -c '<keyword' "$work/capacity.xml") keywords in 12 sections;" \
  "model of $info bytes; $((runs / rounds * rounds)) runs each"
printf '   slu_make_model     %8s ms/run   peak memory %s KB\n' "$t_builder" "$peak"
printf '   model_read_floor   %8s ms/run   ratio slu_make_model/floor %s (target <= 10)\n' \
  "$t_floor" "$(awk -v a="$t_builder" -v b="$t_floor" 'BEGIN { printf "%.2f", a / b }')"
