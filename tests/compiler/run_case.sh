#!/usr/bin/env bash
# Runs slu_compile on one golden case folder and compares everything:
#   input.xml  the grammar on stdin (stdin is empty when absent)
#   args       the arguments, one per line (default: -prefix out)
#   expected/  every file the run must leave, byte for byte; no other file
#              may exist afterwards
#   stderr     the expected standard error (default: empty)
#   status     the expected exit status (default: 0)
# The program runs in a fresh scratch folder with argv[0] "slu_compile".
# Usage: run_case.sh <slu_compile> <case folder> <scratch folder>
set -u
bin=$1 case_dir=$2 work=$3

rm -rf "$work" && mkdir -p "$work" || exit 2
args=(-prefix out)
[ -f "$case_dir/args" ] && mapfile -t args < "$case_dir/args"
input=/dev/null
[ -f "$case_dir/input.xml" ] && input=$case_dir/input.xml

(cd "$work" && exec -a slu_compile "$bin" "${args[@]}") < "$input" \
  > "$work.stdout" 2> "$work.stderr"
status=$?

fail=0
expected_status=0
[ -f "$case_dir/status" ] && expected_status=$(cat "$case_dir/status")
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"; fail=1
fi
expected_stderr=/dev/null
[ -f "$case_dir/stderr" ] && expected_stderr=$case_dir/stderr
if ! cmp -s "$expected_stderr" "$work.stderr"; then
  echo "stderr differs:"; diff "$expected_stderr" "$work.stderr" | cat -A | head -20; fail=1
fi
if [ -s "$work.stdout" ]; then
  echo "unexpected output on stdout"; fail=1
fi

actual_files=$(cd "$work" && find . -type f | sort)
expected_files=$( [ -d "$case_dir/expected" ] && cd "$case_dir/expected" && find . -type f | sort)
if [ "$actual_files" != "$expected_files" ]; then
  echo "files differ:"; diff <(echo "$expected_files") <(echo "$actual_files"); fail=1
fi
while IFS= read -r f; do
  [ -n "$f" ] || continue
  [ -f "$work/$f" ] || continue
  if ! cmp -s "$case_dir/expected/$f" "$work/$f"; then
    echo "$f differs:"; diff "$case_dir/expected/$f" "$work/$f" | cat -A | head -20; fail=1
  fi
done <<< "$expected_files"
exit $fail
