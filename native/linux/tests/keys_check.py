#!/usr/bin/python3
"""The service key on Linux, with the real app under a display, a real Secret Service
(gnome-keyring on this session bus) and the mock service: where the key comes from, the key
dialog driven over AT-SPI (its four check outcomes, Save, Cancel), the model setting, and the
safe forms (inspector variables, plain-http base addresses). Keys here are made up.
Run inside dbus-run-session with DISPLAY set. Usage: keys_check.py APP_BINARY"""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
DIALOG_TITLE = "Tidewisp: Gemini API key"
# The form of real keys (39 characters), which the mock service accepts.
GOOD_KEY = "AIzaSyKeysCheck-made-up-key_01234567890"
OTHER_KEY = "AIzaSyKeysCheck-other-made-up-key_45678"
assert len(GOOD_KEY) == len(OTHER_KEY) == 39
BAD_KEY = "not-a-real-key"
DEFAULT_PATH = "/v1beta/models/gemini-flash-latest:generateContent"

failures = 0


def check(ok, what):
    global failures
    print(f"{'ok' if ok else 'FAILED'}: {what}", flush=True)
    failures += 0 if ok else 1


def wait_for(probe, seconds, step=0.2):
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# --- the mock service -------------------------------------------------------------------------

class Mock:
    def __init__(self):
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}"
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen(["node", os.path.join(ROOT, "tests/e2e/mock-service.mjs")],
                                        env=dict(os.environ, PORT=str(self.port)),
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.process.stdout.readline()  # its URL: listening

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait(10)
            self.process = None

    def _call(self, method, path):
        request = urllib.request.Request(self.url + path, method=method, data=b"" if method == "POST" else None)
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.load(answer)

    def reset(self):
        self._call("POST", "/__mock/reset")

    def prompts(self):
        return [r for r in self._call("GET", "/__mock/requests")
                if r["method"] == "POST" and r["path"].endswith(":generateContent")]


# --- the keyring ------------------------------------------------------------------------------

def secret_tool(*args, stdin=None):
    return subprocess.run(["secret-tool", *args], input=stdin, capture_output=True, text=True, timeout=20)


def stored_key():
    result = secret_tool("lookup", "service", "generativelanguage")
    return result.stdout if result.returncode == 0 else None


def store_key(key):
    secret_tool("store", "--label=made-up key", "service", "generativelanguage", stdin=key)


def clear_store():
    secret_tool("clear", "service", "generativelanguage")


# --- the app and its accessible tree ----------------------------------------------------------

def walk(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    try:
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            yield from walk(node.get_child_at_index(i), depth + 1)
        except Exception:
            continue


def find(root, role, name=None):
    for node in walk(root):
        try:
            if node.get_role_name() == role and (name is None or node.get_name() == name):
                return node
        except Exception:
            continue
    return None


def text_of(node):
    try:
        return Atspi.Text.get_text(node, 0, -1)
    except Exception:
        return node.get_name()


def press(button):
    Atspi.Action.do_action(button, 0)


def type_into(entry, text):
    Atspi.EditableText.set_text_contents(entry, text)


class App:
    def __init__(self, app_binary, mock_url, env=None, bus=None):
        self.scratch = tempfile.mkdtemp(prefix="tidewisp-keys-")
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("GEMINI_API_KEY", "TIDEWISP_AUTOMATION", "TIDEWISP_MODEL", "NO_AT_BRIDGE")}
        environment.update({"XDG_DATA_HOME": f"{self.scratch}/data", "XDG_CACHE_HOME": f"{self.scratch}/cache",
                            "GOOGLE_GEMINI_BASE_URL": mock_url})
        if bus:
            environment["DBUS_SESSION_BUS_ADDRESS"] = bus
        environment.update(env or {})
        self.stderr_path = os.path.join(self.scratch, "stderr")
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen([app_binary], env=environment, stdout=subprocess.DEVNULL, stderr=stderr)
        self.started = time.monotonic()

    def accessible(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            node = desktop.get_child_at_index(i)
            try:
                if node and node.get_process_id() == self.process.pid:
                    return node
            except Exception:
                continue
        return None

    def window(self, seconds=60):
        found = wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^Tidewisp$"],
            capture_output=True, text=True).stdout.split(), seconds)
        return found[0] if found else None

    def dialog(self, seconds):
        return wait_for(lambda: self.accessible() and find(self.accessible(), "dialog", DIALOG_TITLE), seconds)

    # Where the chat field and "Go!" sit in the 800 x 600 window.
    FIELD = (560, 570)
    GO = (730, 570)

    def ask(self, prompt):
        """Clicks into the chat field, types the prompt as a user would and presses "Go!"."""
        window = self.window()
        if not window:
            return False
        for (x, y), keys in ((self.FIELD, ["ctrl+a"]), (self.GO, [])):
            if (x, y) == self.GO:
                subprocess.run(["xdotool", "type", "--delay", "5", prompt], timeout=30)
            subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"], timeout=30)
            for key in keys:
                subprocess.run(["xdotool", "key", key], timeout=30)
        return True

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)


