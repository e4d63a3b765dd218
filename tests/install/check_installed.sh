#!/usr/bin/env bash
# Installs a build into a fresh prefix with cmake --install, then runs every
# installed program from a folder outside the source tree, with only the
# prefix's bin/ added to PATH: the runner must find its engine, and no
# program may depend on the build tree. Last, the consumer project
# examples/embedding is built against the installed tree (find_package) and
# run, and the Python package imported from the prefix.
#
#   check_installed.sh <build> [scratch folder]
# The prefix and everything else go into the scratch folder, emptied first
# (default: a temporary folder, removed at the end).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ -n "${2:-}" ]; then
  scratch=$2
  rm -rf "$scratch" && mkdir -p "$scratch"
  scratch=$(cd "$scratch" && pwd)
else
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
fi
prefix=$scratch/prefix
work=$scratch/work
mkdir -p "$work"

cmake --install "$build" --prefix "$prefix" > "$scratch/install.log"
export PATH=$prefix/bin:$PATH
cp "$root/examples/pizzeria.xml" "$root/examples/pizzeria.utterances" "$work/"
cd "$work"

fail() {
  echo "check_installed: $*" >&2
  exit 1
}
[ "$(command -v slu_compile)" = "$prefix/bin/slu_compile" ] || fail "slu_compile not installed"

mkdir -p out
slu_compile -prefix out/pizzeria < pizzeria.xml
slu_make_model -prefix out/pizzeria > /dev/null
output=$(echo "hello a lemonade that is all" |
  quiro_slu -word out/pizzeria_dico_word.txt -action out/pizzeria_dico_action.txt \
    -fstmodel out/pizzeria_model.fst -fstclean out/pizzeria_clean.fst 2> /dev/null)
grep -q 'action(1,1,1,"drink","a_lemonade")' <<< "$output" ||
  fail "quiro_slu did not understand the utterance: $output"
output=$(slu_action_strings -action out/pizzeria_dico_action.txt \
  -fst out/pizzeria_section2_strings.fst -dico out/pizzeria_dico_word.txt -section 2)
grep -q $'"card","by_card")\tby card' <<< "$output" ||
  fail "slu_action_strings printed: $output"
output=$(slu_check pizzeria.xml) ||
  fail "slu_check found errors: $output"
[ "$output" = "pizzeria.xml: 0 errors, 0 warnings in 2 sections, 13 actions" ] ||
  fail "slu_check printed: $output"
models=(-word out/pizzeria_dico_word.txt -action out/pizzeria_dico_action.txt
  -fstmodel out/pizzeria_model.fst -fstclean out/pizzeria_clean.fst)
output=$(echo "hello a lemonade that is all" | slu_understand "${models[@]}")
grep -q '{"action":"action(1,1,1,\\"drink\\",\\"a_lemonade\\")","words":\["a","lemonade"\],' \
  <<< "$output" || fail "slu_understand printed: $output"
output=$(slu_understand "${models[@]}" --expect pizzeria.utterances --exact) ||
  fail "slu_understand --expect: $output"

# The Python package, where Debian's python3 finds it under the prefix (for
# a prefix other than /usr and /usr/local, with PYTHONPATH), when the build
# has it.
python_dir=$(sed -n 's/^SLU_PYTHON_INSTALL_DIR:STRING=//p' "$build/CMakeCache.txt")
if [ -n "$python_dir" ] && [ -f "$build/python/slu/__init__.py" ]; then
  output=$(env -u PYTHONHOME PYTHONPATH="$prefix/$python_dir" LD_PRELOAD="${SLU_PYTHON_PRELOAD:-}" \
    ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" /usr/bin/python3 -c '
import sys, slu
understander = slu.Understander.load("out/pizzeria")
actions = understander.understand("hello a lemonade that is all").analyses[0].actions
print(slu.__file__.startswith(sys.argv[1] + "/"), [a.name for a in actions[:2]], actions[1].words)
' "$prefix") || fail "the Python package failed: $output"
  [ "$output" = "True ['greet', 'drink'] ['a', 'lemonade']" ] || fail "the Python package printed: $output"
fi
# slu_serve finds the playground installed beside it; stopped by SIGTERM.
slu_serve --model out/pizzeria --port 0 --playground > serve.address 2> serve.log &
serve_pid=$!
for _ in $(seq 100); do [ -s serve.address ] && break; sleep 0.05; done
output=$(/usr/bin/python3 - "$(cat serve.address)" <<'PY'
import json, sys, urllib.request
url = sys.argv[1]
page = urllib.request.urlopen(url).read().decode()
request = urllib.request.Request(url + "understand", method="POST",
                                 data=json.dumps({"text": "hello a lemonade"}).encode())
answer = json.loads(urllib.request.urlopen(request).read())
print("page" if 'id="grammar"' in page else "no page", answer["analyses"][0]["actions"][1]["name"])
PY
) || true
kill "$serve_pid" && wait "$serve_pid" || fail "slu_serve did not stop cleanly: $(cat serve.log)"
[ "$output" = "page drink" ] || fail "slu_serve answered: $output $(cat serve.log)"
# margherita is not in the recogniser's dictionary: flite's t2p proposes it.
slu_speech_resources --prefix out/pizzeria --propose-pronunciations > /dev/null 2>&1 ||
  fail "slu_speech_resources failed"
grep -q '^margherita ' out/pizzeria_speech_proposed.dic && [ -s out/pizzeria_speech.lm ] ||
  fail "slu_speech_resources wrote no proposal or no language model"

# slu_listen finds the embedding library and PocketSphinx's model: half a
# second of silence is one JSON line that heard nothing.
sox -n -r 16000 -c 1 -b 16 silence.wav trim 0 0.5
output=$(slu_listen --model out/pizzeria silence.wav) || fail "slu_listen failed"
grep -q '^{"file":"silence.wav",' <<< "$output" || fail "slu_listen printed: $output"

cmake -S "$root/examples/embedding" -B "$scratch/embedding" -DCMAKE_PREFIX_PATH="$prefix" \
  > "$scratch/embedding.log" 2>&1 || { cat "$scratch/embedding.log"; fail "can't configure examples/embedding"; }
cmake --build "$scratch/embedding" >> "$scratch/embedding.log" 2>&1 ||
  { cat "$scratch/embedding.log"; fail "can't build examples/embedding"; }
output=$(echo "hello a lemonade that is all" | "$scratch/embedding/understand_lines" out/pizzeria)
grep -qx 'action(1,1,1,"drink","a_lemonade") a lemonade' <<< "$output" ||
  fail "the embedding example printed: $output"
echo "installed programs run from $work, the embedding example built against $prefix: ok"
