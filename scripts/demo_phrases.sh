#!/usr/bin/env bash
# slu_action_strings on one section of a demo grammar, beside the phrases
# that slu_check --phrases gives for the same section: the same action texts
# and words. slu_check finds every section's phrases in process;
# slu_action_strings runs the OpenFst tools through the shell for each
# action, which is why the demo shows it on one section only.
#
# Usage: scripts/demo_phrases.sh <build folder> [grammar name] [section id]
# (default: pizzeria, section 2), after make demo built the models in
# <build>/demo/. Status 1 when the two differ.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
name=${2:-pizzeria}
section=${3:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$build/demo/$name
program=$build/bin/slu_action_strings

[ -x "$program" ] || { echo "demo_phrases: no $program" >&2; exit 1; }
command -v fstcompile > /dev/null || { echo "demo_phrases: OpenFst tools not on PATH" >&2; exit 1; }
[ -e "${prefix}_section${section}_strings.fst" ] ||
  { echo "demo_phrases: no ${prefix}_section${section}_strings.fst (run slu_make_model)" >&2; exit 1; }

# The program writes its temporary files in the current directory.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && "$program" -action "${prefix}_dico_action.txt" \
  -fst "${prefix}_section${section}_strings.fst" -dico "${prefix}_dico_word.txt" \
  -section "$section") > "$work/strings"
cat "$work/strings"

# slu_check's phrase lines of that section: "<grammar>:<line>: phrase:
# <action>\t<words>" after its "<grammar>:<line>: section <id>" line.
(cd "$root" && "$build/bin/slu_check" --phrases "examples/$name.xml") |
  awk -v id="$section" '
    /: section / { inside = ($NF == id); next }
    inside && sub(/^[^\t]*: phrase: /, "") { print }' > "$work/check"
if cmp -s "$work/strings" "$work/check"; then
  echo "slu_action_strings and slu_check --phrases agree on section $section of $name" \
    "($(wc -l < "$work/strings") actions)"
else
  echo "demo_phrases: slu_action_strings and slu_check --phrases differ on section $section of $name:" >&2
  diff "$work/strings" "$work/check" >&2 || true
  exit 1
fi
