#!/usr/bin/env bash
# Prints one example phrase for every action of every section of the demo
# grammars: slu_action_strings on each <prefix>_section<id>_strings.fst found
# in <build>/demo/ (a prefix is recognised by its <prefix>_dico_action.txt).
#
# Where a section has no _strings model yet, one is made here in a scratch
# folder the same way: the section's transducer compiled against the word
# table, with every output that is not an action of that section relabelled
# to epsilon.
#
# Usage: scripts/demo_phrases.sh <build folder>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
demo=$build/demo
program=$build/action_strings/slu_action_strings

[ -x "$program" ] || { echo "demo_phrases: no $program" >&2; exit 1; }
command -v fstcompile >/dev/null || { echo "demo_phrases: OpenFst tools not on PATH" >&2; exit 1; }

# The program writes its temporary files in the current directory.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes to $2 a strings model for section $3 of prefix $1.
make_strings_model() {
  local prefix=$1 out=$2 id=$3
  # Relabel pairs: every action code whose text is not "action(<id>," (the
  # code is the last field: a sequence action may hold spaces).
  awk -v id="$id" '
    NR > 2 {
      code = $NF; text = $0
      if (match(text, /^action\(-?[0-9]+/) && substr(text, 8, RLENGTH - 7) + 0 == id + 0)
        next
      print code, 0
    }' "${prefix}_dico_action.txt" > "$work/pairs.txt"
  fstcompile --isymbols="${prefix}_dico_word.txt" "${prefix}_section${id}.txt" |
    fstrelabel --relabel_opairs="$work/pairs.txt" > "$out"
}

shopt -s nullglob
found=0
for table in "$demo"/*_dico_action.txt; do
  prefix=${table%_dico_action.txt}
  # The sections: those with a _strings model, and those whose transducer
  # file is not empty (a section without a sequence has no action).
  declare -A sections=()
  for f in "${prefix}"_section*_strings.fst; do
    id=${f#"${prefix}_section"}; sections[${id%_strings.fst}]=1
  done
  for f in "${prefix}"_section*.txt; do
    id=${f#"${prefix}_section"}; id=${id%.txt}
    case $id in 0 | *_exit | *_strings) continue ;; esac
    [ -s "$f" ] && sections[$id]=1
  done
  for id in $(printf '%s\n' "${!sections[@]}" | sort -n); do
    model=${prefix}_section${id}_strings.fst
    note=""
    if [ ! -f "$model" ]; then
      model=$work/section${id}_strings.fst
      make_strings_model "$prefix" "$model" "$id"
      note=" (strings model made here)"
    fi
    echo "== $(basename "$prefix"), section $id$note"
    (cd "$work" && "$program" -action "${prefix}_dico_action.txt" -fst "$model" \
      -dico "${prefix}_dico_word.txt" -section "$id")
    found=1
  done
  unset sections
done
[ "$found" = 1 ] || { echo "demo_phrases: no demo model in $demo" >&2; exit 1; }
