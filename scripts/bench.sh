#!/usr/bin/env bash
# Runs every benchmark of a build folder: the Google Benchmark programs
# (bench_* under <build>/bench) and the whole-command benchmark scripts
# (bench/*/run.sh), each of which prints its own ratios.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
status=0
while IFS= read -r prog; do
  echo "== $(basename "$prog")"
  "$prog" || status=1
done < <(find "$build/bench" -type f -name 'bench_*' -perm -u+x 2>/dev/null | sort)
for script in "$root"/bench/*/run.sh; do
  [ -f "$script" ] || continue
  echo "== $script"
  bash "$script" "$build" || status=1
done
exit $status
