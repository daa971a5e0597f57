#!/usr/bin/python3
"""The Windows key parts under Wine, through tidewisp-key-parts.exe: the Credential Manager
round-trip (store, read, replace, forget) and the WinHTTP key check against the mock service,
in its four outcomes. Keys here are made up.
Usage: wine_keys.py KEY_PARTS_EXE WORK_DIR"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
from pathlib import Path

from checks import check, summary
from wine_smoke import WINE, WINESERVER, make_prefix, wine_env

ROOT = Path(__file__).resolve().parents[3]
GOOD_KEY = "AIzaSyWineKeys-made-up-key_012345678901"
OTHER_KEY = "AIzaSyWineKeys-other-made-up-key_987654"


def parts(prefix, exe, *args):
    # Output to a file: services Wine starts on the way inherit the descriptors and outlive the
    # exe, so a pipe would not reach its end when the exe does.
    with tempfile.TemporaryFile() as stdout:
        code = subprocess.run([WINE, str(exe), *args], env=wine_env(prefix), stdout=stdout,
                              stderr=subprocess.DEVNULL, timeout=120).returncode
        stdout.seek(0)
        return code, stdout.read().decode("utf-8", "replace").replace("\r\n", "\n").splitlines()


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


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
    finally:
        mock.terminate()
        mock.wait(10)
        subprocess.run([WINESERVER, "-k"], env=wine_env(prefix), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(prefix, ignore_errors=True)
    return summary("wine keys")


if __name__ == "__main__":
    sys.exit(main())
