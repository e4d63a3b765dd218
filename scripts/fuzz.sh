#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for FUZZ_SECONDS (default 60) from its seeds: the test cases and examples
# where they are (gathered into <build>/seeds/<name>/) and the hand-made
# edge cases of fuzz/corpus/<name>/.
# An input that runs longer than FUZZ_TIMEOUT seconds (default 25) is a
# finding. New inputs go to <build>/corpus/<name>/; findings to
# <build>/findings/. runner_engine_fuzzer reads the model that this script
# builds from examples/coffee_shop.xml into <build>/fuzz/model/; the models
# built there, and those of the engine's fixture grammar, seed
# model_reader_fuzzer.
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
wants() { [[ " ${targets[*]} " == *" $1 "* ]]; }
build_targets=("${targets[@]}")
if wants runner_engine_fuzzer || wants model_reader_fuzzer; then
  build_targets+=(slu_compile slu_make_model)
fi
cmake --build "$build" -j "$(nproc)" --target "${build_targets[@]}"

# The models of runner_engine_fuzzer and model_reader_fuzzer.
model=$build/fuzz/model
if wants runner_engine_fuzzer || wants model_reader_fuzzer; then
  mkdir -p "$model"
  for grammar in "$root/examples/coffee_shop.xml" "$root/tests/engine/fixture/two_sections.xml"; do
    prefix=$model/$(basename "$grammar" .xml)
    ASAN_OPTIONS=detect_leaks=0 "$build/bin/slu_compile" -prefix "$prefix" < "$grammar"
    ASAN_OPTIONS=detect_leaks=0 "$build/bin/slu_make_model" -prefix "$prefix" > /dev/null
  done
fi

# Seeds taken from where the tests and examples keep them, never copied
# into the source tree.
seeds=$build/seeds
rm -rf "$seeds" && mkdir -p "$seeds"/{compiler,model,action_table,lexicon,lexicon_inv,runner_engine} \
  "$seeds"/{model_reader,model_builder,normalize,input_lines}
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
# The files of every golden case that compiles, one after the other, each
# after a line "==> <name after the prefix> <==".
for expected in "$root"/tests/compiler/cases/*/expected; do
  [ -e "$expected/out_dico_word.txt" ] || continue
  for file in "$expected"/out_*; do
    name=$(basename "$file")
    printf '==> %s <==\n' "${name#out}"
    cat "$file"
  done > "$seeds/model_builder/$(basename "$(dirname "$expected")").txt"
done
# The binary models built above (a few kilobytes each).
if [ -d "$model" ]; then cp "$model"/*.fst "$seeds/model_reader/"; fi
# Every utterance of the examples and of the normalisation fixture for
# --normalize; the utterances files whole for the line reader.
n=0
for utterances in "$root"/examples/*.utterances "$root"/tests/understand/fixture/*.utterances; do
  cp "$utterances" "$seeds/input_lines/"
  while IFS= read -r line; do
    case $line in '' | '#'*) continue ;; esac
    n=$((n + 1))
    printf '%s' "${line%%$'\t'*}" > "$seeds/normalize/utterance_$n.txt"
  done < "$utterances"
done

mkdir -p "$build/findings"
status=0
for target in "${targets[@]}"; do
  name=${target%_fuzzer}
  corpus=$build/corpus/$name
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  # A target without seeds of its own starts from its corpus alone.
  mkdir -p "$seeds/$name"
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
