#!/usr/bin/env bash
# Runs one row of cases.tsv: its command in a scratch folder of its own, then
# checks the exit status, a line of stderr and a line of stdout.
#
# Usage: run_case.sh <cases.tsv> <case name> <scratch folder> <model prefix>
# with SLU_COMPILE, QUIRO_SLU, SLU_ACTION_STRINGS, SLU_MAKE_MODEL,
# SLU_UNDERSTAND and EXAMPLES in the environment.
#
# Columns of cases.tsv (tab-separated; "-" means "not checked"):
#   name  status  stderr line  stdout line  command
# A stderr or stdout column must match one whole line of that output, except
# "(empty)", which asks for no output at all. The command is bash, run with
# the helpers below.
set -u
table=$1 name=$2 work=$3 model=$4

row=$(awk -F'\t' -v n="$name" '$1 == n { print; found = 1; exit } END { exit !found }' "$table") ||
  { echo "no case $name in $table"; exit 2; }
IFS=$'\t' read -r _ want_status want_stderr want_stdout command <<< "$row"

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2

M=$model  # the fixture model's prefix (examples/pizzeria.xml)

# quiro_slu on the fixture model; a later option replaces the one given here.
quiro() {
  "$QUIRO_SLU" -word "${M}_dico_word.txt" -action "${M}_dico_action.txt" \
    -fstmodel "${M}_model.fst" -fstclean "${M}_clean.fst" "$@"
}
# slu_understand on the fixture model, same rule.
understand() {
  "$SLU_UNDERSTAND" -word "${M}_dico_word.txt" -action "${M}_dico_action.txt" \
    -fstmodel "${M}_model.fst" -fstclean "${M}_clean.fst" "$@"
}
# slu_action_strings on the fixture model's section 1, same rule.
strings() {
  "$SLU_ACTION_STRINGS" -action "${M}_dico_action.txt" \
    -fst "${M}_section1_strings.fst" -dico "${M}_dico_word.txt" -section 1 "$@"
}
# The fixture's first action of section 1 alone, an action table for the
# rows about temporary files and paths, where one action shows the fault.
first_action() { grep -m1 '^action(1,' "${M}_dico_action.txt"; }
compile() { "$SLU_COMPILE" "$@"; }
make_model() { "$SLU_MAKE_MODEL" "$@"; }
# Every byte value, 0 to 255, n times over.
all_bytes() {
  LC_ALL=C awk -v n="${1:-1}" 'BEGIN { for (r = 0; r < n; r++) for (i = 0; i < 256; i++) printf "%c", i }'
}
# Writes the 64-bit little-endian value at the byte offset of a file.
put_int64() {
  local file=$1 offset=$2 value=$3 bytes="" i
  for i in 0 1 2 3 4 5 6 7; do
    bytes+=$(printf '\\x%02x' $(((value >> (8 * i)) & 255)))
  done
  printf "$bytes" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
# Same for a 32-bit value.
put_int32() {
  local file=$1 offset=$2 value=$3 bytes="" i
  for i in 0 1 2 3; do
    bytes+=$(printf '\\x%02x' $(((value >> (8 * i)) & 255)))
  done
  printf "$bytes" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
# The fixture's model without the tables it carries, at $1: its header is
# followed by its states at once, so that a byte offset finds the same field
# as in a model built before models carried their tables.
bare_model() { fstsymbols --clear_isymbols --clear_osymbols "${M}_model.fst" "$1"; }
# A copy of the fixture's files under the prefix $1 (a path of this folder).
copy_model() {
  local f
  for f in "$M"_*; do cp "$f" "$1${f#"$M"}"; done
}

( eval "$command" ) > stdout 2> stderr < /dev/null
status=$?

fail=0
if [ "$status" != "$want_status" ]; then
  echo "status $status, expected $want_status"; fail=1
fi
check() {  # check <output file> <expected column>; "\t" stands for a tab
  case $2 in
    -) ;;
    "(empty)") [ ! -s "$1" ] || { echo "$1 not empty"; fail=1; } ;;
    *) grep -qFx -- "${2//\\t/$'\t'}" "$1" || { echo "$1 lacks the line: $2"; fail=1; } ;;
  esac
}
check stderr "$want_stderr"
check stdout "$want_stdout"
if [ $fail != 0 ]; then
  echo "--- command: $command"
  echo "--- stderr:"; head -c 2000 stderr
  echo "--- stdout:"; head -c 2000 stdout
fi
exit $fail
