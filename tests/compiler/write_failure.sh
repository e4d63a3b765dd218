#!/usr/bin/env bash
# A file that can't be written in full (here: a 1 KiB file-size limit, with
# the signal it raises ignored) must stop the compiler with its name and
# status 1, never a truncated file and status 0.
# Usage: write_failure.sh <slu_compile> <grammar> <scratch folder>
set -u
bin=$1 grammar=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
(trap '' XFSZ; ulimit -f 1; exec "$bin" -prefix out) < "$grammar" 2> stderr
status=$?
expected="ERREUR : can't write in: out_clean_tail.txt"
if [ "$status" != 1 ] || [ "$(cat stderr)" != "$expected" ]; then
  echo "status $status, stderr: $(cat stderr)"; exit 1
fi
# The files before it are complete; none after it was written.
[ -s out_section1.txt ] && [ ! -e out_glouton.txt ] && [ ! -e out_dico_word.txt ]
