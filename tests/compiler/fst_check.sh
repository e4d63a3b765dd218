#!/usr/bin/env bash
# Lets OpenFst judge the expected files of one golden case: every transducer
# must compile with fstcompile against the case's word table (the cleaning
# transducer on both sides) and load in fstinfo.
# Usage: fst_check.sh <fst bin dir> <case folder> <scratch folder>
set -u
bin=$1 dir=$2/expected work=$3
rm -rf "$work" && mkdir -p "$work" || exit 2
words=$dir/out_dico_word.txt
fail=0
for f in "$dir"/out_section*.txt "$dir"/out_glouton.txt "$dir"/out_clean_tail.txt; do
  [ -f "$f" ] || continue
  name=$(basename "$f" .txt)
  opts=(--isymbols="$words")
  [ "$name" = out_clean_tail ] && opts+=(--osymbols="$words")
  if ! "$bin/fstcompile" "${opts[@]}" "$f" "$work/$name.fst" 2> "$work/$name.err" ||
     [ -s "$work/$name.err" ] ||
     ! "$bin/fstinfo" "$work/$name.fst" > /dev/null 2>> "$work/$name.err"; then
    echo "$name does not compile or load:"; cat "$work/$name.err"; fail=1
  fi
done
exit $fail
