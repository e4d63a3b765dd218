#!/usr/bin/env bash
# The Python package's time per utterance beside the embedding library's,
# on the pizzeria example's utterances repeated to 10,000 lines, with the
# best analysis and with 5: one understand() call from Python, the same
# with to_dict(), and two Python threads sharing one Understander (the
# search runs without the GIL), against understand_line() from C++. Each
# time is the least of <runs> passes.
#
# Usage: bench/python/run.sh <build folder> [runs]
set -euo pipefail
source "$(dirname "$0")/../common.sh" 5 "$@"
work=$build/bench/python/run
calls=$build/bench/python/understand_calls
require_programs "$calls" "$build/bin/slu_compile" "$build/bin/slu_make_model"
[ -f "$build/python/slu/__init__.py" ] || { echo "$0: the Python package is not built" >&2; exit 1; }
mkdir -p "$work"
echo "cores: $(nproc)"

build_model "$root/examples/pizzeria.xml" "$work/pizzeria"
grep -v '^#' "$root/examples/pizzeria.utterances" | cut -f1 |
  awk '{ l[NR] = $0 } END { for (i = 0; i < 10000; i++) print l[i % NR + 1] }' > "$work/corpus"

printf '%-6s %12s %12s %16s %18s %10s\n' nbest "C++ us/utt" "Python us" "Python+to_dict" "Python 2 threads" "ratio"
for nbest in 1 5; do
  cxx=$("$calls" "$work/pizzeria" "$work/corpus" "$runs" "$nbest")
  read -r py py_dict py_two < <(PYTHONPATH="$build/python" /usr/bin/python3 \
    "$root/bench/python/understand_calls.py" "$work/pizzeria" "$work/corpus" "$runs" "$nbest")
  printf '%-6s %12s %12s %16s %18s %10s\n' "$nbest" "$cxx" "$py" "$py_dict" "$py_two" \
    "$(awk -v a="$py" -v b="$cxx" 'BEGIN { printf "%.2f", a / b }')"
done
echo "(ratio: Python call / C++ call)"
