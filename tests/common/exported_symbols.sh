#!/usr/bin/env bash
# Compares what a shared library exports (the symbols its dynamic symbol
# table defines, demangled, one a line) with a list file, in which lines
# that begin with "#" and empty lines are skipped. On a difference it prints
# it, "-" before a listed symbol that is not exported and "+" before an
# export that is not listed, and fails.
#
#   exported_symbols.sh <library.so> <list>
set -euo pipefail
library=$1 list=$2
export LC_ALL=C
listed=$(grep -v -e '^#' -e '^$' "$list" | sort -u)
# BSD format: value, type letter, name (a demangled name may hold blanks).
exported=$(nm -D --defined-only -C --format=bsd "$library" |
  sed -E 's/^[0-9a-fA-F]+ [A-Za-z] //' | sort -u)
if [ "$listed" != "$exported" ]; then
  echo "exported_symbols: $(basename "$library") does not export exactly $list:" >&2
  diff <(echo "$listed") <(echo "$exported") | sed -n -e 's/^< /- /p' -e 's/^> /+ /p' >&2
  exit 1
fi
