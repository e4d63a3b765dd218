#!/usr/bin/env bash
# Time per action of slu_action_strings on the example grammar, beside the
# same two shell commands per action run by hand: the difference is the
# program's own overhead (reading the table, writing the acceptor, reading
# the words back).
#
# Usage: bench/action_strings/run.sh <build folder> [runs]
set -euo pipefail
source "$(dirname "$0")/../common.sh" 5 "$@"
program=$build/bin/slu_action_strings
compiler=$build/bin/slu_compile
section=1
require_programs "$program" "$compiler"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/pizzeria
"$compiler" -prefix "$prefix" < "$root/examples/pizzeria.xml"

# The section's strings model: outputs that are not actions of the section
# relabelled to epsilon.
awk -v id="$section" 'NR > 2 && $0 !~ "^action\\(" id "," { print $NF, 0 }' \
  "${prefix}_dico_action.txt" > "$work/pairs.txt"
fstcompile --isymbols="${prefix}_dico_word.txt" "${prefix}_section${section}.txt" |
  fstrelabel --relabel_opairs="$work/pairs.txt" > "$work/model.fst"

# The acceptors that the program writes, one per action, kept in memory for
# the run by hand (written with a builtin, so no process is added there).
codes=$(awk -v id="$section" '$0 ~ "^action\\(" id "," { print $NF }' "${prefix}_dico_action.txt")
acceptors=()
for chosen in $codes; do
  text=""
  for c in $codes; do [ "$c" = "$chosen" ] || text+=$(printf '0\t0\t%s' "$c")$'\n'; done
  acceptors+=("$text$(printf '0\t1\t%s' "$chosen")"$'\n1\n')
done
n=${#acceptors[@]}
[ "$n" -gt 0 ] || { echo "action_strings bench: section $section has no action"; exit 1; }
mkdir "$work/program" "$work/hand"

now() { date +%s%N; }

# One run of the program on the whole section, in its own folder.
run_program() {
  (cd "$work/program" && "$program" -action "${prefix}_dico_action.txt" \
    -fst "$work/model.fst" -dico "${prefix}_dico_word.txt" \
    -section "$section" > /dev/null)
}

# The same two commands per action, each through the shell as the program
# runs them.
run_by_hand() {
  (cd "$work/hand" &&
    for text in "${acceptors[@]}"; do
      printf '%s' "$text" > temp.tmp
      sh -c "fstcompile --acceptor temp.tmp | fstarcsort > temp.fst"
      sh -c "fstarcsort '$work/model.fst' | fstcompose - temp.fst | fstshortestpath | fsttopsort | fstproject | fstrmepsilon | fstprint --isymbols='${prefix}_dico_word.txt' > temp.fst.txt"
    done)
}

# The two are run in turn, so that the load of the machine weighs on both
# alike; each figure is the median of the runs.
program_times=() hand_times=()
for ((r = 0; r < runs; r++)); do
  t=$(now); run_program; program_times+=($(( $(now) - t )))
  t=$(now); run_by_hand; hand_times+=($(( $(now) - t )))
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
program_ns=$(median "${program_times[@]}")
hand_ns=$(median "${hand_times[@]}")
cmp -s "$work/program/temp.fst.txt" "$work/hand/temp.fst.txt" ||
  echo "  (warning: the last action's words differ between the two runs)"

echo "slu_action_strings, example grammar section $section: $n actions, median of $runs runs"
awk -v p="$program_ns" -v h="$hand_ns" -v n="$n" 'BEGIN {
  printf "  program:                %.1f ms per action\n", p / n / 1e6
  printf "  shell commands by hand: %.1f ms per action\n", h / n / 1e6
  printf "  program overhead:       %+.2f ms per action (%+.1f%%)\n", (p - h) / n / 1e6, 100 * (p - h) / h
}'
