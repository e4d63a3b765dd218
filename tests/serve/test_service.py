"""slu_serve over HTTP on the loopback address: its answers beside the
programs' own, the errors, the limits, SIGHUP reload under load, stopping."""
import json
import pathlib
import signal
import socket
import subprocess
import threading
import time

import pytest

from conftest import (EXAMPLES, EXAMPLES_DIR, MODELS_DIR, SLU_CHECK, SLU_SERVE,
                      SLU_UNDERSTAND, copy_model, utterances)

FIXTURE = pathlib.Path(__file__).parent / "fixture"


def understand_lines(prefix, texts, *args):
    """slu_understand's objects for these lines, without their line number."""
    run = subprocess.run([SLU_UNDERSTAND, "--model", str(prefix), *args],
                         input="".join(t + "\n" for t in texts).encode(),
                         stdout=subprocess.PIPE, check=True)
    out = [json.loads(line) for line in run.stdout.decode().splitlines()]
    for obj in out:
        del obj["line"]
    return out


def all_models():
    args = []
    for name in EXAMPLES:
        args += ["--model", str(MODELS_DIR / name)]
    return args


@pytest.mark.parametrize("extra", [{}, {"nbest": 4}, {"context": "hello"}])
def test_understand_answers_what_slu_understand_writes(start_server, extra):
    server = start_server(*all_models())
    args = []
    if "nbest" in extra:
        args += ["--nbest", str(extra["nbest"])]
    if "context" in extra:
        args += ["--context", extra["context"]]
    for name in EXAMPLES:
        texts = utterances(name)
        expected = understand_lines(MODELS_DIR / name, texts, *args)
        for text, want in zip(texts, expected):
            status, got = server.post_json("/understand", dict(text=text, model=name, **extra))
            assert status == 200, got
            assert got.pop("line") == 1
            assert got == want, text


def test_the_first_model_is_the_default_and_names_are_given(start_server):
    server = start_server("--model", str(MODELS_DIR / "pizzeria"),
                          "--model", "cafe=" + str(MODELS_DIR / "coffee_shop"))
    text = utterances("pizzeria")[1]
    status, default = server.post_json("/understand", {"text": text})
    assert status == 200
    assert default == server.post_json("/understand", {"text": text, "model": "pizzeria"})[1]
    coffee = utterances("coffee_shop")[1]
    status, named = server.post_json("/understand", {"text": coffee, "model": "cafe"})
    assert status == 200
    assert named["analyses"][0]["actions"], named

    assert server.get_json("/health") == (200, {"status": "ok", "models": 2})
    status, models = server.get_json("/models")
    assert status == 200
    assert models["default"] == "pizzeria"
    assert [(m["name"], m["prefix"], m["loads"]) for m in models["models"]] == [
        ("pizzeria", str(MODELS_DIR / "pizzeria"), 1),
        ("cafe", str(MODELS_DIR / "coffee_shop"), 1)]
    assert all(m["load_seconds"] >= 0 and m["loaded_at"].endswith("Z") for m in models["models"])


def test_a_line_longer_than_slu_understand_reads_gets_its_answer(start_server):
    server = start_server("--model", str(MODELS_DIR / "pizzeria"), "--max-body", "3000000")
    text = "hello " * 174763  # 1,048,578 bytes
    want = understand_lines(MODELS_DIR / "pizzeria", [text])
    status, got = server.post_json("/understand", {"text": text})
    del got["line"]
    assert (status, [got]) == (200, want)
    assert got["error"] == "line longer than 1048576 bytes"


BAD_REQUESTS = [
    # path, body, status, error
    ("/understand", '{"text": "hello"', 400, "bad JSON: "),
    ("/understand", '["hello"]', 400, "a JSON object expected"),
    ("/understand", '{}', 400, "missing field: text"),
    ("/understand", '{"text": 3}', 400, "field text: a string expected"),
    ("/understand", '{"text": "a", "nbests": 2}', 400, "unknown field: nbests"),
    ("/understand", '{"text": "a", "nbest": 0}', 400,
     "field nbest: an integer from 1 to 1000 expected"),
    ("/understand", '{"text": "a", "nbest": 1001}', 400,
     "field nbest: an integer from 1 to 1000 expected"),
    ("/understand", '{"text": "a", "nbest": "2"}', 400, "field nbest: an integer expected"),
    ("/understand", '{"text": "a", "context": null}', 400, "field context: a string expected"),
    ("/understand", '{"text": "a", "model": "nope"}', 404, "unknown model: nope"),
    ("/check", '{"grammar": true}', 400, "field grammar: a string expected"),
    ("/understand", "x" * 5000, 413, "request body too large: more than 4096 bytes"),
    ("/nowhere", "", 404, "not found"),
]


