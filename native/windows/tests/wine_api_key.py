#!/usr/bin/python3
"""The Windows API key parts under Wine, through tidewisp-api-key-parts.exe: the Credential Manager
round-trip (store, read, replace, forget), the WinHTTP key check against the mock service in
its four outcomes, the 64 KiB bound on the answer, the 15 s bound on the whole check against a
server that trickles, and no proxy for a plain-http (loopback) base while the system proxy is
set. Then the key's flow in tidewisp.exe, driven through the stand-in WebView2 runtime: the
dialog after the first load, a refused key stored nowhere, a saved key reaching the page as it
is, the variable winning and Forget, a key saved while the service cannot be reached, and the
service's longest refusal shown whole, and a prompt without a key opening the dialog. Last, a credential made by hand as cmdkey makes it: read,
and left alone by Forget. Keys here are made up.
Usage: wine_api_key.py KEY_PARTS_EXE APP_EXE STANDIN_RUNTIME_DLL WORK_DIR"""
import http.server
import json
import os
import time
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.request
from pathlib import Path

from checks import check, summary
from wine_smoke import WINE, WINESERVER, install_runtime, make_prefix, run_exe, settings_seen_by, wine_env, windows_path

ROOT = Path(__file__).resolve().parents[3]
GOOD_KEY = "AIzaSyWineKeys-made-up-key_012345678901"
OTHER_KEY = "AIzaSyWineKeys-other-made-up-key_987654"
ORIGIN = "https://tidewisp.localhost"
DIALOG = "Tidewisp: Gemini API key"
QUESTION = "Forget the key?"
KEY_PAGE = "https://aistudio.google.com/apikey"
FOCUS_SCRIPT = 'document.getElementById("chatSubmit")?.focus({preventScroll: true});'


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


def serve_trickling():
    """Answers every connection one byte every 3 s, status line first, until the client goes."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen()

    def answer(connection):
        with connection:
            connection.recv(4096)
            try:
                for byte in b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" + b" " * 1000:
                    connection.sendall(bytes([byte]))
                    time.sleep(3)
            except OSError:
                pass

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=answer, args=(connection,), daemon=True).start()
    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


# The service's refusal for a project without the API, word for word.
NOT_ENABLED = ("Generative Language API has not been used in project 123456789012 before or it is disabled. "
               "Enable it by visiting https://console.developers.google.com/apis/api/generativelanguage.googleapis.com"
               "/overview?project=123456789012 then retry. If you enabled this API recently, wait a few minutes for "
               "the action to propagate to our systems and retry.")


class NotEnabled(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = json.dumps({"error": {"code": 403, "message": NOT_ENABLED, "status": "PERMISSION_DENIED"}}).encode()
        self.send_response(403)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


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


def run_app(prefix, app, work, name, steps, env):
    """tidewisp.exe through the stand-in, following `steps`; its exit code and report."""
    report_file = work / f"{name}.json"
    plan = work / f"{name}.plan"
    plan.write_text("\n".join([f"report {report_file}", *steps, "finish close"]) + "\n", encoding="utf-8")
    code, stderr, _ = run_exe(prefix, app, extra_env={**env, "TIDEWISP_WEBVIEW2_STANDIN_PLAN": windows_path(plan)})
    check(code == 0, f"{name}: exit 0 (got {code}; {stderr!r})")
    check(report_file.exists(), f"{name}: the stand-in wrote its report")
    # Without one, every check below fails on an empty report rather than being skipped.
    empty = {"dialogs": [], "timeline": [], "navigations": [], "scripts": [], "environmentNames": []}
    return json.loads(report_file.read_text()) if report_file.exists() else empty


def dialog_named(report, name, title=DIALOG):
    found = [d for d in report["dialogs"] if d["name"] == name]
    shown = [d for d in found[0]["shown"] if d["title"] == title] if found else []
    return shown[0] if shown else None


def control(dialog, name):
    found = [c for c in dialog["controls"] if c["name"] == name]
    return found[0] if found else {}


def texts(dialog):
    """The key state and the answer line: the dialog's texts that are not fixed."""
    static = [c["name"] for c in dialog["controls"] if c["class"] == "Static"]
    return static[1], static[3]  # the introduction and the entry's label are the others


def key_scripts(report):
    """The keys handed to the page as it is, in order."""
    prefix = "globalThis.tidewispSetApiKey?.("
    keys = []
    for event in report["timeline"]:
        script = event.get("script", "")
        if event["event"] == "executeScript" and prefix in script:
            keys.append(json.loads(script[script.index(prefix) + len(prefix):].split(")", 1)[0]))
    return keys


