#!/usr/bin/python3
"""The Windows key parts under Wine, through tidewisp-key-parts.exe: the Credential Manager
round-trip (store, read, replace, forget), the WinHTTP key check against the mock service in
its four outcomes, the 64 KiB bound on the answer, and no proxy for a plain-http (loopback)
base while the system proxy is set. Keys here are made up.
Usage: wine_keys.py KEY_PARTS_EXE WORK_DIR"""
import http.server
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

from checks import check, summary
from wine_smoke import WINE, WINESERVER, make_prefix, wine_env

ROOT = Path(__file__).resolve().parents[3]
GOOD_KEY = "AIzaSyWineKeys-made-up-key_012345678901"
OTHER_KEY = "AIzaSyWineKeys-other-made-up-key_987654"


def parts(prefix, exe, *args, env=None):
    # Output to a file: services Wine starts on the way inherit the descriptors and outlive the
    # exe, so a pipe would not reach its end when the exe does.
    with tempfile.TemporaryFile() as stdout:
        code = subprocess.run([WINE, str(exe), *args], env=wine_env(prefix, env), stdout=stdout,
                              stderr=subprocess.DEVNULL, timeout=120).returncode
        stdout.seek(0)
        return code, stdout.read().decode("utf-8", "replace").replace("\r\n", "\n").splitlines()


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class EndlessAnswer(http.server.BaseHTTPRequestHandler):
    """200 with a body that never ends, until the client hangs up."""
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(1 << 40))
        self.end_headers()
        try:
            while True:
                self.wfile.write(b" " * 65536)
        except OSError:
            pass

    def log_message(self, *args):
        pass


def serve_endless():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), EndlessAnswer)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def logging_proxy():
    """A proxy that notes every connection made to it and answers none."""
    seen = []
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen()

    def accept():
        while True:
            connection, _ = listener.accept()
            with connection:
                seen.append(connection.recv(4096))
    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1], seen


def main():
    exe, work = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    assert len(GOOD_KEY) == len(OTHER_KEY) == 39
    work.mkdir(parents=True, exist_ok=True)
    prefix = work / "prefix"
    make_prefix(prefix)
    mock = subprocess.Popen(["node", str(ROOT / "tests/e2e/mock-service.mjs")], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        base = mock.stdout.readline().strip().rstrip("/")

        check(parts(prefix, exe, "lookup") == (0, ["none"]), "nothing stored at first")
        check(parts(prefix, exe, "store", GOOD_KEY) == (0, ["stored"]), "store")
        check(parts(prefix, exe, "lookup") == (0, [GOOD_KEY]), "the stored key reads back")
        parts(prefix, exe, "store", OTHER_KEY)
        check(parts(prefix, exe, "lookup") == (0, [OTHER_KEY]), "storing again replaces it")
        check(parts(prefix, exe, "forget") == (0, ["forgotten"]), "forget")
        check(parts(prefix, exe, "lookup") == (0, ["none"]), "a forgotten key is gone")
        check(parts(prefix, exe, "forget") == (0, ["forgotten"]), "forgetting nothing is no error")

        cases = [
            ("a good key and model", base, "gemini-flash-latest", GOOD_KEY,
             ["works", "The key works with the model gemini-flash-latest."]),
            ("a bad key", base, "gemini-flash-latest", "not-a-key",
             ["key-refused", "The service refused the key: API key not valid. Please pass a valid API key."]),
            ("an unknown model", base, "gemini-0-unknown", GOOD_KEY,
             ["model-unknown", "The model gemini-0-unknown does not exist for this key."]),
        ]
        for label, url, model, key, expected in cases:
            code, lines = parts(prefix, exe, "check", url, model, key)
            check(code == 0 and lines == expected, f"check, {label}: {lines}")
        code, lines = parts(prefix, exe, "check", f"http://127.0.0.1:{closed_port()}", "gemini-flash-latest", GOOD_KEY)
        check(code == 0 and lines[:1] == ["unreachable"] and lines[1].startswith("The service could not be reached"),
              f"check, no service: {lines}")

        endless = serve_endless()
        endless_url = f"http://127.0.0.1:{endless.server_address[1]}/v1beta/models/gemini-flash-latest"
        check(parts(prefix, exe, "fetch", endless_url, GOOD_KEY) == (0, ["200", str(64 * 1024)]),
              "an endless answer: 64 KiB read, then the check ends")

        # Wine's WinHTTP takes the system proxy from http_proxy. The check of a base on this
        # machine must not go through it; the control row (a plain fetch through the system
        # proxy) shows that the proxy is in force.
        proxy_port, seen = logging_proxy()
        proxied = {"http_proxy": f"http://127.0.0.1:{proxy_port}", "https_proxy": f"http://127.0.0.1:{proxy_port}"}
        localhost = base.replace("127.0.0.1", "localhost")
        for label, args, through_proxy in [
            ("check, base 127.0.0.1", ["check", base, "gemini-flash-latest", GOOD_KEY], False),
            ("check, base localhost", ["check", localhost, "gemini-flash-latest", GOOD_KEY], False),
            ("fetch through the system proxy", ["fetch", f"{base}/v1beta/models/gemini-flash-latest", GOOD_KEY], True),
        ]:
            seen.clear()
            code, lines = parts(prefix, exe, *args, env=proxied)
            if through_proxy:
                check(bool(seen), f"proxy, {label}: the request went to the proxy ({lines}, {seen})")
            else:
                check(code == 0 and lines[:1] == ["works"] and seen == [],
                      f"proxy, {label}: answered directly, the proxy saw nothing ({lines}, {seen})")
        endless.shutdown()
    finally:
        mock.terminate()
        mock.wait(10)
        subprocess.run([WINESERVER, "-k"], env=wine_env(prefix), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(prefix, ignore_errors=True)
    return summary("wine keys")


if __name__ == "__main__":
    sys.exit(main())
