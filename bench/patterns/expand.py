#!/usr/bin/env python3
"""Writes a pattern grammar as its author would without patterns.

Every phrase that a pattern keyword says becomes a plain keyword with the
pattern keyword's action: the alternatives "( | )" and optional words "[ ]"
spelled out, a list reference replaced by each of the list's phrasings, and
"$number(low..high)" by each number of the range, as digits and as English
words (an English grammar's author writes no French forms). Lists and the
grammar's patterns attribute are left out. Reads the grammar on stdin,
writes the plain grammar on stdout.

--numbers N keeps the first N numbers of each range ("$number(low..high)"
becomes "$number(low..low+N-1)"); with --patterns the grammar is written
with its patterns and only its ranges cut, so that the two forms of one
grammar can be compared below the compiler's table limits.
"""
import itertools
import re
import sys

ONES = ("zero one two three four five six seven eight nine ten eleven twelve thirteen "
        "fourteen fifteen sixteen seventeen eighteen nineteen").split()
TENS = "_ _ twenty thirty forty fifty sixty seventy eighty ninety".split()


def english(n):
    """English words of 0 <= n < 1000, in the forms a speaker says most."""
    if n < 20:
        return ONES[n]
    if n < 100:
        return TENS[n // 10] + ("" if n % 10 == 0 else " " + ONES[n % 10])
    rest = n % 100
    return ONES[n // 100] + " hundred" + ("" if rest == 0 else " and " + english(rest))


def tokens(content):
    return re.findall(r"\$number\(\d+\.\.\d+\)|\$number|\$\w+|[()\[\]|]|[^\s()\[\]|$]+", content)


def phrases(toks, lists):
    """All word strings of a token list (alternatives inside groups)."""
    def seq(i, stop):
        out = [[]]
        while i < len(toks) and toks[i] not in stop:
            t = toks[i]
            if t in "([":
                close = ")" if t == "(" else "]"
                alts, i = group(i + 1, close)
                if t == "[":
                    alts = alts + [[]]
            elif t.startswith("$number"):
                m = re.match(r"\$number\((\d+)\.\.(\d+)\)", t)
                low, high = (int(m.group(1)), int(m.group(2))) if m else (0, 100)
                alts = []
                for n in range(low, high + 1):
                    alts += [[str(n)], english(n).split()]
                i += 1
            elif t.startswith("$"):
                alts = [p.split() for p in lists[t[1:]]]
                i += 1
            else:
                alts = [[t]]
                i += 1
            out = [a + b for a in out for b in alts]
        return out, i

    def group(i, close):
        alts = []
        while True:
            part, i = seq(i, ("|", close))
            alts += part
            if toks[i] == close:
                return alts, i + 1
            i += 1

    result, _ = seq(0, ())
    return [" ".join(p) for p in result]


def cut_ranges(text, count):
    def cut(m):
        low, high = int(m.group(1)), int(m.group(2))
        return "$number(%d..%d)" % (low, min(high, low + count - 1))
    return re.sub(r"\$number\((\d+)\.\.(\d+)\)", cut, text)


def main():
    args = sys.argv[1:]
    text = sys.stdin.read()
    if "--numbers" in args:
        text = cut_ranges(text, int(args[args.index("--numbers") + 1]))
    if "--patterns" in args:
        sys.stdout.write(text)
        return
    lists = {}
    for name, body in re.findall(r'<list name="(\w+)">(.*?)</list>', text, re.S):
        lists[name] = [alt.strip() for item in re.findall(r"<item[^>]*>(.*?)</item>", body)
                       for alt in item.split("|")]
    text = re.sub(r"<list .*?</list>\n", "", text, flags=re.S)
    text = text.replace(' patterns="oui"', "")
    out = []
    for line in text.splitlines():
        m = re.match(r'(\s*<keyword [^>]*>)(.*)(</keyword>)', line)
        if not m:
            out.append(line)
            continue
        for phrase in dict.fromkeys(phrases(tokens(m.group(2)), lists)):
            out.append(m.group(1) + phrase + m.group(3))
    print("\n".join(out))


if __name__ == "__main__":
    main()
