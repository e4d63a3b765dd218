#!/usr/bin/env bash
# GNU parallel's recipes against one slu_understand process, on corpora of
# the pizzeria's example utterances over and over (about 640 KB, the size of
# a day's calls, and ten times that):
#   - one process, --jobs 1: the reference;
#   - --pipe --block 10M: blocks of 10 MB, so one block and one process on
#     any corpus smaller than that;
#   - --pipe-part -a corpus --block -1: the file cut into one block per job
#     slot (-j 2: two processes on two cores);
#   - parallel's own cost: the same recipe with cat;
#   - slu_understand --jobs 2, threads in one process, for comparison.
# Each time is the least of <runs> runs, model loading included. Prints the
# times, how many processes each recipe ran (each numbers its lines from
# 1), the ratio against one process (above 1: faster) and whether the
# answers, renumbered, are those of one process.
#
# Usage: bench/parallel/run.sh <build folder> [runs]
set -euo pipefail
source "$(dirname "$0")/../common.sh" 3 "$@"
understand=$build/bin/slu_understand
require_programs "$understand" "$build/bin/slu_compile" "$build/bin/slu_make_model"
command -v parallel > /dev/null || { echo "run.sh: GNU parallel is not installed" >&2; exit 1; }
work=$build/bench/parallel/run
rm -rf "$work" && mkdir -p "$work"
echo "cores: $(nproc)"

prefix=$work/pizzeria
build_model "$root/examples/pizzeria.xml" "$prefix"
S=("$understand" -word "${prefix}_dico_word.txt" -action "${prefix}_dico_action.txt"
  -fstmodel "${prefix}_model.fst" -fstclean "${prefix}_clean.fst")
corpus=$work/corpus.txt

one() { "${S[@]}" --jobs 1 < "$corpus"; }
threads() { "${S[@]}" --jobs 2 < "$corpus"; }
block_10m() { parallel --will-cite --pipe --block 10M --keep-order "${S[@]}" --jobs 1 < "$corpus"; }
pipe_part() { parallel --will-cite --pipe-part -a "$corpus" --block -1 -j 2 --keep-order "${S[@]}" --jobs 1; }
pipe_part_cat() { parallel --will-cite --pipe-part -a "$corpus" --block -1 -j 2 --keep-order cat; }

# The least of $runs runs of the function $1, in milliseconds; its output
# goes to $work/$1.out.
least_ms() {
  local best="" start end i
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$1" > "$work/$1.out"
    end=$(date +%s%N)
    best=$(awk -v b="$best" -v t=$(((end - start) / 1000)) 'BEGIN { print (b == "" || t < b) ? t : b }')
  done
  awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }'
}

renumbered() { awk '{ print "{\"line\":" NR substr($0, index($0, ",")) }' "$1"; }

for bytes in 650000 6500000; do
  awk -F'\t' -v bytes="$bytes" '!/^#/ && NF { u[n++] = $1 }
    END { for (i = 0; size < bytes; i++) { line = u[i % n]; print line; size += length(line) + 1 } }' \
    "$root/examples/pizzeria.utterances" > "$corpus"
  t_one=$(least_ms one)
  echo "-- $(wc -l < "$corpus") utterances, $(($(wc -c < "$corpus") / 1024)) KB; least of $runs runs"
  printf '   %-42s %9s ms\n' "one process, --jobs 1" "$t_one"
  for recipe in block_10m pipe_part pipe_part_cat threads; do
    t=$(least_ms "$recipe")
    case $recipe in
      block_10m) name="parallel --pipe --block 10M" ;;
      pipe_part) name="parallel --pipe-part --block -1 -j 2" ;;
      pipe_part_cat) name="  the same with cat: parallel's own cost" ;;
      threads) name="one process, --jobs 2" ;;
    esac
    if [ "$recipe" = pipe_part_cat ]; then
      printf '   %-42s %9s ms\n' "$name" "$t"
      continue
    fi
    processes=1
    [ "$recipe" = threads ] || processes=$(grep -c '^{"line":1,' "$work/$recipe.out" || true)
    same=no
    cmp -s "$work/one.out" <(renumbered "$work/$recipe.out") && same=yes
    printf '   %-42s %9s ms  %s process(es), ratio one/this %s, same answers: %s\n' \
      "$name" "$t" "$processes" "$(awk -v a="$t_one" -v b="$t" 'BEGIN { printf "%.2f", a / b }')" "$same"
  done
done
