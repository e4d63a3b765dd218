#!/usr/bin/env bash
# The tool chain on the bundled example: compile the grammar into
# <build>/demo/ and compile every transducer it wrote with OpenFst.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
demo=$build/demo
name=pizzeria
prefix=$demo/$name

rm -rf "$demo" && mkdir -p "$demo"
echo "== slu_compile -prefix $prefix < examples/$name.xml"
"$build/compiler/slu_compile" -prefix "$prefix" < "$root/examples/$name.xml"
ls "$demo"

echo "== fstcompile every transducer against ${name}_dico_word.txt"
for txt in "$prefix"_section*.txt "$prefix"_glouton.txt "$prefix"_clean_tail.txt; do
  opts=(--isymbols="${prefix}_dico_word.txt")
  case $txt in *_clean_tail.txt) opts+=(--osymbols="${prefix}_dico_word.txt") ;; esac
  fstcompile "${opts[@]}" "$txt" "${txt%.txt}.fst"
  info=$(fstinfo "${txt%.txt}.fst")
  printf '%-40s %s states, %s arcs\n' "$(basename "${txt%.txt}.fst")" \
    "$(awk '/^# of states/ {print $NF}' <<< "$info")" \
    "$(awk '/^# of arcs/ {print $NF}' <<< "$info")"
done
