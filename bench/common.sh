# What the whole-command benchmarks share. Each bench/<name>/run.sh begins
#   source "$(dirname "$0")/../common.sh" <default runs> "$@"
# which sets $root (the project folder), $build (the build folder, first
# argument, default build) and $runs (second argument).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${2:-build}" && pwd)
runs=${3:-$1}

# require_programs <path>...: stops the benchmark when one is not built.
require_programs() {
  local p
  for p in "$@"; do
    [ -x "$p" ] || { echo "$0: missing $p (build first)" >&2; exit 1; }
  done
}

# build_model <grammar file> <prefix>: compiles the grammar and builds its
# model with the programs of the build folder.
build_model() {
  "$build/bin/slu_compile" -prefix "$2" < "$1"
  "$build/bin/slu_make_model" -prefix "$2" > /dev/null
}

# ms_per_run <runs> <stdin file> <command> [args...]: milliseconds per run of
# the command, its stdin from the file and its output thrown away.
ms_per_run() {
  local runs=$1 input=$2 start end i
  shift 2
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" < "$input" > /dev/null 2>&1; done
  end=$(date +%s%N)
  awk -v ns=$((end - start)) -v n="$runs" 'BEGIN { printf "%.3f", ns / n / 1e6 }'
}