def dialog_status(dialog, previous=""):
    """The dialog's answer line once it has settled on something new."""
    intro = find(dialog, "label")

    def current():
        for node in walk(dialog):
            if node.get_role_name() == "label" and node != intro:
                return text_of(node)
        return None

    def settled():
        text = current()
        if text and text != previous and not text.endswith("\u2026"):
            time.sleep(0.3)
            return text if current() == text else None  # not caught while it changes
        return None
    return wait_for(settled, 30) or ""


def prompt_key(mock, app, prompt):
    """The key and path of the generateContent call `prompt` made."""
    def sent():
        return [c for c in mock.prompts()
                if json.loads(base64.b64decode(c["body"]))["contents"][0]["parts"][0]["text"] == prompt]
    # The page may not be ready for the first attempts: then the prompt is asked again.
    for _ in range(10):
        if app.ask(prompt) and (calls := wait_for(sent, 10)):
            return calls[0]["headers"].get("x-goog-api-key"), calls[0]["path"]
    return None, None


# --- the cases --------------------------------------------------------------------------------

def dialog_saves_a_key_that_the_next_prompt_carries(binary, mock):
    clear_store()
    app = App(binary, mock.url)
    try:
        dialog = app.dialog(60)
        check(dialog is not None, "no key anywhere: the key dialog opens by itself")
        if not dialog:
            return
        entry = find(dialog, "password text")
        type_into(entry, BAD_KEY)
        press(find(dialog, "push button", "Check"))
        status = dialog_status(dialog)
        check(status.startswith("The service refused the key: API key not valid."), f"bad key: {status!r}")
        type_into(entry, f"  {GOOD_KEY} ")
        press(find(dialog, "push button", "Check"))
        status = dialog_status(dialog, status)
        check(status == "The key works with the model gemini-flash-latest.", f"good key: {status!r}")
        check(find(dialog, "password text") is not None and BAD_KEY not in app.stderr(), "the entry stays masked")
        press(find(dialog, "push button", "Save"))
        check(wait_for(lambda: find(app.accessible(), "dialog", DIALOG_TITLE) is None, 20),
              "Save closes the dialog")
        check(stored_key() == GOOD_KEY, "Save stores the key where secret-tool finds it")
        key, path = prompt_key(mock, app, "first question")
        check(key == GOOD_KEY, f"the next prompt carries the saved key ({key is not None})")
        check(path == DEFAULT_PATH, f"default model path {path}")
        check(GOOD_KEY not in app.stderr(), "the key is not in the app's output")
    finally:
        app.close()


def dialog_names_an_unknown_model_and_an_unreachable_service(binary, mock):
    clear_store()
    app = App(binary, mock.url, {"TIDEWISP_MODEL": "gemini-0-unknown"})
    try:
        dialog = app.dialog(60)
        check(dialog is not None, "the dialog opens again while nothing is stored")
        if not dialog:
            return
        type_into(find(dialog, "password text"), GOOD_KEY)
        press(find(dialog, "push button", "Check"))
        status = dialog_status(dialog)
        check(status == "The model gemini-0-unknown does not exist for this key.", f"unknown model: {status!r}")
        mock.stop()
        press(find(dialog, "push button", "Check"))
        status = dialog_status(dialog, status)
        check(status.startswith("The service could not be reached"), f"no service: {status!r}")
        mock.start()
        press(find(dialog, "push button", "Cancel"))
        check(wait_for(lambda: find(app.accessible(), "dialog", DIALOG_TITLE) is None, 20), "Cancel closes it")
        check(stored_key() is None, "Cancel stores nothing")
        check(app.process.poll() is None, "the app runs on")
    finally:
        app.close()


