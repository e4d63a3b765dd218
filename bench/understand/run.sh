#!/usr/bin/env bash
# Whole runs, side by side in one run, on the pizzeria example and on a
# grammar at the compiler's capacity (bench/runner/gen_grammar.sh):
#   - slu_understand on a corpus of 10,000 utterances with --jobs 1 and
#     --jobs 2 (model loading included), and on an empty input (the loading
#     alone);
#   - quiro_slu, one whole run per utterance (one utterance of the corpus);
#   - the machine's own ceiling for two jobs: two --jobs 1 processes at once,
#     each on the whole corpus (on a machine whose two processors slow each
#     other down, or that other work shares, --jobs 2 can't do better).
# Each time is the least of <runs> runs. Prints the time per utterance of
# each, the ratios against their targets (--jobs 1 at least 100 times faster
# per utterance than quiro_slu; --jobs 2 at least 1.7 times faster than
# --jobs 1 on two cores, also without the loading) and slu_understand's peak
# memory at 10,000 and 100,000 utterances (target: the same).
#
# Usage: bench/understand/run.sh <build folder> [runs]
set -euo pipefail
source "$(dirname "$0")/../common.sh" 7 "$@"
work=$build/bench/understand/run
understand=$build/bin/slu_understand
runner=$build/bin/quiro_slu
require_programs "$understand" "$runner" "$build/bin/slu_compile" "$build/bin/slu_make_model"
mkdir -p "$work"
echo "cores: $(nproc)"


# $2 lines: the lines of file $1 over and over.
corpus_of() { awk -v n="$2" '{ l[NR] = $0 } END { for (i = 0; i < n; i++) print l[i % NR + 1] }' "$1"; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The least of $1 runs of the command "$@" (after $1), in milliseconds, its
# stdin from file $2 and its output thrown away.
least_ms() {
  local runs=$1 input=$2 best="" start end i
  shift 2
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" < "$input" > /dev/null 2>&1
    end=$(date +%s%N)
    best=$(awk -v b="$best" -v t=$(((end - start) / 1000)) 'BEGIN { print (b == "" || t < b) ? t : b }')
  done
  awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }'
}

bench_one() {
  local name=$1
  local lines=$work/$name.lines
  local models=(-word "${prefix}_dico_word.txt" -action "${prefix}_dico_action.txt"
    -fstmodel "${prefix}_model.fst" -fstclean "${prefix}_clean.fst")
  corpus_of "$lines" 10000 > "$work/$name.10k"
  corpus_of "$lines" 100000 > "$work/$name.100k"
  head -n 1 "$lines" > "$work/$name.one"

  local t_j1 t_j2 t_empty t_quiro t_two
  t_j1=$(least_ms "$runs" "$work/$name.10k" "$understand" "${models[@]}" --jobs 1)
  t_j2=$(least_ms "$runs" "$work/$name.10k" "$understand" "${models[@]}" --jobs 2)
  t_empty=$(least_ms "$runs" /dev/null "$understand" "${models[@]}" --jobs 2)
  t_quiro=$(ms_per_run $((runs * 20)) "$work/$name.one" "$runner" "${models[@]}")
  two_at_once() {
    "$understand" "${models[@]}" --jobs 1 < "$work/$name.10k" > /dev/null &
    "$understand" "${models[@]}" --jobs 1 < "$work/$name.10k" > /dev/null
    wait
  }
  t_two=$(least_ms "$runs" /dev/null two_at_once)
  local us_j1 us_j2 peak_10k peak_100k
  us_j1=$(awk -v t="$t_j1" 'BEGIN { printf "%.2f", t * 1000 / 10000 }')
  us_j2=$(awk -v t="$t_j2" 'BEGIN { printf "%.2f", t * 1000 / 10000 }')
  peak_10k=$(/usr/bin/time -f %M "$understand" "${models[@]}" --jobs 2 < "$work/$name.10k" 2>&1 > /dev/null | tail -1)
  peak_100k=$(/usr/bin/time -f %M "$understand" "${models[@]}" --jobs 2 < "$work/$name.100k" 2>&1 > /dev/null | tail -1)

  echo "-- $name: 10,000 utterances of $(awk '{ n += NF } END { printf "%.1f", n / NR }' "$lines") words on average; least of $runs runs"
  printf '   slu_understand --jobs 1   %8s ms %7s us/utterance\n' "$t_j1" "$us_j1"
  printf '   slu_understand --jobs 2   %8s ms %7s us/utterance   ratio jobs1/jobs2 %s (target >= 1.7 on two cores)\n' \
    "$t_j2" "$us_j2" "$(ratio "$t_j1" "$t_j2")"
  printf '   loading alone (no input)  %8s ms                   without it: ratio jobs1/jobs2 %s\n' \
    "$t_empty" "$(awk -v a="$t_j1" -v b="$t_j2" -v e="$t_empty" 'BEGIN { printf "%.2f", (a - e) / (b - e) }')"
  printf '   2 x --jobs 1 at once      %8s ms                   the machine'"'"'s ceiling for jobs 2: %s\n' \
    "$t_two" "$(awk -v a="$t_j1" -v b="$t_two" 'BEGIN { printf "%.2f", 2 * a / b }')"
  printf '   quiro_slu, one run        %8s ms/utterance         ratio quiro_slu/jobs1 %s (target >= 100)\n' \
    "$t_quiro" "$(awk -v q="$t_quiro" -v u="$us_j1" 'BEGIN { printf "%.0f", q * 1000 / u }')"
  printf '   peak memory --jobs 2: %s KB at 10,000 utterances, %s KB at 100,000\n' "$peak_10k" "$peak_100k"
}

# The pizzeria's example utterances, over and over.
prefix=$work/pizzeria
build_model "$root/examples/pizzeria.xml" "$prefix"
awk -F'\t' '!/^#/ && NF { print $1 }' "$root/examples/pizzeria.utterances" > "$work/pizzeria.lines"
bench_one pizzeria

# At capacity: a section's start words, then three of its keywords, an
# unknown word among them, as in bench/runner/run.sh; 1,000 such lines.
prefix=$work/capacity
bash "$root/bench/runner/gen_grammar.sh" > "$work/capacity.xml"
build_model "$work/capacity.xml" "$prefix"
awk 'BEGIN {
  for (i = 0; i < 1000; i++) {
    s = i % 12; line = "start" (s + 1) " now"
    for (j = 0; j < 3; j++) {
      k = s * 72 + (i * 7 + j * 5) % 72
      line = line sprintf(" w%d w%d w%d", (k * 3) % 900, (k * 3 + 1) % 900, (k * 3 + 2) % 900)
      if (j == 1) line = line " euh"
    }
    print line
  }
}' > "$work/capacity.lines"
bench_one capacity
