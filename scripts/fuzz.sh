#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for FUZZ_SECONDS (default 60) from its seed corpus in fuzz/corpus/<name>/.
# New inputs go to <build>/corpus/<name>/; crashes to <build>/findings/.
# Usage: scripts/fuzz.sh [build folder] [target ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
shift || true
seconds=${FUZZ_SECONDS:-60}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/fuzz/*_fuzzer.cc; do targets+=("$(basename "$src" .cc)"); done
fi

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSLU_FUZZ=ON > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

mkdir -p "$build/findings"
status=0
for target in "${targets[@]}"; do
  name=${target%_fuzzer}
  corpus=$build/corpus/$name
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  rc=0
  "$build/fuzz/$target" -max_total_time="$seconds" -close_fd_mask=2 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
    "$corpus" "$root/fuzz/corpus/$name" > "$build/$name.log" 2>&1 || rc=$?
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|SUMMARY)|ERROR' \
    "$build/$name.log" || true
  if [ $rc -ne 0 ]; then
    echo "$target: finding, see $build/$name.log and $build/findings/"; status=1
  fi
done
exit $status
