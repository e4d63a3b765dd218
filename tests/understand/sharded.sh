#!/usr/bin/env bash
# A corpus spread over 4 processes by GNU parallel (--pipe --keep-order)
# gives the answers of one process, in the same order: byte for byte when
# each block's first line number is passed with --first-line; the same
# analyses when the line numbers, counted within each block, are renumbered
# afterwards (the two ways of keeping global line numbers that
# docs/scale-out.md shows). Both runs cut the corpus into 4 blocks. The
# recipe for a corpus of any size, --pipe-part --block -1, cuts the file
# into one block per job slot: 4 processes, each numbering its lines from
# 1, whose answers, renumbered, are those of one process.
#
#   sharded.sh <slu_understand> <model prefix> <utterances file> <scratch>
set -euo pipefail
slu=$1 prefix=$2 utterances=$3 scratch=$4
command -v parallel > /dev/null || { echo "sharded: GNU parallel is not installed" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch"
run=("$slu" -word "${prefix}_dico_word.txt" -action "${prefix}_dico_action.txt"
  -fstmodel "${prefix}_model.fst" -fstclean "${prefix}_clean.fst" --jobs 1 --nbest 2)

# 1,000 lines: the utterances, each said with one unknown word more each time.
awk -F'\t' '!/^#/ && NF { u[n++] = $1 }
  END { for (i = 0; i < 1000; i++) print u[i % n] (i % 3 ? " zz" i : "") }' \
  "$utterances" > "$scratch/corpus"
"${run[@]}" < "$scratch/corpus" > "$scratch/one"
[ "$(wc -l < "$scratch/one")" -eq 1000 ] || { echo "sharded: one process wrote $(wc -l < "$scratch/one") lines"; exit 1; }

status=0
parallel --will-cite --pipe -N 250 --keep-order -j 4 "${run[@]}" \
  --first-line '{= $_ = ($job->seq() - 1) * 250 + 1 =}' < "$scratch/corpus" > "$scratch/first_line"
cmp "$scratch/one" "$scratch/first_line" || { echo "sharded: --first-line blocks differ"; status=1; }

parallel --will-cite --pipe --block 7k --keep-order -j 4 "${run[@]}" < "$scratch/corpus" |
  awk '{ print "{\"line\":" NR substr($0, index($0, ",")) }' > "$scratch/renumbered"
cmp "$scratch/one" "$scratch/renumbered" || { echo "sharded: renumbered blocks differ"; status=1; }
parallel --will-cite --pipe-part -a "$scratch/corpus" --block -1 --keep-order -j 4 "${run[@]}" \
  > "$scratch/parts"
processes=$(grep -c '^{"line":1,' "$scratch/parts" || true)
[ "$processes" -eq 4 ] || { echo "sharded: --pipe-part --block -1 ran $processes processes, not 4"; status=1; }
awk '{ print "{\"line\":" NR substr($0, index($0, ",")) }' "$scratch/parts" > "$scratch/parts_renumbered"
cmp "$scratch/one" "$scratch/parts_renumbered" || { echo "sharded: --pipe-part blocks differ"; status=1; }
[ "$status" -eq 0 ] && echo "sharded: 4 processes wrote what one process wrote, three ways"
exit $status
