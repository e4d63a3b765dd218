#!/usr/bin/env bash
# Where slu_understand's time per utterance goes, by perf: the engine's
# search (quiro::lattice_search), the rest of the understanding
# (Understander::understand_line without the search) and the JSON line
# (append_json_line), each as a share of the handling of the lines, on
# 100,000 lines of the pizzeria example's utterances with --jobs 1. perf's
# call graphs come from DWARF unwinding, which loses some samples: take the
# median of a few runs.
#
# Usage: bench/understand/shares.sh <build folder> [runs]
set -euo pipefail
source "$(dirname "$0")/../common.sh" 3 "$@"
work=$build/bench/understand/shares
understand=$build/bin/slu_understand
require_programs "$understand" "$build/bin/slu_compile" "$build/bin/slu_make_model"
command -v perf > /dev/null || { echo "shares.sh: needs perf (Debian: linux-perf)" >&2; exit 1; }
mkdir -p "$work"
prefix=$work/pizzeria
build_model "$root/examples/pizzeria.xml" "$prefix"
awk -F'\t' '!/^#/ && NF { print $1 }' "$root/examples/pizzeria.utterances" |
  awk -v n=100000 '{ l[NR] = $0 } END { for (i = 0; i < n; i++) print l[i % NR + 1] }' > "$work/lines"

echo "share of the time per utterance (100,000 pizzeria lines, --jobs 1)"
printf '%-6s %8s %14s %8s\n' run search understanding json
for ((i = 1; i <= runs; i++)); do
  perf record -q --call-graph dwarf,16384 -F 10000 -o "$work/perf.data" \
    "$understand" --model "$prefix" --jobs 1 < "$work/lines" > /dev/null 2> /dev/null
  perf report -i "$work/perf.data" --children --stdio 2> /dev/null | awk -v run="$i" '
    / handle_batch \(inlined\)$/ && !h { h = $1 + 0 }
    / quiro::lattice_search$/ && !s { s = $1 + 0 }
    / slu::Understander::understand_line$/ && !u { u = $1 + 0 }
    / slu::append_json_line$/ && !j { j = $1 + 0 }
    END { printf "%-6s %7.1f%% %13.1f%% %7.1f%%\n", run, 100 * s / h, 100 * (u - s) / h, 100 * j / h }'
done
