#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for FUZZ_SECONDS (default 60) from its seeds: the test cases and examples
# where they are (gathered into <build>/seeds/<name>/) and the hand-made
# edge cases of fuzz/corpus/<name>/.
# An input that runs longer than FUZZ_TIMEOUT seconds (default 25) is a
# finding. New inputs go to <build>/corpus/<name>/; findings to
# <build>/findings/. runner_engine_fuzzer reads the model that this script
# builds from examples/coffee_shop.xml into <build>/fuzz/model/.
# Usage: scripts/fuzz.sh [build folder] [target ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
shift || true
seconds=${FUZZ_SECONDS:-60}
timeout=${FUZZ_TIMEOUT:-25}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/fuzz/*_fuzzer.cc; do targets+=("$(basename "$src" .cc)"); done
fi

mkdir -p "$build"
# Configured once; later builds re-run CMake themselves when a CMakeLists.txt
# changed, so that two runs of this script on one build can overlap.
if ! grep -qs '^SLU_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSLU_FUZZ=ON > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
fi
build_targets=("${targets[@]}")
[[ " ${targets[*]} " == *" runner_engine_fuzzer "* ]] && build_targets+=(slu_compile slu_make_model)
cmake --build "$build" -j "$(nproc)" --target "${build_targets[@]}"

# The example model of runner_engine_fuzzer.
if [[ " ${targets[*]} " == *" runner_engine_fuzzer "* ]]; then
  model=$build/fuzz/model
  mkdir -p "$model"
  ASAN_OPTIONS=detect_leaks=0 "$build/bin/slu_compile" -prefix "$model/coffee_shop" \
    < "$root/examples/coffee_shop.xml"
  ASAN_OPTIONS=detect_leaks=0 "$build/bin/slu_make_model" -prefix "$model/coffee_shop" > /dev/null
fi

# Seeds taken from where the tests and examples keep them, never copied
# into the source tree.
seeds=$build/seeds
rm -rf "$seeds" && mkdir -p "$seeds"/{compiler,model,action_table,lexicon,lexicon_inv,runner_engine}
for input in "$root"/tests/compiler/cases/*/input.xml; do
  cp "$input" "$seeds/compiler/$(basename "$(dirname "$input")").xml"
done
cp "$root"/examples/*.xml "$root"/tests/engine/fixture/*.xml "$seeds/compiler/"
# The model builder and the search take whole grammars too.
cp "$seeds"/compiler/*.xml "$seeds/model/"
for table in "$root"/tests/compiler/cases/*/expected/*_dico_*.txt; do
  case_name=$(basename "$(dirname "$(dirname "$table")")")
  seed=${case_name}_$(basename "$table")
  cp "$table" "$seeds/lexicon/$seed"
  # The same table in the inverse format: code, blank, key.
  awk '{ code = $NF; $NF = ""; sub(/ $/, ""); print code " " $0 }' "$table" \
    > "$seeds/lexicon_inv/$seed"
  case $table in *_dico_action.txt) cp "$table" "$seeds/action_table/$seed" ;; esac
done
n=0
while IFS= read -r line; do
  case $line in '' | '#'*) continue ;; esac
  n=$((n + 1))
  printf '%s\n' "${line%%$'\t'*}" > "$seeds/runner_engine/utterance_$n.txt"
done < "$root/examples/coffee_shop.utterances"

mkdir -p "$build/findings"
status=0
for target in "${targets[@]}"; do
  name=${target%_fuzzer}
  corpus=$build/corpus/$name
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  dirs=("$corpus" "$seeds/$name")
  [ -d "$root/fuzz/corpus/$name" ] && dirs+=("$root/fuzz/corpus/$name")
  rc=0
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout="$timeout" -close_fd_mask=2 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
    "${dirs[@]}" > "$build/$name.log" 2>&1 || rc=$?
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|SUMMARY)|ERROR' \
    "$build/$name.log" || true
  if [ $rc -ne 0 ]; then
    echo "$target: finding, see $build/$name.log and $build/findings/"; status=1
  fi
done
exit $status
