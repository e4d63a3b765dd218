#!/usr/bin/env bash
# Runs the runner's end-to-end tests under valgrind's memcheck:
#   - every quiro_slu and slu_understand run of tests/engine/run_utterances.sh,
#     on the fixture grammar of tests/engine and on every example grammar
#     with an utterances file;
#   - the runner tests (runner_tests), with the runner programs they start.
# Any invalid read or write, use of an uninitialised value, bad free or
# definite leak in one of these processes fails the script; every valgrind
# log is kept in <build>/memcheck/logs/ and the summary of each is printed.
# Usage: scripts/memcheck.sh [build folder]   (default build-memcheck)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-memcheck}
build=$(mkdir -p "$build" && cd "$build" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

command -v valgrind > /dev/null || { echo "memcheck: valgrind is not installed" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" --target slu_compile slu_make_model quiro_slu quiro_slu_engine \
  slu_understand runner_tests quiro_slu_testrunner

work=$build/memcheck
logs=$work/logs
rm -rf "$work"
mkdir -p "$logs"

valgrind_options=(--tool=memcheck --error-exitcode=99 --track-origins=yes
  --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite
  --log-file="$logs/%q{MEMCHECK_NAME}.%p.%n.log")

# A build folder as run_utterances.sh sees it: the real compiler and model
# builder, and a quiro_slu and slu_understand that run the real ones under
# memcheck.
shadow=$work/build
mkdir -p "$shadow/bin"
ln -s "$build/bin/slu_compile" "$build/bin/slu_make_model" "$shadow/bin/"
for program in quiro_slu slu_understand; do
  {
    echo '#!/usr/bin/env bash'
    printf 'MEMCHECK_NAME=%s exec valgrind' "$program"
    printf ' %q' "${valgrind_options[@]}" "$build/bin/$program"
    echo ' "$@"'
  } > "$shadow/bin/$program"
  chmod +x "$shadow/bin/$program"
done

status=0
fixture=$root/tests/engine/fixture/two_sections
echo "== end to end: two_sections (fixture)"
bash "$root/tests/engine/run_utterances.sh" "$shadow" "$fixture.xml" "$fixture.utterances" \
  "$work/e2e/two_sections" "$fixture.transcript" || status=1
for grammar in "$root"/examples/*.xml; do
  name=$(basename "$grammar" .xml)
  echo "== end to end: $name"
  bash "$root/tests/engine/run_utterances.sh" "$shadow" "$grammar" \
    "$root/examples/$name.utterances" "$work/e2e/$name" || status=1
done

# The runner tests start the runner programs through the shell: memcheck
# follows the shell into them, and skips the tools that read symbol tables.
echo "== runner_tests"
(cd "$build/tests/runner" && MEMCHECK_NAME=runner_tests valgrind "${valgrind_options[@]}" \
  --trace-children=yes --trace-children-skip='*/nm,*/awk,*/mawk,*/gawk' \
  ./runner_tests --gtest_brief=1) || status=1

# Every program run under memcheck ends its log with an error summary; a
# log without one belongs to a process that went on as another program
# (whose own log follows) or to a skipped tool. Each program with errors
# gets one line.
bad=0 count=0
for log in "$logs"/*.log; do
  grep -q 'ERROR SUMMARY' "$log" || continue
  count=$((count + 1))
  grep -q 'ERROR SUMMARY: 0 errors' "$log" && continue
  bad=$((bad + 1))
  program=$(sed -n 's/^==[0-9]*== Command: //p' "$log" | head -1)
  summary=$(sed -n 's/^==[0-9]*== ERROR SUMMARY: //p' "$log" | tail -1)
  echo "memcheck: $program: $summary (see $log)"
done
echo "memcheck: $count program runs checked, $bad with errors (logs in $logs)"
[ $bad -eq 0 ] || status=1
exit $status