def focused_after(report, label):
    """Whether the page got the keyboard focus (and the chat field) after the press of `label`."""
    events = report["timeline"]
    at = max((i for i, e in enumerate(events) if e["event"] == "press" and e["label"] == label), default=None)
    rest = events[at + 1:] if at is not None else []
    kinds = [e["event"] for e in rest]
    return "moveFocus" in kinds and any(FOCUS_SCRIPT in e.get("script", "") for e in rest)


def check_key_flow(prefix, parts_exe, app_exe, standin, work, base):
    app = work / "app"
    app.mkdir(exist_ok=True)
    shutil.copy(app_exe, app / "tidewisp.exe")
    install_runtime(prefix, work, standin)
    app = app / "tidewisp.exe"
    service = {"GOOGLE_GEMINI_BASE_URL": base}
    parts(prefix, parts_exe, "forget")

    # A refused key: nothing stored, nothing applied, the layout keeps still.
    report = run_app(prefix, app, work, "refused", [
        "loading held", "dialog before-load", "loaded", f"await window {DIALOG}", "dialog opened",
        "type not-a-key", "press Save", "await idle", "dialog refused", "press Cancel", "dialog cancelled",
    ], service)
    check(dialog_named(report, "before-load") is None, "the dialog waits for the home page to load")
    opened = dialog_named(report, "opened")
    check(opened is not None, "no key: the dialog opens once the home page has loaded")
    if opened:
        check(opened["ownedByWindow"] and opened["windowEnabled"], "the dialog is not modal: the window stays usable")
        check(opened["default"] == "Save" and opened["focus"] == "entry", f"Save is the default, the entry has the focus ({opened['default']}, {opened['focus']})")
        check(opened["tabOrder"] == ["entry", "Show the key", "Check", "Cancel", "Save", "Get a key in the browser"],
              f"Tab order without a stored key (Forget not offered): {opened['tabOrder']}")
        check(not any(c["tabStop"] for c in opened["controls"] if c["class"] == "Static"), "texts are no Tab stops")
        check(control(opened, "entry").get("masked") is True, "the entry is masked")
        check(texts(opened) == ("No key is saved yet, so Wrenna cannot answer.", ""), f"the key state as text: {texts(opened)}")
    refused = dialog_named(report, "refused")
    check(refused is not None, "the dialog stays open after a refusal")
    if opened and refused:
        state, answer = texts(refused)
        check(answer.startswith("The service refused the key") and "Save anyway" in answer, f"a refused key is not saved: {answer!r}")
        check(control(refused, "Save anyway").get("visible") is True, "Save reads Save anyway")
        check(refused["default"] is None, f"... and is not the default: Enter does not press it ({refused['default']})")
        check([c["rect"] for c in refused["controls"]] == [c["rect"] for c in opened["controls"]],
              "the layout does not move when the answer appears")
    check(dialog_named(report, "cancelled") is None and focused_after(report, "Cancel"),
          "Cancel closes the dialog and the chat field gets the focus")
    check(key_scripts(report) == [], "a refused key never reaches the page")
    check(parts(prefix, parts_exe, "lookup") == (0, ["none"]), "a refused key is not stored")

    # A key saved after the page has loaded: stored, and in the page at once, without a reload.
    report = run_app(prefix, app, work, "saved", [
        f"await window {DIALOG}", f"type {GOOD_KEY}", "press Save", "await idle", "dialog saved",
    ], service)
    check(dialog_named(report, "saved") is None and focused_after(report, "Save"),
          "a key that works is saved, the dialog closes, the chat field gets the focus")
    check(key_scripts(report) == [GOOD_KEY], f"the running page gets the key ({key_scripts(report)})")
    check(report["navigations"] == [f"{ORIGIN}/"], "no reload: the conversation stays")
    events = [(e["event"], e.get("id")) for e in report["timeline"] if e["event"] in ("addScript", "removeScript")]
    check(events == [("addScript", "1"), ("removeScript", "1"), ("addScript", "2")],
          f"later loads get the new key: the start-up script is replaced ({events})")
    seen = settings_seen_by(report["scripts"][-1], ORIGIN) if report["scripts"] else None
    check(seen is not None and seen["settings"]["apiKey"] == GOOD_KEY, "the new start-up script holds the key")
    check(parts(prefix, parts_exe, "lookup") == (0, [GOOD_KEY]), "the key is stored")

    # GEMINI_API_KEY set (spelled in lower case, as Windows allows) and a key stored: the variable
    # wins, Forget is offered and asks first, the link's browser gets the user's environment
    # without the key.
    browser_env = work / "browser-environment.txt"
    browser_env.unlink(missing_ok=True)
    subprocess.run([WINE, "reg", "add", r"HKLM\Software\Classes\https\shell\open\command", "/ve", "/d",
                    f'"{windows_path(parts_exe)}" environment "{windows_path(browser_env)}" "%1"', "/f"],
                   env=wine_env(prefix), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=120)
    report = run_app(prefix, app, work, "variable", [
        "contextmenu", "menuselect Gemini API key\u2026", f"await window {DIALOG}", "dialog variable",
        "press Get a key in the browser",
        "press Forget", f"await window {QUESTION}", "dialog asked", "press Cancel", "await idle",
        "press Forget", f"await window {QUESTION}", "press Forget", "await idle", "dialog forgotten",
    ], {**service, "gemini_api_key": OTHER_KEY, "WEBKIT_INSPECTOR_SERVER": "127.0.0.1:9", "TIDEWISP_TEST_USER": "kept"})
    check("GEMINI_API_KEY" not in report["environmentNames"], "the runtime's processes do not get GEMINI_API_KEY")
    shown = dialog_named(report, "variable")
    check(shown is not None, "the context menu opens the dialog")
    if shown:
        check(texts(shown)[0] == "Wrenna uses the key in GEMINI_API_KEY (ending in 7654), which wins over a saved key. "
                                 "A key is also saved in the Credential Manager.", f"the variable wins: {texts(shown)[0]!r}")
        check(shown["tabOrder"] == ["entry", "Show the key", "Check", "Forget", "Cancel", "Save", "Get a key in the browser"],
              f"Tab order with Forget offered: {shown['tabOrder']}")
    asked = dialog_named(report, "asked", QUESTION)
    check(asked is not None and any("Wrenna goes on with the key in GEMINI_API_KEY" in c["name"] for c in asked["controls"]),
          "Forget asks first, in plain words")
    forgotten = dialog_named(report, "forgotten")
    check(forgotten is not None and texts(forgotten)[1] ==
          "The saved key is forgotten; Wrenna goes on with the key in GEMINI_API_KEY." and
          control(forgotten, "Forget").get("visible") is False, "forgotten; the variable's key stays in use")
    check(key_scripts(report) == [], "the variable's key stays in the page")
    check(parts(prefix, parts_exe, "lookup") == (0, ["none"]), "Forget removed the stored key (after Cancel kept it)")
    for _ in range(100):
        if browser_env.exists() and browser_env.read_text().endswith("\n"):
            break
        time.sleep(0.1)
    lines = browser_env.read_text(encoding="utf-8").splitlines() if browser_env.exists() else []
    names = {line.split("=", 1)[0].upper() for line in lines[1:]}
    check(lines[:1] == [KEY_PAGE] and "TIDEWISP_TEST_USER=kept" in lines and "GEMINI_API_KEY" not in names
          and "WEBKIT_INSPECTOR_SERVER" not in names,
          f"the browser opens the key page with the user's environment, without the key ({lines[:1]}, {sorted(names)})")

    # The service cannot be reached: the key is saved and used, the dialog says it is unchecked;
    # Forget then stops it at once.
    report = run_app(prefix, app, work, "unreachable", [
        f"await window {DIALOG}", f"type {GOOD_KEY}", "press Save", "await idle", "dialog unchecked",
        "press Forget", f"await window {QUESTION}", "press Forget", "await idle", "dialog forgotten",
    ], {"GOOGLE_GEMINI_BASE_URL": f"http://127.0.0.1:{closed_port()}"})
    unchecked = dialog_named(report, "unchecked")
    check(unchecked is not None and texts(unchecked)[1].startswith(
        "The key is saved and Wrenna uses it now, but it could not be checked.")
          and control(unchecked, "Forget").get("visible") is True, f"saved unchecked: {unchecked and texts(unchecked)}")
    check(unchecked is not None and control(unchecked, "Close").get("visible") is True and not control(unchecked, "Cancel"),
          "the key is in use: the way out reads Close")
    forgotten = dialog_named(report, "forgotten")
    check(forgotten is not None and texts(forgotten)[1] == "The key is forgotten; Wrenna has no key now.",
          "forgotten: no key now")
    check(key_scripts(report) == [GOOD_KEY, ""], f"the page gets the key, then none ({key_scripts(report)})")
    seen = settings_seen_by(report["scripts"][-1], ORIGIN) if report["scripts"] else None
    check(seen is not None and seen["settings"]["apiKey"] == "", "later loads get no key")
    check(parts(prefix, parts_exe, "lookup") == (0, ["none"]), "nothing stays stored")

    # The service's longest refusal, at 96 DPI: the answer is shown whole, above the buttons.
    refusing = http.server.ThreadingHTTPServer(("127.0.0.1", 0), NotEnabled)
    threading.Thread(target=refusing.serve_forever, daemon=True).start()
    report = run_app(prefix, app, work, "not-enabled", [
        f"await window {DIALOG}", f"type {GOOD_KEY}", "press Save", "await idle", "dialog refused",
    ], {"GOOGLE_GEMINI_BASE_URL": f"http://127.0.0.1:{refusing.server_address[1]}"})
    refusing.shutdown()
    refused = dialog_named(report, "refused") if report else None
    if refused:
        answer = [c for c in refused["controls"] if c["class"] == "Static"][3]
        check("has not been used in project" in answer["name"] and answer["textFits"]
              and answer["rect"][3] <= control(refused, "Check")["rect"][1],
              f"a long answer is shown whole, above the buttons ({answer}, Check at {control(refused, 'Check').get('rect')})")
    else:
        check(False, "a long answer: the dialog was recorded")


