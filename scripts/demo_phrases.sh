#!/usr/bin/env bash
# Prints one example phrase for every action of every section of the demo
# grammars: slu_action_strings on each <prefix>_section<id>_strings.fst found
# in <build>/demo/ (a prefix is recognised by its <prefix>_dico_action.txt).
# The _strings models are written by slu_make_model, which make demo runs
# first.
#
# Usage: scripts/demo_phrases.sh <build folder>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
demo=$build/demo
program=$build/bin/slu_action_strings

[ -x "$program" ] || { echo "demo_phrases: no $program" >&2; exit 1; }
command -v fstcompile >/dev/null || { echo "demo_phrases: OpenFst tools not on PATH" >&2; exit 1; }

# The program writes its temporary files in the current directory.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shopt -s nullglob
found=0
for table in "$demo"/*_dico_action.txt; do
  prefix=${table%_dico_action.txt}
  ids=()
  for model in "${prefix}"_section*_strings.fst; do
    id=${model#"${prefix}_section"}
    ids+=("${id%_strings.fst}")
  done
  [ "${#ids[@]}" -gt 0 ] || continue
  # Section ids are text of the grammar: read them one per line, not by words.
  mapfile -t ids < <(printf '%s\n' "${ids[@]}" | sort -n)
  for id in "${ids[@]}"; do
    echo "== $(basename "$prefix"), section $id"
    (cd "$work" && "$program" -action "${prefix}_dico_action.txt" \
      -fst "${prefix}_section${id}_strings.fst" -dico "${prefix}_dico_word.txt" -section "$id")
    found=1
  done
done
[ "$found" = 1 ] || { echo "demo_phrases: no strings model in $demo (run slu_make_model)" >&2; exit 1; }
