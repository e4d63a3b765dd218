"""What the tests of slu_serve share: the built programs and models (from
the environment CTest sets), and a server started on a free loopback port
and stopped with SIGTERM."""
import json
import os
import pathlib
import shutil
import signal
import subprocess
import time
import urllib.error
import urllib.request

import pytest

SLU_SERVE = os.environ["SLU_SERVE"]
SLU_UNDERSTAND = os.environ["SLU_UNDERSTAND"]
SLU_CHECK = os.environ["SLU_CHECK"]
MODELS_DIR = pathlib.Path(os.environ["MODELS_DIR"])
EXAMPLES_DIR = pathlib.Path(os.environ["EXAMPLES_DIR"])
EXAMPLES = ["billet_train", "coffee_shop", "pizzeria", "smart_home"]
MODEL_SUFFIXES = ["_dico_word.txt", "_dico_action.txt", "_model.fst", "_clean.fst"]


class Server:
    """slu_serve on 127.0.0.1, port 0; its stderr in a file."""

    def __init__(self, args, workdir):
        self.log_path = pathlib.Path(workdir) / "slu_serve.log"
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(
            [SLU_SERVE, "--port", "0", *args],
            stdout=subprocess.PIPE, stderr=self.log)
        # The first line is the address, once the port is bound.
        line = self.process.stdout.readline().decode()
        if not line.startswith("http://127.0.0.1:"):
            self.process.wait(10)
            raise RuntimeError("slu_serve did not start: " + self.log_text())
        self.url = line.strip()

    def request(self, method, path, body=None, content_type="application/json"):
        """(status, body as bytes)."""
        data = body if isinstance(body, (bytes, type(None))) else body.encode()
        req = urllib.request.Request(self.url.rstrip("/") + path, data=data, method=method)
        if data is not None:
            req.add_header("Content-Type", content_type)
        try:
            with urllib.request.urlopen(req, timeout=30) as response:
                return response.status, response.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    def post_json(self, path, obj):
        status, body = self.request("POST", path, json.dumps(obj))
        return status, json.loads(body)

    def get_json(self, path):
        status, body = self.request("GET", path)
        return status, json.loads(body)

    def log_text(self):
        if not self.log.closed:
            self.log.flush()
        return self.log_path.read_text(errors="replace")

    def wait_for_log(self, text, count=1, seconds=30):
        deadline = time.monotonic() + seconds
        while self.log_text().count(text) < count:
            if time.monotonic() > deadline:
                raise AssertionError("no %r in the log:\n%s" % (text, self.log_text()))
            time.sleep(0.05)

    def stop(self, sig=signal.SIGTERM):
        """Ends it with the signal; its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        status = self.process.wait(30)
        self.process.stdout.close()
        self.log.close()
        return status


@pytest.fixture
def start_server(tmp_path):
    servers = []

    def start(*args):
        server = Server(args, tmp_path)
        servers.append(server)
        return server

    yield start
    for server in servers:
        if server.process.poll() is None:
            assert server.stop() == 0, server.log_text()


def copy_model(source_prefix, prefix):
    """The four files a model is loaded from, copied under another prefix."""
    for suffix in MODEL_SUFFIXES:
        shutil.copyfile(str(source_prefix) + suffix, str(prefix) + suffix)


def utterances(name):
    """The utterances of examples/<name>.utterances, without expectations."""
    out = []
    for line in (EXAMPLES_DIR / (name + ".utterances")).read_text().splitlines():
        if line and not line.startswith("#"):
            out.append(line.split("\t")[0])
    return out
