#!/usr/bin/env bash
# The recogniser resources of examples/smart_home.xml, measured:
#   - slu_speech_resources: the whole build (models, dictionary, 5000
#     phrases, IRSTLM's trigram model, word acceptor), several runs;
#   - PocketSphinx's word and sentence error rates and CPU time per second
#     of audio on bench/speech/phrases.txt (phrasings that train nothing),
#     said by three flite voices, clean and with white noise at 20 dB SNR
#     (sox's repeatable noise), with the grammar's language model and
#     dictionary against PocketSphinx's own English model.
#
# Usage: bench/speech/run.sh <build folder> [slu_speech_resources runs]
set -euo pipefail
source "$(dirname "$0")/../common.sh" 3 "$@"
resources=$build/bin/slu_speech_resources
require_programs "$resources"
for p in flite sox pocketsphinx_continuous python3; do
  command -v "$p" > /dev/null || { echo "run.sh: $p not on PATH" >&2; exit 1; }
done
work=$build/bench/speech/run
rm -rf "$work" && mkdir -p "$work"
prefix=$work/home

t_build=$(ms_per_run "$runs" /dev/null "$resources" --grammar "$root/examples/smart_home.xml" \
  --prefix "$prefix" --utterances "$root/examples/smart_home.utterances")
echo "-- examples/smart_home.xml"
printf '   slu_speech_resources (whole build)   %10s ms/run (%s runs)\n' "$t_build" "$runs"

# The audio: 16 kHz, mono, 16-bit, as the English model takes it.
n=0
while IFS= read -r phrase; do
  case $phrase in '#'* | '') continue ;; esac
  n=$((n + 1))
  printf '%s\n' "$phrase" > "$work/$n.txt"
  for voice in slt rms awb; do
    flite -voice "$voice" -t "$phrase" -o "$work/said.wav"
    clean=$work/${n}_${voice}_clean.wav
    sox "$work/said.wav" -r 16000 -c 1 -b 16 "$clean"
    # Noise of the RMS that puts it 20 dB below the speech.
    sox -R -n -r 16000 -c 1 -b 16 "$work/noise.wav" synth "$(soxi -D "$clean")" whitenoise
    speech_rms=$(sox "$clean" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')
    noise_rms=$(sox "$work/noise.wav" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')
    sox -R -m -v 1 "$clean" -v "$(awk -v s="$speech_rms" -v n="$noise_rms" \
      'BEGIN { printf "%.6f", s / n / 10 }')" "$work/noise.wav" "$work/${n}_${voice}_20dB.wav"
  done
done < "$root/bench/speech/phrases.txt"

python3 - "$work" "$n" "$prefix" <<'PY'
import itertools, os, subprocess, sys, wave
work, count, prefix = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def errors(reference, hypothesis):
    r, h = reference.split(), hypothesis.split()
    d = list(range(len(h) + 1))
    for i in range(1, len(r) + 1):
        previous, d[0] = d[0], i
        for j in range(1, len(h) + 1):
            previous, d[j] = d[j], min(d[j] + 1, d[j - 1] + 1, previous + (r[i - 1] != h[j - 1]))
    return d[len(h)], len(r)

conditions = [("grammar's language model", ["-lm", prefix + "_speech.lm", "-dict", prefix + "_speech.dic"]),
              ("PocketSphinx's English model", [])]
for noise, (name, options) in itertools.product(("clean", "20dB"), conditions):
    word_errors = words = sentences_wrong = utterances = 0
    cpu = audio = 0.0
    for n in range(1, count + 1):
        reference = open(f"{work}/{n}.txt").read().strip()
        for voice in ("slt", "rms", "awb"):
            path = f"{work}/{n}_{voice}_{noise}.wav"
            with wave.open(path) as w:
                audio += w.getnframes() / w.getframerate()
            before = os.times()
            heard = subprocess.run(["pocketsphinx_continuous"] + options + ["-infile", path],
                                   capture_output=True, text=True).stdout
            after = os.times()
            cpu += (after.children_user - before.children_user) + \
                   (after.children_system - before.children_system)
            e, w = errors(reference, " ".join(heard.split()))
            word_errors += e
            words += w
            sentences_wrong += e > 0
            utterances += 1
    print(f"   {noise:5s} {name:30s} WER {100 * word_errors / words:5.1f}%  sentences wrong "
          f"{100 * sentences_wrong / utterances:5.1f}%  CPU {cpu / audio:.3f} s per s of audio "
          f"(model load included; {utterances} utterances)")
PY
