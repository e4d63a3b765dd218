"""Fixtures of the Python package's tests: the example grammars, their
models built once with slu.build, and runs of this build's programs.

Environment (set by CTest): PYTHONPATH holds the package of the build tree,
SLU_BIN the build's programs, SLU_EXAMPLES the example grammars."""

import json
import os
import subprocess
from pathlib import Path

import pytest

import slu

BIN = Path(os.environ["SLU_BIN"])
EXAMPLES = Path(os.environ["SLU_EXAMPLES"])
EXAMPLE_NAMES = sorted(path.stem for path in EXAMPLES.glob("*.xml"))


def utterances(name):
    """The utterances of examples/<name>.utterances, without their expected
    actions and comment lines."""
    lines = (EXAMPLES / f"{name}.utterances").read_text(encoding="utf-8").splitlines()
    return [line.split("\t")[0] for line in lines if line and not line.startswith("#")]


def run_program(name, *args, input_text=None):
    """Runs a program of this build; returns its completed process. (What a
    sanitizer build sets for Python, the programs do without: they find
    their leaks.)"""
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    return subprocess.run([str(BIN / name), *map(str, args)], input=input_text,
                          capture_output=True, text=True, check=False, env=environment)


def understand_program(prefix, lines, *options):
    """slu_understand's JSON objects for the lines, on the model at prefix."""
    run = run_program("slu_understand", "--model", prefix, *options,
                      input_text="".join(line + "\n" for line in lines))
    assert run.returncode == 0, run.stderr
    return [json.loads(line) for line in run.stdout.splitlines()]


@pytest.fixture(scope="session")
def models(tmp_path_factory):
    """Prefix of each example's models, built by slu.build."""
    folder = tmp_path_factory.mktemp("models")
    prefixes = {}
    for name in EXAMPLE_NAMES:
        prefix = str(folder / name)
        slu.build(str(EXAMPLES / f"{name}.xml"), prefix)
        prefixes[name] = prefix
    return prefixes