def offer_address():
    """Where the page's key offer goes on WebView2, as web/scripts/key-offer.js sends it."""
    probe = ("import { offerApiKeyDialog } from " + json.dumps(str(ROOT / "web/scripts/key-offer.js")) + ";\n"
             "let to = null;\n"
             "offerApiKeyDialog({ chrome: { webview: {} }, location: { assign: (url) => { to = url; } } });\n"
             "process.stdout.write(String(to));\n")
    result = subprocess.run(["node", "--input-type=module", "-e", probe], capture_output=True, text=True, timeout=60)
    return result.stdout if result.returncode == 0 else None


def check_prompt_without_key(prefix, work):
    """A prompt the page sends without a key (GEMINI_API_KEY set empty: nothing is asked at start)
    opens the key dialog; the page's navigation is cancelled. The same address with anything added,
    or from a frame, is refused and opens nothing."""
    address = offer_address()
    check(address is not None and address.startswith("https://"), f"the page's key offer has an address ({address})")
    if not address:
        return
    app = work / "app" / "tidewisp.exe"
    report = run_app(prefix, app, work, "offer", [
        "wait 300", "dialog at-start",
        f"navigate {address}?again", f"navigate {address}/", f"framenavigate {address}", "wait 500", "dialog refused",
        f"navigate {address}", f"await window {DIALOG}", "dialog offered",
    ], {"GEMINI_API_KEY": ""})
    check(dialog_named(report, "at-start") is None, "GEMINI_API_KEY set empty: no dialog at start")
    check(dialog_named(report, "refused") is None, "near misses and a frame's offer open nothing")
    offers = [e for e in report.get("navigationEvents", []) + report.get("frameNavigationEvents", [])
              if e["url"].startswith(address)]
    check(len(offers) == 4 and all(e["cancelled"] for e in offers), f"every offer's navigation is cancelled ({offers})")
    check(dialog_named(report, "offered") is not None, "a prompt without a key opens the key dialog")


