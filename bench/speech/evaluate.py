#!/usr/bin/env python3
"""Speech to actions, measured: spoken commands of examples/smart_home.xml
synthesised with flite (3 voices), clean and with white noise at 20 dB and
10 dB SNR (sox, fixed seed), recognised and understood by slu_listen with
the recogniser's own English model, with the grammar's language model, and
with the grammar's language model and N-best understanding. Prints, for
each condition: intent accuracy (all expected actions by name), sentence
and word error rates, and decoding CPU time per second of audio.

  bench/speech/evaluate.py [--build build] [--work DIR] [--set test|dev]
                           [--tune]

The test set (test.tsv) is held out: nothing is trained or tuned on it.
--tune measures the development set (dev.tsv) and searches the N-best
weights on it (the weights of slu::NbestWeights come from there).
flite and sox run as separate programs."""

import argparse
import itertools
import json
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
VOICES = ["slt", "awb", "rms"]
CONDITIONS = [("clean", None), ("20 dB", 20), ("10 dB", 10)]
NBEST = 10
# scale, recogniser, understanding, incomplete: those of slu::NbestWeights.
DEFAULT_WEIGHTS = (0.01, 1.0, 0.01, 4.0)


def run(args, **kw):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, text=True, **kw).stdout


def read_set(path):
    rows = []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        rows.append((fields[0], fields[1:]))
    return rows


def rms(wav):
    out = subprocess.run(["sox", wav, "-n", "stat"], stderr=subprocess.PIPE, text=True).stderr
    return float(re.search(r"RMS\s+amplitude:\s+([0-9.eE+-]+)", out).group(1))


def duration(wav):
    return float(run(["soxi", "-D", wav]))


def synthesise(rows, folder, label):
    """One WAV per phrase and voice, 16 kHz mono 16-bit; returns
    (wav, phrase, actions) in order."""
    os.makedirs(folder, exist_ok=True)
    made = []
    for i, (phrase, actions) in enumerate(rows):
        for voice in VOICES:
            wav = os.path.join(folder, "%s_%02d_%s.wav" % (label, i, voice))
            if not os.path.exists(wav):
                raw = wav + ".flite.wav"
                subprocess.run(["flite", "-voice", voice, "-t", phrase, "-o", raw], check=True)
                subprocess.run(["sox", raw, "-r", "16000", "-c", "1", "-b", "16", wav], check=True)
                os.remove(raw)
            made.append((wav, phrase, actions))
    return made


def add_noise(clean, snr, folder):
    """The clean WAV with white noise at snr dB below its RMS level; sox -R
    seeds its noise generator with a fixed number."""
    os.makedirs(folder, exist_ok=True)
    out = os.path.join(folder, os.path.basename(clean)[:-4] + "_%ddB.wav" % snr)
    if os.path.exists(out):
        return out
    noise = out + ".noise.wav"
    subprocess.run(["sox", "-R", "-n", "-r", "16000", "-c", "1", "-b", "16", noise,
                    "synth", "%.3f" % duration(clean), "whitenoise", "vol", "0.1"], check=True)
    gain = rms(clean) / 10 ** (snr / 20.0) / rms(noise)
    subprocess.run(["sox", "-R", "-m", "-v", "1", clean, "-v", "%.6f" % gain, noise, out],
                   check=True, stderr=subprocess.DEVNULL)
    os.remove(noise)
    return out


def expect_file(path, items):
    with open(path, "w", encoding="utf-8") as f:
        for wav, phrase, actions in items:
            f.write("\t".join([wav] + actions + ["transcript: " + phrase]) + "\n")


def listen_expect(build, prefix, expect, lm, nbest, options):
    args = [os.path.join(build, "bin", "slu_listen"), "--model", prefix, "--lm", lm,
            "--nbest", str(nbest), "--expect", expect]
    args += ["--decoder-option=" + o for o in options]
    out = subprocess.run(args, stdout=subprocess.PIPE, text=True).stdout
    passed, failed = map(int, re.search(r"(\d+) passed, (\d+) failed", out).groups())
    wer = float(re.search(r"word error rate: ([0-9.]+)%", out).group(1))
    ser = float(re.search(r"sentence error rate: ([0-9.]+)%", out).group(1))
    rt = float(re.search(r"\(([0-9.]+) of real time\)", out).group(1))
    return 100.0 * passed / (passed + failed), ser, wer, rt


MODES = [("--lm default", "default", 1), ("grammar LM", "grammar", 1),
         ("grammar LM + N-best", "grammar", NBEST)]


def measure(build, prefix, work, items, label, options, modes):
    print("| recogniser | condition | intent accuracy | sentence errors | word errors "
          "| CPU per second of audio |")
    print("|---|---|---|---|---|---|")
    for condition, snr in CONDITIONS:
        noisy = items if snr is None else [(add_noise(w, snr, os.path.join(work, "noisy")), p, a)
                                           for w, p, a in items]
        expect = os.path.join(work, "%s_%s.tsv" % (label, condition.replace(" ", "")))
        expect_file(expect, noisy)
        for name, lm, nbest in modes:
            acc, ser, wer, rt = listen_expect(build, prefix, expect, lm, nbest, options)
            print("| %s | %s | %.1f%% | %.1f%% | %.1f%% | %.3f |"
                  % (name, condition, acc, ser, wer, rt), flush=True)