def test_bad_requests_get_their_status_and_a_message(start_server):
    server = start_server("--model", str(MODELS_DIR / "pizzeria"), "--max-body", "4096")
    for path, body, status, error in BAD_REQUESTS:
        got_status, got = server.request("POST", path, body)
        got = json.loads(got)
        assert got_status == status, (path, body, got)
        assert got["error"].startswith(error) if error.endswith(": ") else got["error"] == error, (
            path, body, got)
    # The page is served with --playground only.
    assert server.request("GET", "/")[0] == 404
    assert server.request("POST", "/playground/check", '{"grammar": ""}')[0] == 404
    # Still serving.
    assert server.get_json("/health")[0] == 200


def test_check_answers_what_slu_check_writes(start_server):
    server = start_server("--model", str(MODELS_DIR / "pizzeria"))
    for grammar in [FIXTURE / "overlap.xml", FIXTURE / "refused.xml",
                    EXAMPLES_DIR / "smart_home.xml"]:
        run = subprocess.run([SLU_CHECK, "--json", str(grammar)], stdout=subprocess.PIPE)
        want = json.loads(run.stdout)
        want["grammar"] = "grammar.xml"
        text = grammar.read_text()
        status, body = server.request("POST", "/check", text, "application/xml")
        assert (status, json.loads(body)) == (200, want), grammar
        status, got = server.post_json("/check", {"grammar": text})
        assert (status, got) == (200, want), grammar
    # A finding that the test grammars are made for, by line.
    status, got = server.post_json("/check", {"grammar": (FIXTURE / "refused.xml").read_text()})
    assert got["findings"] == [{"line": 9, "severity": "error", "kind": "compile",
                                "message": "bad value: 1"}]
    status, got = server.post_json("/check", {"grammar": (FIXTURE / "overlap.xml").read_text(),
                                              "strict": True})
    assert (got["warnings"], got["status"]) == (1, 1)
    assert got["sections"][0]["findings"][0]["line"] == 6


def test_playground_compiles_checks_draws_and_runs_expectations(start_server):
    server = start_server("--model", str(MODELS_DIR / "pizzeria"), "--playground")
    status, page = server.request("GET", "/")
    assert status == 200 and b"<textarea id=\"grammar\"" in page
    for name in ["app.js", "style.css"]:
        assert server.request("GET", "/" + name)[0] == 200

    grammar = (EXAMPLES_DIR / "pizzeria.xml").read_text()
    texts = utterances("pizzeria")
    expected = understand_lines(MODELS_DIR / "pizzeria", texts)
    for text, want in zip(texts, expected):
        status, got = server.post_json("/playground/understand", {"grammar": grammar, "text": text})
        assert status == 200
        del got["line"]
        assert got == want, text

    status, checked = server.post_json("/playground/check",
                                       {"grammar": grammar, "drawings": True})
    assert status == 200 and checked["errors"] == 0
    names = [d["name"] for d in checked["drawings"]]
    assert names[0] == "grammar_section0.svg" and "grammar_section1.svg" in names
    assert all(d["svg"].lstrip().startswith("<?xml") and "</svg>" in d["svg"]
               for d in checked["drawings"])

    expectations = (EXAMPLES_DIR / "pizzeria.utterances").read_text()
    status, got = server.post_json("/playground/expect",
                                   {"grammar": grammar, "expectations": expectations})
    assert (status, got["failed"], got["failures"]) == (200, 0, [])
    assert got["passed"] == len(texts)
    wrong = "# two lines checked\nhello\tpizza\n\nhello\tgreet\n"
    status, got = server.post_json("/playground/expect",
                                   {"grammar": grammar, "expectations": wrong})
    assert (got["passed"], got["failed"]) == (1, 1)
    assert got["failures"] == [{"line": 2, "report": "expectations:2: hello\n"
                                "  expected: pizza\n"
                                '  got:      change_section(1,"greet","hello")\n'}]

    refused = (FIXTURE / "refused.xml").read_text()
    for path, extra in [("/playground/understand", {"text": "hello"}),
                        ("/playground/expect", {"expectations": "hello\tgreet\n"})]:
        status, got = server.post_json(path, dict(grammar=refused, **extra))
        assert (status, got) == (422, {"error": "ERREUR : bad value: 1", "line": 9}), path


