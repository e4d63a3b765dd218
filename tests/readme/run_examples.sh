#!/usr/bin/env bash
# Runs README's runnable examples as a reader would, one after the other in
# one shell, from a folder laid out as the project folder after `make demo`
# (examples/ and build/ are links to the real ones) with the built programs
# on PATH.
#
# A runnable example is a ```sh block right after a line <!-- runnable -->.
# When a block follows it right after a line <!-- output -->, that block is
# exactly what the example writes on stdout. The first failing command stops
# the run and names its README line.
#
# Usage: run_examples.sh <README.md> <build folder> <scratch folder>
set -euo pipefail
readme=$1
build=$(cd "$2" && pwd)
scratch=$3
root=$(cd "$(dirname "$readme")" && pwd)

rm -rf "$scratch"
mkdir -p "$scratch/blocks" "$scratch/project"
ln -s "$root/examples" "$scratch/project/examples"
ln -s "$build" "$scratch/project/build"

# Cuts README into blocks/<n>.sh (the code), blocks/<n>.line (its first
# line's number) and blocks/<n>.expected (its output block, if any):
# the output block is the next code block after the example.
awk -v dir="$scratch/blocks" '
  function fail(what) { print "README line " NR ": " what > "/dev/stderr"; bad = 1; exit 2 }
  /^<!-- runnable -->$/ { want = "run"; next }
  /^<!-- output -->$/   { want = "output"; next }
  /^```/ {
    if (inside) { inside = 0; next }
    inside = 1; mode = ""
    if (want == "run") {
      if ($0 != "```sh") fail("<!-- runnable --> before a block that is not ```sh")
      n++; file = dir "/" n ".sh"; printf "" > file
      print NR + 1 > (dir "/" n ".line"); close(dir "/" n ".line")
      mode = "code"
    } else if (want == "output") {
      if (!last_run) fail("<!-- output --> not right after a runnable example")
      file = dir "/" n ".expected"; printf "" > file
      mode = "code"
    }
    last_run = (want == "run"); want = ""
    next
  }
  inside && mode == "code" { print > file }
  END { if (bad) exit 2 }
' "$readme"

count=$(find "$scratch/blocks" -name '*.sh' | wc -l)
[ "$count" -gt 0 ] || { echo "no runnable example in $readme" >&2; exit 1; }

# One shell runs every block in order, as a reader types them.
(
  cd "$scratch/project"
  export PATH="$build/bin:$PATH"
  set -eEo pipefail
  exec 3>&2  # the trap's own stderr, since each block's is its file
  for ((i = 1; i <= count; i++)); do
    line=$(cat "$scratch/blocks/$i.line")
    trap 'echo "README line $line: an example failed: $BASH_COMMAND" >&3; cat "$scratch/blocks/$i.stderr" >&3' ERR
    # shellcheck disable=SC1090
    . "$scratch/blocks/$i.sh" > "$scratch/blocks/$i.stdout" 2> "$scratch/blocks/$i.stderr"
    trap - ERR
  done
)

status=0
for ((i = 1; i <= count; i++)); do
  [ -f "$scratch/blocks/$i.expected" ] || continue
  if ! diff -u "$scratch/blocks/$i.expected" "$scratch/blocks/$i.stdout" >&2; then
    echo "README line $(cat "$scratch/blocks/$i.line"): the example writes other than its output block (- README, + program)" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "$count README examples run as written"
exit "$status"
