#!/usr/bin/env bash
# Speech to actions: three commands of examples/smart_home.xml spoken by
# flite, recognised by slu_listen with the recogniser resources made from
# the grammar, and understood; then the same files checked with --expect.
#
# Usage: scripts/demo_speech.sh <build folder>, after make demo built the
# smart home model in <build>/demo/.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
demo=$build/demo
prefix=$demo/smart_home
speech=$demo/speech
mkdir -p "$speech"

echo "== slu_speech_resources --prefix $prefix --grammar examples/smart_home.xml"
"$build/bin/slu_speech_resources" --prefix "$prefix" --grammar "$root/examples/smart_home.xml" > /dev/null
ls "$prefix"_speech.*

phrases=("turn on the kitchen lights" "set the thermostat to twenty degrees"
         "play music in the bedroom")
expected=($'lights_on room=kitchen' $'set_temp number=20' $'music\tin_room room=bedroom')
voices=(slt awb rms)
: > "$speech/spoken.tsv"
for i in 0 1 2; do
  wav=$speech/phrase$i.wav
  flite -voice "${voices[$i]}" -t "${phrases[$i]}" -o "$wav.flite.wav"
  sox "$wav.flite.wav" -r 16000 -c 1 -b 16 "$wav" && rm "$wav.flite.wav"
  printf '%s\t%s\ttranscript: %s\n' "phrase$i.wav" "${expected[$i]}" "${phrases[$i]}" >> "$speech/spoken.tsv"
done

echo "== slu_listen --model $prefix --nbest 5 (three phrases spoken by flite)"
"$build/bin/slu_listen" --model "$prefix" --nbest 5 "$speech"/phrase*.wav |
  python3 -c '
import json, sys
for line in sys.stdin:
    a = json.loads(line)
    names = [x["name"] for x in (a["analyses"][0]["actions"] if a["analyses"] else [])]
    print("%s: heard \"%s\" -> %s" % (a["file"].rsplit("/", 1)[-1], a["text"], " ".join(names)))'
echo "== slu_listen --expect spoken.tsv"
"$build/bin/slu_listen" --model "$prefix" --expect "$speech/spoken.tsv"
