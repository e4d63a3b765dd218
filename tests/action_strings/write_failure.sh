#!/usr/bin/env bash
# "temp.tmp" that can't be written in full (here: a 1 KiB file-size limit,
# with the signal it raises ignored) must stop slu_action_strings with its
# name and status 1, before any tool reads a truncated acceptor and before
# any line reaches standard output.
# Usage: write_failure.sh <slu_action_strings> <scratch folder>
set -u
bin=$1 work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
# 200 actions in section 1: each acceptor has 200 lines, about 1.6 KB.
for i in $(seq 0 199); do
  echo "action(1,1,$i,\"k$i\",\"w$i\") $((i + 2))"
done > actions.txt
(trap '' XFSZ; ulimit -f 1
 exec "$bin" -action actions.txt -fst model.fst -dico words.txt -section 1) \
  > stdout 2> stderr
status=$?
expected="ERREUR : can't write in: temp.tmp"
if [ "$status" != 1 ] || [ "$(cat stderr)" != "$expected" ]; then
  echo "status $status, stderr: $(cat stderr)"; exit 1
fi
[ ! -s stdout ] || { echo "stdout not empty: $(head -c 200 stdout)"; exit 1; }
# The tools never ran on the truncated acceptor.
[ ! -e temp.fst ] && [ ! -e temp.fst.txt ] || { echo "the tools ran"; exit 1; }