def main():
    exe, app_exe, standin, work = (Path(a).resolve() for a in sys.argv[1:5])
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
            check(code == 0 and lines == expected, f"check, {label}: exit {code}, {lines}")
        # A line break in the key would add headers of its own to the joined header block.
        code, lines = parts(prefix, exe, "check", base, "gemini-flash-latest", GOOD_KEY + "\r\nX-Injected: yes")
        with urllib.request.urlopen(base + "/__mock/requests", timeout=10) as answer:
            headers = [name.lower() for call in json.load(answer) for name in call["headers"]]
        check(code == 0 and lines[:1] == ["unreachable"] and "x-injected" not in headers,
              f"check, a key with a line break is not sent: {lines}")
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

        # A server that trickles a byte every 3 s meets no step's time-out; the check as a whole
        # still ends within its 15 s.
        trickling = f"http://127.0.0.1:{serve_trickling()}"
        started = time.monotonic()
        try:
            code, lines = parts(prefix, exe, "check", trickling, "gemini-flash-latest", GOOD_KEY)
        except subprocess.TimeoutExpired:
            code, lines = None, ["(still checking after 120 s)"]
        seconds = time.monotonic() - started
        check(code == 0 and lines[:1] == ["unreachable"] and "15 seconds" in lines[1] and seconds < 45,
              f"check, a trickling server: over within its time limit ({lines}, {seconds:.0f} s with Wine's start)")

        check_key_flow(prefix, exe, app_exe, standin, work, base)
        check_prompt_without_key(prefix, work)

        # A key added by hand, as `cmdkey /generic:... /user:... /pass:...` stores it: read as the
        # key it is, and left alone by Forget.
        target = "com.brookfold.tidewisp/gemini-api-key"
        check(parts(prefix, exe, "by-hand", target, "someone", GOOD_KEY) == (0, ["written"]), "a credential made by hand")
        check(parts(prefix, exe, "lookup") == (0, [GOOD_KEY]), "a credential made by hand: its UTF-16 key reads back")
        check(parts(prefix, exe, "forget") == (0, ["forgotten"]) and parts(prefix, exe, "lookup") == (0, [GOOD_KEY]),
              "a credential made by hand stays when Forget removes the app's own")
    finally:
        mock.terminate()
        mock.wait(10)
        subprocess.run([WINESERVER, "-k"], env=wine_env(prefix), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(prefix, ignore_errors=True)
    return summary("wine api key")


if __name__ == "__main__":
    sys.exit(main())
