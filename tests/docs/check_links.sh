#!/usr/bin/env bash
# Checks every relative link of README.md and of the pages of docs/: the
# file it names exists, and so does the heading its #anchor names (anchors
# as GitHub makes them: the heading's text in lower case, without its
# punctuation but - and _, blanks turned into -). Links to other sites are
# not followed. Prints each broken link with its page and line.
#
# Usage: check_links.sh <project folder>
set -euo pipefail
root=$(cd "$1" && pwd)
cd "$root"

# anchors <page>: the anchor of each heading of the page, outside code blocks.
anchors() {
  LC_ALL=C awk '
    /^```/ { inside = !inside; next }
    !inside && /^#+ / {
      a = tolower($0); sub(/^#+ /, "", a)
      gsub(/[^a-z0-9 _-]/, "", a); gsub(/ /, "-", a)
      print a
    }' "$1"
}

status=0
count=0
while IFS= read -r page; do
  dir=$(dirname "$page")
  # Each link as <line>\t<target>, outside code blocks and code spans.
  while IFS=$'\t' read -r line target; do
    count=$((count + 1))
    file=${target%%#*}
    anchor=
    [[ $target == *'#'* ]] && anchor=${target#*#}
    if [ -z "$file" ]; then file=$page; else file=$dir/$file; fi
    if [ ! -e "$file" ]; then
      echo "$page:$line: no such file: $target" >&2; status=1; continue
    fi
    if [ -n "$anchor" ] && ! anchors "$file" | grep -qxF -- "$anchor"; then
      echo "$page:$line: no heading for the anchor: $target" >&2; status=1
    fi
  done < <(awk '
    /^```/ { inside = !inside; next }
    inside { next }
    {
      s = $0; gsub(/`[^`]*`/, "", s)
      while (match(s, /\]\([^)]*\)/)) {
        t = substr(s, RSTART + 2, RLENGTH - 3); s = substr(s, RSTART + RLENGTH)
        if (t !~ /^[a-z]+:/) print NR "\t" t
      }
    }' "$page")
done < <(echo README.md; find docs -maxdepth 1 -name '*.md' | LC_ALL=C sort)
[ "$status" = 0 ] && echo "$count links checked"
exit "$status"