def key_sources(binary, mock):
    """(label, stored key, environment, expected key in the request, expected path); prompts are
    lower-case words, which xdotool types reliably."""
    cases = [
        ("the stored key, no variable", GOOD_KEY, {"TIDEWISP_MODEL": "gemini-3.5-flash-lite"}, GOOD_KEY,
         "/v1beta/models/gemini-3.5-flash-lite:generateContent"),
        ("GEMINI_API_KEY wins over the store", GOOD_KEY, {"GEMINI_API_KEY": OTHER_KEY, "TIDEWISP_MODEL": "Bad/Model"},
         OTHER_KEY, DEFAULT_PATH),
        ("an empty GEMINI_API_KEY means no key", GOOD_KEY, {"GEMINI_API_KEY": ""}, "", DEFAULT_PATH),
    ]
    for number, (label, stored, env, expected_key, expected_path) in enumerate(cases):
        clear_store()
        store_key(stored)
        app = App(binary, mock.url, env)
        try:
            key, path = prompt_key(mock, app, f"question number {'one two three'.split()[number]}")
            check(key == expected_key and path == expected_path, f"{label}: key and path {path}")
            check(find(app.accessible(), "dialog", DIALOG_TITLE) is None, f"{label}: no key dialog")
            if env.get("TIDEWISP_MODEL") == "Bad/Model":
                check("TIDEWISP_MODEL ignored" in app.stderr(), f"{label}: the invalid model is named on stderr")
        finally:
            app.close()


def private_bus(with_services):
    """A session bus of our own; without services nobody answers for the Secret Service."""
    folder = tempfile.mkdtemp(prefix="tidewisp-bus-")
    config = os.path.join(folder, "bus.conf")
    with open(config, "w") as f:
        f.write(f"""<busconfig><type>session</type><listen>unix:dir={folder}</listen>
{'<standard_session_servicedirs/>' if with_services else ''}
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>""")
    process = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--print-address", "--nofork"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return process, process.stdout.readline().strip(), folder


def no_secret_service(binary, mock):
    bus, address, folder = private_bus(with_services=False)
    app = App(binary, mock.url, bus=address)
    try:
        window = wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid), "--name", f"^{DIALOG_TITLE}$"],
            capture_output=True, text=True).stdout.strip(), 60)
        check(bool(window), "no Secret Service on the bus: the app starts and offers the dialog")
        check(app.process.poll() is None and GOOD_KEY not in app.stderr() and app.stderr().strip() == "",
              f"... with nothing on stderr ({app.stderr().strip()[:200]!r})")
    finally:
        app.close()
        bus.terminate()
        bus.wait(10)
        shutil.rmtree(folder, ignore_errors=True)


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def safe_forms(binary, mock):
    # (label, environment, inspector port that must listen or stay closed, stderr expectation)
    for automation in ("", "true"):
        port = free_port()
        env = {"GEMINI_API_KEY": GOOD_KEY, "WEBKIT_INSPECTOR_HTTP_SERVER": f"127.0.0.1:{port}"}
        if automation:
            env["TIDEWISP_AUTOMATION"] = automation
        app = App(binary, mock.url, env)
        try:
            app.window()
            open_port = wait_for(lambda: listening(port), 20 if automation else 8)
            if automation:
                check(open_port, "with automation on, the inspector variable still works (the check can see it)")
            else:
                check(not open_port, "inspector variable without automation: no inspector listens")
        finally:
            app.close()

    for base, refused in (("http://192.0.2.7:8089", True), ("http://[::1]:9", False), (mock.url, False)):
        app = App(binary, base, {"GEMINI_API_KEY": GOOD_KEY})
        try:
            app.window()
            time.sleep(2)
            lines = [line for line in app.stderr().splitlines() if line.strip()]
            if refused:
                check(len(lines) == 1 and lines[0].startswith("GOOGLE_GEMINI_BASE_URL refused: plain http://"),
                      f"{base}: refused with one line on stderr ({lines})")
            else:
                check(lines == [], f"{base}: accepted silently ({lines})")
        finally:
            app.close()


def main():
    binary = os.path.abspath(sys.argv[1])
    keyring = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets", "--daemonize"],
                             input="made-up-keyring-password", capture_output=True, text=True, timeout=30)
    check(keyring.returncode == 0, "a Secret Service runs on this session bus")
    mock = Mock()
    try:
        dialog_saves_a_key_that_the_next_prompt_carries(binary, mock)
        dialog_names_an_unknown_model_and_an_unreachable_service(binary, mock)
        key_sources(binary, mock)
        no_secret_service(binary, mock)
        safe_forms(binary, mock)
    finally:
        mock.stop()
        clear_store()
    print(f"keys: {failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
