#!/usr/bin/env bash
# Writes on stdout a grammar at the compiler's capacity for benchmarks:
# 12 sections of 4 sequences (strict, variable, strict with repetition,
# variable) of 18 keywords of three words each, over a vocabulary of 900
# words: about 950 distinct words and 960 actions, below the dictionaries'
# 998 entries. Same output on every run.
set -euo pipefail
awk 'BEGIN {
  print "<grammar>"
  k = 0
  for (s = 1; s <= 12; s++) {
    printf "<section id=\"%d\" action_start=\"open%d\" start=\"start%d now\" action_end=\"close%d\" end=\"leave%d now\">\n", s, s, s, s, s
    for (q = 1; q <= 4; q++) {
      ordre = (q % 2 == 1) ? "strict" : "variable"
      rep = (q == 3) ? " repetition=\"oui\"" : ""
      act = (q == 1) ? " action=\"seq" s "\"" : ""
      printf "<sequence ordre=\"%s\"%s%s>\n", ordre, rep, act
      for (i = 1; i <= 18; i++) {
        a = (k * 3) % 900; b = (k * 3 + 1) % 900; c = (k * 3 + 2) % 900
        action = (i == 18) ? "#end" : "kw" k
        printf "<keyword action=\"%s\">w%d w%d w%d</keyword>\n", action, a, b, c
        k++
      }
      print "</sequence>"
    }
    print "</section>"
  }
  print "</grammar>"
}'
