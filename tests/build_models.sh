#!/usr/bin/env bash
# Compiles each grammar and builds its models under <out>/<name>: the models
# that the tests of several components read.
#
#   build_models.sh <build> <out> <grammar.xml>...
set -euo pipefail
build=$1 out=$2
shift 2
rm -rf "$out" && mkdir -p "$out"
for grammar in "$@"; do
  name=$(basename "${grammar%.xml}")
  "$build/bin/slu_compile" -prefix "$out/$name" < "$grammar"
  "$build/bin/slu_make_model" -prefix "$out/$name" > /dev/null
done
