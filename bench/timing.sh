# Timing shared by the whole-command benchmarks (bench/*/run.sh source it).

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
