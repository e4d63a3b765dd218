#!/usr/bin/env bash
# slu_serve under load on the loopback address, beside slu_understand on
# the same utterances: the pizzeria example's model, served with 16 threads;
# serve_load_client sends POST /understand over 1, 4 and 16 keep-alive
# connections (at most <requests> per connection and 10 s each), and prints
# requests per second and p50/p99 latency; then slu_understand --jobs 1 and
# --jobs 2 on 10,000 lines of the same utterances (model loading included).
#
# Usage: bench/serve/run.sh <build folder> [requests per connection]
set -euo pipefail
source "$(dirname "$0")/../common.sh" 20000 "$@"
work=$build/bench/serve/run
serve=$build/bin/slu_serve
client=$build/bench/serve/serve_load_client
require_programs "$serve" "$client" "$build/bin/slu_understand" "$build/bin/slu_compile" \
  "$build/bin/slu_make_model"
mkdir -p "$work"
echo "cores: $(nproc)"
prefix=$work/pizzeria
build_model "$root/examples/pizzeria.xml" "$prefix"
utterances=$root/examples/pizzeria.utterances

"$serve" --model "$prefix" --port 0 --threads 16 > "$work/address" 2> "$work/serve.log" &
pid=$!
trap 'kill $pid 2> /dev/null || true; wait $pid 2> /dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/address" ] && break; sleep 0.05; done
port=$(sed -n 's#^http://127\.0\.0\.1:\([0-9]*\)/$#\1#p' "$work/address")
[ -n "$port" ] || { echo "$0: slu_serve did not start" >&2; cat "$work/serve.log" >&2; exit 1; }

echo "-- slu_serve, POST /understand, pizzeria utterances, keep-alive connections"
"$client" "$port" 1 "$runs" 10 "$utterances" > /dev/null  # warm-up
for connections in 1 4 16; do
  "$client" "$port" "$connections" "$runs" 10 "$utterances"
done

echo "-- slu_understand on 10,000 lines of the same utterances (loading included)"
grep -v '^#' "$utterances" | cut -f1 |
  awk '{ l[NR] = $0 } END { for (i = 0; i < 10000; i++) print l[i % NR + 1] }' > "$work/10k"
for jobs in 1 2; do
  start=$(date +%s%N)
  "$build/bin/slu_understand" --model "$prefix" --jobs "$jobs" < "$work/10k" > /dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) -v j="$jobs" \
    'BEGIN { printf "slu_understand --jobs %d: %8.0f lines/s\n", j, 10000 / (ns / 1e9) }'
done