def test_sighup_reloads_without_a_failed_request(start_server, tmp_path):
    prefix = tmp_path / "shop"
    copy_model(MODELS_DIR / "pizzeria", prefix)
    server = start_server("--model", str(prefix), "--threads", "4")
    pizza_text = utterances("pizzeria")[1]
    first = server.post_json("/understand", {"text": pizza_text})[1]

    answers = []
    failures = []
    stop = threading.Event()

    def loop():
        while not stop.is_set() and len(answers) < 20000:
            try:
                status, body = server.post_json("/understand", {"text": pizza_text})
                (answers if status == 200 else failures).append(body)
            except Exception as error:  # a dropped connection counts as a failure
                failures.append(repr(error))

    threads = [threading.Thread(target=loop) for _ in range(3)]
    for thread in threads:
        thread.start()
    try:
        for count in range(1, 4):
            server.process.send_signal(signal.SIGHUP)
            server.wait_for_log("slu_serve: model shop reloaded from %s in " % prefix, count)
        # A broken model: the old one serves, and the log says why, by name.
        (tmp_path / "shop_model.fst").write_bytes(b"not a model")
        server.process.send_signal(signal.SIGHUP)
        server.wait_for_log("slu_serve: model shop not reloaded")
        # Answers go on after it (the loop stops at 20,000 answers in all).
        seen = len(answers)
        deadline = time.monotonic() + 30
        while len(answers) < min(seen + 50, 20000) and time.monotonic() < deadline:
            time.sleep(0.01)
        assert len(answers) > seen or seen == 20000
    finally:
        stop.set()
        for thread in threads:
            thread.join()
    assert failures == []
    assert all(answer == first for answer in answers)
    assert ("slu_serve: model shop not reloaded, the previous load still serves: ERREUR : "
            in server.log_text())
    assert server.get_json("/models")[1]["models"][0]["loads"] == 4

    # Another grammar's model under the same prefix: reloaded, it answers.
    copy_model(MODELS_DIR / "coffee_shop", prefix)
    server.process.send_signal(signal.SIGHUP)
    server.wait_for_log("slu_serve: model shop reloaded from", 4)
    coffee_text = utterances("coffee_shop")[1]
    want = understand_lines(MODELS_DIR / "coffee_shop", [coffee_text])[0]
    got = server.post_json("/understand", {"text": coffee_text})[1]
    del got["line"]
    assert got == want


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT])
def test_a_signal_stops_it_cleanly(start_server, sig):
    server = start_server("--model", str(MODELS_DIR / "pizzeria"))
    assert server.get_json("/health")[0] == 200
    assert server.stop(sig) == 0
    assert server.log_text().endswith("slu_serve: stopping on %s\n" % sig.name)


def test_start_failures_are_fatal_with_their_message(tmp_path):
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        cases = [
            (["--model", str(MODELS_DIR / "pizzeria"), "--port", str(port)],
             "ERREUR : can't listen on: 127.0.0.1:%d\n" % port),
            (["--model", str(tmp_path / "missing")],
             "ERREUR : can't open: %s_dico_word.txt (model missing)\n" % (tmp_path / "missing")),
            (["--model", "a=" + str(MODELS_DIR / "pizzeria"), "--model",
              "a=" + str(MODELS_DIR / "coffee_shop")],
             "ERREUR : two models named a\n"),
            ([], "ERREUR : --model is required (see --help)\n"),
            (["--model", "=" + str(MODELS_DIR / "pizzeria")],
             "ERREUR : bad model, NAME=PREFIX expected: =%s\n" % (MODELS_DIR / "pizzeria")),
            (["--model", str(MODELS_DIR / "pizzeria"), "--port", "65536"],
             "ERREUR : --port: Value 65536 not in range 0 to 65535 (see --help)\n"),
            # Numbers are decimal: neither octal nor hexadecimal.
            (["--model", str(MODELS_DIR / "pizzeria"), "--threads", "0x10"],
             "ERREUR : --threads: Value 0x10 is not a decimal number (see --help)\n"),
            (["--model", str(MODELS_DIR / "pizzeria"), "--playground",
              "--playground-dir", str(tmp_path)],
             "ERREUR : can't read: %s/index.html\n" % tmp_path),
        ]
        for args, stderr in cases:
            run = subprocess.run([SLU_SERVE, *args], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=30)
            assert (run.returncode, run.stdout, run.stderr.decode().splitlines()[-1] + "\n") == (
                1, b"", stderr), args


def test_help_goes_to_stdout():
    run = subprocess.run([SLU_SERVE, "--help"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert run.returncode == 0 and run.stderr == b""
    text = run.stdout.decode()
    assert "--model [NAME=]PREFIX" in text and text.rstrip().endswith("--playground")
