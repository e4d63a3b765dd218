"""The Python side of bench/python/run.sh: the time of one call of
slu.Understander.understand() per utterance over a corpus, alone and with
to_dict(), and the rate of 2 threads sharing the Understander (the least
of <runs> passes).

    understand_calls.py <prefix> <corpus file> <runs> [nbest]
prints "<call> <call and to_dict> <per utterance with 2 threads>" in
microseconds."""

import sys
import time
from concurrent.futures import ThreadPoolExecutor

import slu


def least_per_line(runs, lines, work):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        work(lines)
        spent = (time.perf_counter() - start) * 1e6 / len(lines)
        best = spent if best is None or spent < best else best
    return best


def main():
    prefix, corpus, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    nbest = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    understander = slu.Understander.load(prefix)
    with open(corpus, encoding="utf-8") as lines_file:
        lines = lines_file.read().splitlines()

    def calls(part):
        for line in part:
            understander.understand(line, nbest=nbest)

    def calls_to_dict(part):
        for line in part:
            understander.understand(line, nbest=nbest).to_dict()

    with ThreadPoolExecutor(max_workers=2) as pool:
        def two_threads(part):
            half = len(part) // 2
            list(pool.map(calls, [part[:half], part[half:]]))

        results = [least_per_line(runs, lines, work) for work in (calls, calls_to_dict, two_threads)]
    print(" ".join(f"{value:.3f}" for value in results))


if __name__ == "__main__":
    main()
