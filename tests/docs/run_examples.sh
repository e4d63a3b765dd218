#!/usr/bin/env bash
# Runs the runnable examples of README.md and of every page of docs/ as a
# reader would, with the built programs on PATH, and compares what they print
# with the output the page shows.
#
# Marking. A runnable example is a ```sh block right after a line
# <!-- runnable -->. When a block follows it right after a line
# <!-- output -->, that block is exactly what the example writes on stdout.
# Other blocks are not run.
#
# Order. A page's examples run one after the other in one shell, as a reader
# types them, from a folder laid out as the project folder after `make demo`
# (examples/ and build/ are links to the real ones). README.md runs first.
# Then each page of docs/, in the order of its file name, runs in a copy of
# the folder as README's examples left it: a page may use what README's
# examples make (out/ with the compiled coffee-shop and pizzeria grammars and
# their models) and what its own earlier examples make, never what another
# page makes. The first failing command stops its page and names the page
# and line; the other pages still run, and every output block is compared.
#
# Usage: run_examples.sh <project folder> <build folder> <scratch folder>
set -euo pipefail
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

# run_examples.sh --blocks <page> <blocks folder> <count>: runs the blocks in
# order in this one shell, from the current folder.
if [ "${1-}" = --blocks ]; then
  # Names that begin with _ so that the examples' own variables leave them be.
  _page=$2 _dir=$3 _count=$4
  set -eEo pipefail
  exec 3>&2  # the trap's own stderr, since each block's is its file
  # A sanitizer build's Python module loads only with the libraries of
  # SLU_PYTHON_PRELOAD preloaded (python/CMakeLists.txt): the examples'
  # /usr/bin/python3 preloads them there, and leaves leak checks to the
  # programs.
  if [ -n "${SLU_PYTHON_PRELOAD:-}" ]; then
    /usr/bin/python3() {
      LD_PRELOAD="$SLU_PYTHON_PRELOAD" ASAN_OPTIONS=detect_leaks=0 command /usr/bin/python3 "$@"
    }
  fi
  for ((_i = 1; _i <= _count; _i++)); do
    _line=$(cat "$_dir/$_i.line")
    trap 'echo "$_page line $_line: an example failed: $BASH_COMMAND" >&3; cat "$_dir/$_i.stderr" >&3' ERR
    # shellcheck disable=SC1090
    . "$_dir/$_i.sh" > "$_dir/$_i.stdout" 2> "$_dir/$_i.stderr"
    trap - ERR
  done
  exit 0
fi

root=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
scratch=$3

rm -rf "$scratch"
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)

# Cuts page $1 into $2/<n>.sh (the code), $2/<n>.line (its first line's
# number) and $2/<n>.expected (its output block, if any): the output block is
# the next code block after the example. Prints the number of examples.
cut_page() {
  local page=$1 dir=$2
  mkdir -p "$dir"
  awk -v dir="$dir" -v name="$page" '
    function fail(what) { print name " line " NR ": " what > "/dev/stderr"; bad = 1; exit 2 }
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
    END { if (bad) exit 2; print n + 0 }
  ' "$root/$page"
}

# Runs the examples of page $1, cut into $2, in the project folder $3; then
# compares their outputs. Returns 1 when one fails or prints other than shown.
run_page() {
  local page=$1 dir=$2 project=$3 count i status=0
  count=$(cut_page "$page" "$dir") || return 1
  [ "$count" -gt 0 ] || return 0
  # A bash of its own, so that errexit and the ERR trap hold even though
  # this function's status is tested.
  (cd "$project" && PATH="$build/bin:$PATH" bash "$self" --blocks "$page" "$dir" "$count") ||
    return 1
  for ((i = 1; i <= count; i++)); do
    [ -f "$dir/$i.expected" ] || continue
    if ! diff -u "$dir/$i.expected" "$dir/$i.stdout" >&2; then
      echo "$page line $(cat "$dir/$i.line"): the example writes other than its output block (- page, + program)" >&2
      status=1
    fi
  done
  [ "$status" = 0 ] && echo "$page: $count example(s) run as written"
  return "$status"
}

mkdir -p "$scratch/README/project"
ln -s "$root/examples" "$scratch/README/project/examples"
ln -s "$build" "$scratch/README/project/build"
[ "$(cut_page README.md "$scratch/README/blocks")" -gt 0 ] ||
  { echo "no runnable example in README.md" >&2; exit 1; }
run_page README.md "$scratch/README/blocks" "$scratch/README/project" ||
  { echo "README.md failed: the pages of docs/ start from its examples, so none ran" >&2; exit 1; }

status=0
while IFS= read -r page; do
  name=$(basename "$page" .md)
  cp -a "$scratch/README/project" "$scratch/$name.project"
  run_page "docs/$name.md" "$scratch/$name.blocks" "$scratch/$name.project" || status=1
done < <(cd "$root" && find docs -maxdepth 1 -name '*.md' | LC_ALL=C sort)
exit "$status"
