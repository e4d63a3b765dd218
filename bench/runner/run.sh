#!/usr/bin/env bash
# Whole runs, side by side in one run:
#   - quiro_slu on a model and an utterance;
#   - the same understanding with OpenFst's command-line tools (input
#     compiled with fstcompile, composed with the cleaning transducer and the
#     model with fstcompose, fstshortestpath, fstprint);
#   - model_read_floor, which only links OpenFst and reads the two models
#     (the start-up floor).
# On the coffee_shop example and on a grammar at the compiler's capacity.
# Prints the time per run, the ratios against their targets (tools at least
# 12 times slower than quiro_slu; quiro_slu at most 1.3 times the floor) and
# quiro_slu's peak memory.
#
# Usage: bench/runner/run.sh <build folder> [runs]
set -euo pipefail
source "$(dirname "$0")/../common.sh" 200 "$@"
work=$build/bench/runner/run
runner=$build/bin/quiro_slu
floor=$build/bench/runner/model_read_floor
require_programs "$runner" "$floor" "$build/bin/slu_compile" "$build/bin/slu_make_model"
mkdir -p "$work"

# Milliseconds per run of the command "$@" (its stdin from $input).
per_run() { ms_per_run "$runs" "$input" "$@"; }

tools_pipeline() {
  fstcompile --isymbols="$prefix"_dico_word.txt --acceptor "$acceptor" |
    fstcompose - "$prefix"_clean.fst | fstcompose - "$prefix"_model.fst |
    fstshortestpath | fstprint --isymbols="$prefix"_dico_word.txt
}

bench_one() {
  local name=$1 utterance=$2
  input=$work/$name.utterance
  acceptor=$work/$name.acceptor.txt
  printf '%s\n' "$utterance" > "$input"
  # The input acceptor as the engine builds it: unknown words as one joker,
  # no joker at the end (prepared once, outside the timing).
  awk -v words="${prefix}_dico_word.txt" '
    BEGIN { while ((getline line < words) > 0) { split(line, f, " "); known[f[1]] = 1 } }
    { for (i = 1; i <= NF; i++) { w = ($i in known) ? $i : "<joker>"; if (w == "<joker>" && last == "<joker>") continue; sym[++n] = w; last = w } }
    END { if (sym[n] == "<joker>") n--; for (i = 1; i <= n; i++) printf "%d\t%d\t%s\n", i - 1, i, sym[i]; print n }' \
    "$input" > "$acceptor"

  local t_runner t_tools t_floor peak
  t_runner=$(per_run "$runner" -word "${prefix}_dico_word.txt" -action "${prefix}_dico_action.txt" \
    -fstmodel "${prefix}_model.fst" -fstclean "${prefix}_clean.fst")
  t_tools=$(per_run tools_pipeline)
  t_floor=$(per_run "$floor" "${prefix}_model.fst" "${prefix}_clean.fst")
  peak=$(/usr/bin/time -f %M "$runner" -word "${prefix}_dico_word.txt" \
    -action "${prefix}_dico_action.txt" -fstmodel "${prefix}_model.fst" \
    -fstclean "${prefix}_clean.fst" < "$input" 2>&1 > /dev/null | tail -1)
  local states arcs
  states=$(fstinfo "${prefix}_model.fst" | awk '/^# of states/ { print $NF }')
  arcs=$(fstinfo "${prefix}_model.fst" | awk '/^# of arcs/ { print $NF }')
  echo "-- $name: model of $states states and $arcs arcs; $(wc -w < "$input") words; $runs runs each"
  printf '   quiro_slu          %8s ms/run   peak memory %s KB\n' "$t_runner" "$peak"
  printf '   OpenFst tools      %8s ms/run   ratio tools/quiro_slu %s (target >= 12)\n' "$t_tools" \
    "$(awk -v a="$t_tools" -v b="$t_runner" 'BEGIN { printf "%.2f", a / b }')"
  printf '   model_read_floor   %8s ms/run   ratio quiro_slu/floor %s (target <= 1.3)\n' "$t_floor" \
    "$(awk -v a="$t_runner" -v b="$t_floor" 'BEGIN { printf "%.2f", a / b }')"
}

prefix=$work/coffee_shop
build_model "$root/examples/coffee_shop.xml" "$prefix"
bench_one coffee_shop "good morning a caffe latte and an espresso nothing else"

prefix=$work/capacity
bash "$root/bench/runner/gen_grammar.sh" > "$work/capacity.xml"
build_model "$work/capacity.xml" "$prefix"
bench_one capacity "start3 now w432 w433 w434 w435 w436 w437 euh w438 w439 w440"