# ---- The N-best weights, searched on the development set ----------------------

def names_met(expected, actions):
    names = iter(a["name"] for a in actions)
    return all(any(n == e for n in names) for e in expected)


def tune(build, prefix, work, items):
    """Decodes the development set's N-best lists, understands every
    hypothesis once, and replays the choice for a grid of weights."""
    cases = []  # per utterance: [(score, complete, cost, met)]
    for condition, snr in CONDITIONS:
        noisy = items if snr is None else [(add_noise(w, snr, os.path.join(work, "noisy")), p, a)
                                           for w, p, a in items]
        out = run([os.path.join(build, "bin", "slu_listen"), "--model", prefix,
                   "--nbest", str(NBEST)] + [w for w, _, _ in noisy])
        for line, (_, _, expected) in zip(out.splitlines(), noisy):
            answer = json.loads(line)
            texts = [h["text"] for h in answer["hypotheses"]]
            understood = run([os.path.join(build, "bin", "slu_understand"), "--model", prefix],
                             input="".join(t + "\n" for t in texts))
            hyps = []
            for h, u in zip(answer["hypotheses"], understood.splitlines()):
                analyses = json.loads(u)["analyses"]
                cost = analyses[0]["cost"] if analyses else 0.0
                met = names_met(expected, analyses[0]["actions"] if analyses else [])
                hyps.append((h["score"], h["complete"], cost, met))
            cases.append((condition, hyps))

    def accuracy(scale, recogniser, understanding, incomplete, only=None):
        right = 0
        chosen_cases = [h for c, h in cases if only in (None, c)]
        for hyps in chosen_cases:
            top = max(scale * s for s, _, _, _ in hyps)
            z = sum(math.exp(scale * s - top) for s, _, _, _ in hyps)
            best, chosen = None, None
            for s, complete, cost, met in hyps:
                p = math.exp(scale * s - top) / z
                total = (recogniser * -math.log(max(p, 1e-300)) + understanding * cost
                         + (0 if complete else incomplete))
                if best is None or total < best:
                    best, chosen = total, met
            right += chosen
        return 100.0 * right / len(chosen_cases)

    print("development set: %d utterances in %d conditions" % (len(cases), len(CONDITIONS)))
    for condition, _ in CONDITIONS:
        first = [h[0][3] for c, h in cases if c == condition]
        print("  1-best %s: %.1f%%" % (condition, 100.0 * sum(first) / len(first)))
    grid = itertools.product([0.01, 0.03, 0.1, 0.3, 1.0], [1.0],
                             [0.0, 0.001, 0.003, 0.01, 0.03, 0.1], [0.0, 1.0, 2.0, 4.0, 100.0])
    results = sorted(((accuracy(*w), w) for w in grid), key=lambda r: -r[0])
    for what, w in [("the weights of slu::NbestWeights", DEFAULT_WEIGHTS),
                    ("the recogniser's posterior alone", (1.0, 1.0, 0.0, 0.0)),
                    ("posterior and intent", (1.0, 1.0, 0.0, 4.0))]:
        print("  %.1f%% (%s)  %s" % (accuracy(*w), ", ".join("%.1f" % accuracy(*w, only=c)
                                                           for c, _ in CONDITIONS), what))
    print("  the best of the grid:")
    for acc, w in results[:12]:
        print("  %.1f%% (%s)  scale=%g recogniser=%g understanding=%g incomplete=%g"
              % ((acc, ", ".join("%.1f" % accuracy(*w, only=c) for c, _ in CONDITIONS)) + w))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--work", default=None, help="folder of the audio (default <build>/speech)")
    parser.add_argument("--set", default="test", choices=["test", "dev"])
    parser.add_argument("--tune", action="store_true", help="search the N-best weights on dev.tsv")
    parser.add_argument("--grammar-only", action="store_true",
                        help="leave out --lm default (the slowest), e.g. to try decoder options")
    parser.add_argument("--decoder-option", action="append", default=[],
                        help="NAME=VALUE handed to slu_listen")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = os.path.abspath(args.work or os.path.join(build, "speech"))
    os.makedirs(work, exist_ok=True)
    prefix = os.path.join(work, "smart_home")
    grammar = os.path.join(ROOT, "examples", "smart_home.xml")
    with open(grammar) as g:
        subprocess.run([os.path.join(build, "bin", "slu_compile"), "-prefix", prefix], stdin=g,
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run([os.path.join(build, "bin", "slu_make_model"), "-prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([os.path.join(build, "bin", "slu_speech_resources"), "--prefix", prefix,
                    "--grammar", grammar], check=True, stdout=subprocess.DEVNULL)
    label = "dev" if args.tune else args.set
    items = synthesise(read_set(os.path.join(HERE, label + ".tsv")), os.path.join(work, "clean"),
                       label)
    print("%s set: %d utterances (%d phrasings, voices %s)"
          % (label, len(items), len(items) // len(VOICES), ", ".join(VOICES)), flush=True)
    if args.tune:
        tune(build, prefix, work, items)
    else:
        modes = MODES[1:] if args.grammar_only else MODES
        measure(build, prefix, work, items, label, args.decoder_option, modes)


if __name__ == "__main__":
    sys.exit(main())
