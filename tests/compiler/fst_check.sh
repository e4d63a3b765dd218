#!/usr/bin/env bash
# Lets OpenFst judge what the compiler wrote under <folder>/<name>_*: every
# transducer must compile with fstcompile against the word table (the
# cleaning transducer on both sides) and load in fstinfo.
# Usage: fst_check.sh <fst bin dir> <folder> <name> <scratch folder>
set -u
bin=$1 dir=$2 out=$3 work=$4
rm -rf "$work" && mkdir -p "$work" || exit 2
words=$dir/${out}_dico_word.txt
fail=0
for f in "$dir"/${out}_section*.txt "$dir"/${out}_glouton.txt "$dir"/${out}_clean_tail.txt; do
  [ -f "$f" ] || continue
  name=$(basename "$f" .txt)
  opts=(--isymbols="$words")
  [ "$name" = "${out}_clean_tail" ] && opts+=(--osymbols="$words")
  if ! "$bin/fstcompile" "${opts[@]}" "$f" "$work/$name.fst" 2> "$work/$name.err" ||
     [ -s "$work/$name.err" ] ||
     ! "$bin/fstinfo" "$work/$name.fst" > /dev/null 2>> "$work/$name.err"; then
    echo "$name does not compile or load:"; cat "$work/$name.err"; fail=1
  fi
done
exit $fail
