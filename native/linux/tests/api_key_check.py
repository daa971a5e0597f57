#!/usr/bin/python3
"""The Gemini API key on Linux, with the real app under a display, a real Secret Service
(gnome-keyring on this session bus, or a private bus without one, or with one that never
answers) and the mock service: where the key comes from, the key dialog driven over AT-SPI
(checks, Save that checks first, Save anyway that Enter never presses, Forget, Cancel and Close,
the Tab order, the entry's label, the answer as a notification, a link no browser opens), a
saved key applied to the running conversation, the keyboard focus, a keyring stopped while it
stores, keys that cannot be keys, the environment of every child process and of the app itself,
a second start while the first hangs, proxies, and the safe forms (inspector variables,
plain-http base addresses). Keys
here are made up. Run inside dbus-run-session with DISPLAY set.
Usage: keys_check.py APP_BINARY (KEYS_ONLY=case,case runs only those)"""
import base64
import json
import os
import shutil
import signal
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import gi

gi.require_version("Atspi", "2.0")
gi.require_version("Secret", "1")
from gi.repository import Atspi, Gio, GLib, Secret  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
DIALOG_TITLE = "Tidewisp: Gemini API key"
# The form of real keys (39 characters), which the mock service accepts.
GOOD_KEY = "AIzaSyKeysCheck-made-up-key_01234567890"
OTHER_KEY = "AIzaSyKeysCheck-other-made-up-key_45678"
EARLIER_KEY = "AIzaSyKeysCheck-earlier-build-key_98765"
# Stored by the builds whose schema was named after the key choice; ends as EARLIER_KEY does.
CHOICE_BUILD_KEY = "AIzaSyKeysCheck-choices-build-key_18765"
assert len(GOOD_KEY) == len(OTHER_KEY) == 39
BAD_KEY = "not-a-real-key"
DEFAULT_PATH = "/v1beta/models/gemini-flash-latest:generateContent"
APP_ID = "com.brookfold.tidewisp"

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


def application_of(pid):
    """The accessible application of process `pid`, or None."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        node = desktop.get_child_at_index(i)
        try:
            if node and node.get_process_id() == pid:
                return node
        except Exception:
            continue
    return None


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


def stored_key(by_app=False):
    """The key secret-tool finds: any, or only the app's own item."""
    mine = ("application", APP_ID) if by_app else ()
    result = secret_tool("lookup", "service", "generativelanguage", *mine)
    return result.stdout if result.returncode == 0 else None


def store_key(key, by_app=False):
    """As the README shows (by hand), or as the app stores it."""
    mine = ("application", APP_ID) if by_app else ()
    secret_tool("store", "--label=made-up key", "service", "generativelanguage", *mine, stdin=key)


def stored_keys():
    """Every key under the service's attribute, whoever stored it; None when secret-tool fails."""
    result = secret_tool("search", "--all", "--unlock", "service", "generativelanguage")
    # secret-tool search exits 1 when it finds nothing, and says nothing then.
    if result.returncode not in (0, 1) or (result.returncode == 1 and result.stderr.strip()):
        check(False, f"secret-tool search works ({result.returncode}: {result.stderr.strip()!r})")
        return None
    return sorted(line.split(" = ", 1)[1] for line in result.stdout.splitlines() if line.startswith("secret = "))


def store_as_earlier_builds(key, schema_name="com.brookfold.tidewisp.ServiceKey", attributes=None):
    """As earlier builds stored their key, through libsecret: their schema name (recorded as
    xdg:schema), their label and attributes (those before the application attribute: the service
    attribute only)."""
    attributes = attributes or {"service": "generativelanguage"}
    schema = Secret.Schema.new(schema_name, Secret.SchemaFlags.DONT_MATCH_NAME,
                               {name: Secret.SchemaAttributeType.STRING for name in attributes})
    return Secret.password_store_sync(schema, attributes, Secret.COLLECTION_DEFAULT, "Tidewisp: Gemini API key", key,
                                      None)


def keyring_pid():
    """The process behind the Secret Service on this bus."""
    reply = Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
        GLib.Variant("(s)", ("org.freedesktop.secrets",)), GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 10000,
        None)
    return reply.unpack()[0]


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
    if button is None:
        check(False, "the button to press is there")
        return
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
        self.environment = environment
        self.stderr_path = os.path.join(self.scratch, "stderr")
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen([app_binary], env=environment, stdout=subprocess.DEVNULL, stderr=stderr)
        self.started = time.monotonic()

    def accessible(self):
        return application_of(self.process.pid)

    def window(self, seconds=60):
        found = wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^Tidewisp$"],
            capture_output=True, text=True).stdout.split(), seconds)
        return found[0] if found else None

    def dialog(self, seconds):
        return wait_for(lambda: self.accessible() and find(self.accessible(), "dialog", DIALOG_TITLE), seconds)

    # Where the chat field sits in the 800 x 600 window.
    FIELD = (560, 570)

    def ask(self, prompt):
        """Clicks into the chat field, types the prompt over what is there and presses Enter. Keys
        only after the click: a busy page process may take a click on "Go!" before the last keys."""
        window = self.window()
        if not window:
            return False
        x, y = self.FIELD
        subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"], timeout=30)
        subprocess.run(["xdotool", "key", "ctrl+a"], timeout=30)
        self.type_prompt(prompt)
        return True

    def field_focused(self):
        """The chat field holds the keyboard focus (so the home page has loaded)."""
        root = self.accessible()
        field = root and find(root, "entry", "Ask Wrenna")
        return bool(field) and field.get_state_set().contains(Atspi.StateType.FOCUSED)

    def type_prompt(self, prompt):
        """Types as a user would, without clicking anywhere first, and presses Enter."""
        subprocess.run(["xdotool", "type", "--delay", "5", prompt], timeout=30)
        subprocess.run(["xdotool", "key", "Return"], timeout=30)

    def open_dialog_from_menu(self):
        """The context menu's "Gemini API key…", as a user opens the dialog again."""
        window = self.window()
        subprocess.run(["xdotool", "mousemove", "--window", window, "200", "300", "click", "3"], timeout=30)
        item = wait_for(lambda: find(self.accessible(), "menu item", "Gemini API key\u2026"), 10)
        if item:
            press(item)
        return self.dialog(20)

    def dialog_gone(self):
        return find(self.accessible(), "dialog", DIALOG_TITLE) is None

    def page_shows(self, text):
        page = find(self.accessible(), "document web")
        return any(text in (text_of(node) or "") for node in walk(page))

    def descendants(self):
        """Every process below the app, by way of /proc."""
        parents = {}
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (ValueError, OSError, IndexError):
                continue
        found, frontier = [], [self.process.pid]
        while frontier:
            children = [pid for pid, parent in parents.items() if parent in frontier]
            found += children
            frontier = children
        return found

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


def dialog_labels(dialog):
    """The dialog's fixed lines: where to get a key, whether one is saved, the entry's label."""
    return [text_of(node) for node in walk(dialog) if node.get_role_name() == "label"]


def answer_line(dialog):
    """The answer line: a notification for screen readers, shown while it says something."""
    node = find(dialog, "notification")
    if node is None:
        return None
    return text_of(node) if node.get_state_set().contains(Atspi.StateType.SHOWING) else ""


def dialog_status(dialog, previous=""):
    """The dialog's answer line once it has settled on something new."""
    def current():
        return answer_line(dialog)

    def settled():
        text = current()
        if text and text != previous and not text.endswith("\u2026"):
            time.sleep(0.3)
            return text if current() == text else None  # not caught while it changes
        return None
    return wait_for(settled, 30) or ""


def sent_key(mock, prompt, seconds=15):
    """The key the generateContent call of `prompt` carried ("" for an empty header), once it came."""
    def sent():
        return [c for c in mock.prompts()
                if json.loads(base64.b64decode(c["body"]))["contents"][0]["parts"][0]["text"] == prompt]
    calls = wait_for(sent, seconds)
    return calls[0]["headers"].get("x-goog-api-key") if calls else None


def focused_in(dialog):
    """The names of what holds the keyboard focus in the dialog."""
    return [node.get_name() for node in walk(dialog)
            if node.get_role_name() != "dialog" and node.get_state_set().contains(Atspi.StateType.FOCUSED)
            and node.get_name()]


def width_of(dialog):
    return Atspi.Component.get_extents(dialog, Atspi.CoordType.SCREEN).width


def move_focus(dialog, key):
    """Presses `key` and waits for the focus to move in the dialog; what has it then."""
    def focused():
        return [node.get_name() for node in walk(dialog)
                if node.get_role_name() in ("push button", "check box", "password text", "label")
                and node.get_state_set().contains(Atspi.StateType.FOCUSED)]
    before = focused()
    subprocess.run(["xdotool", "key", key], timeout=10)
    # Generous: on a loaded machine the focus event can lag by seconds.
    return wait_for(lambda: (now := focused()) != before and now, 20) or ["(the focus did not move)"]


def forget_with_question(app, dialog, still_stored):
    """Presses Forget, confirms its question and checks the answer; False when no question came
    (a failure already recorded). `still_stored` holds while the question is up."""
    press(find(dialog, "push button", "Forget"))
    question = wait_for(lambda: find(app.accessible(), "alert") or find(app.accessible(), "dialog", "Forget the key?"), 10)
    check(question is not None and still_stored(), "Forget asks first")
    if not question:
        return False
    press(find(question, "push button", "Forget"))
    status = dialog_status(dialog)
    check(status == "The key is forgotten; Wrenna has no key now.", f"forgotten: {status!r}")
    return True


def tab_order(dialog):
    """What Tab moves the focus to, five times from the entry."""
    return [name for _ in range(5) for name in move_focus(dialog, "Tab")]


def prompt_key(mock, app, prompt):
    """The key and path of the generateContent call `prompt` made."""
    def sent():
        return [c for c in mock.prompts()
                if json.loads(base64.b64decode(c["body"]))["contents"][0]["parts"][0]["text"] == prompt]
    # The page may not be ready for the first attempts: then the prompt is asked again.
    for _ in range(10):
        if app.ask(prompt) and (calls := wait_for(sent, 10)):
            return calls[0]["headers"].get("x-goog-api-key"), calls[0]["path"]
    screenshot(prompt)
    return None, None


def screenshot(name):
    """The screen as it was when a case failed, in build/keys-artifacts."""
    folder = os.path.join(ROOT, "build", "keys-artifacts")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name.replace(" ", "-") + ".png")
    subprocess.run(["import", "-window", "root", path], capture_output=True, timeout=30)
    print(f"screenshot: {path}", flush=True)


# --- the cases --------------------------------------------------------------------------------

def a_saved_key_applies_at_once_and_forget_stops_it(binary, mock):
    clear_store()
    app = App(binary, mock.url)
    try:
        dialog = app.dialog(60)
        check(dialog is not None, "no key anywhere: the key dialog opens by itself")
        if not dialog:
            return
        state = wait_for(lambda: dialog_labels(dialog)[1].startswith("No key is saved"), 10)
        check(state, f"it says that no key is saved ({dialog_labels(dialog)[1]!r})")
        width_without_forget = width_of(dialog)
        entry = find(dialog, "password text")
        labelled = [target.get_name() for relation in entry.get_relation_set()
                    if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY
                    for target in (relation.get_target(i) for i in range(relation.get_n_targets()))]
        check(labelled == ["Gemini API key:"], f"the entry is labelled by a text of its own ({labelled})")
        Atspi.Component.grab_focus(find(dialog, "check box", "Show the key"))
        subprocess.run(["xdotool", "key", "alt+k"], timeout=10)
        check(wait_for(lambda: focused_in(dialog) == ["Gemini API key"], 5), f"Alt+K goes to the entry ({focused_in(dialog)})")
        press(find(dialog, "push button", "Cancel"))
        check(wait_for(app.dialog_gone, 20) and stored_key() is None, "Cancel closes it and stores nothing")
        app.type_prompt("first question")
        check(sent_key(mock, "first question") == "",
              "typed at once after the dialog closed, the first prompt goes out, without a key")
        store_key(OTHER_KEY)  # by hand, as the README shows: Forget leaves it alone

        dialog = app.open_dialog_from_menu()
        check(dialog is not None, "the context menu opens the dialog again")
        if not dialog:
            return
        entry = find(dialog, "password text")
        type_into(entry, BAD_KEY)
        Atspi.Component.grab_focus(entry)
        subprocess.run(["xdotool", "key", "Return"], timeout=10)
        status = dialog_status(dialog)
        refused = ("The service refused the key: API key not valid. Please pass a valid API key. The key is not "
                   "saved")
        check(status == refused + "; Save anyway keeps it all the same.", f"Enter saves, and Save checks first: {status!r}")
        notice = find(dialog, "notification")
        check(notice is not None and notice.get_name() == status, "the answer is a notification, named by its words")
        check(find(dialog, "push button", "Save anyway") is not None and stored_key(by_app=True) is None,
              "a refused key is not stored, and Save anyway is offered")
        for _ in range(2):
            subprocess.run(["xdotool", "key", "Return"], timeout=10)
            time.sleep(0.5)
        check(stored_key(by_app=True) is None and answer_line(dialog) == status,
              "Enter again, twice, stores nothing: Save anyway takes its own press")
        type_into(entry, f"  {GOOD_KEY} ")
        check(wait_for(lambda: find(dialog, "push button", "Save"), 5) is not None, "an edit makes it Save again")
        check(answer_line(dialog) == refused + ".", f"... and the words no longer offer Save anyway: {answer_line(dialog)!r}")
        # Check pressed with Space, as a keyboard user does (entry, Show the key, Check): the focus
        # stays in the dialog.
        before = answer_line(dialog)
        Atspi.Component.grab_focus(entry)
        for key in ("Tab", "Tab", "space"):
            subprocess.run(["xdotool", "key", key], timeout=10)
            time.sleep(0.3)
        status = dialog_status(dialog, before)
        check(status == "The key works with the model gemini-flash-latest.", f"good key: {status!r}")
        kept = focused_in(dialog)
        check(kept in (["Check"], ["Gemini API key"]), f"the focus stays on Check or goes to the entry ({kept})")
        check(find(dialog, "password text") is not None, "the entry stays masked")
        press(find(dialog, "push button", "Save"))
        check(wait_for(app.dialog_gone, 20), "Save of a working key closes the dialog")
        check(stored_key(by_app=True) == GOOD_KEY, "... and stores it as the app's own item")
        app.type_prompt("second question")
        check(sent_key(mock, "second question") == GOOD_KEY, "the next prompt carries the saved key, no restart")
        check(wait_for(lambda: app.page_shows("Reply to: second question"), 10) and
              app.page_shows("Reply to: first question"), "the conversation from before the key is still shown")

        dialog = app.open_dialog_from_menu()
        check(dialog is not None, "the dialog opens once more")
        if not dialog:
            return
        check(dialog_labels(dialog)[1] == "Wrenna uses the key saved in the keyring (ending in 7890).",
              f"it says which key is used: {dialog_labels(dialog)[1]!r}")
        forget_shown = wait_for(lambda: (button := find(dialog, "push button", "Forget")) and
                                button.get_state_set().contains(Atspi.StateType.SHOWING), 10)
        check(forget_shown and width_of(dialog) == width_without_forget,
              f"Forget shown, the dialog keeps its width ({width_of(dialog)}, {width_without_forget})")
        order = tab_order(dialog)
        check(order == ["Show the key", "Check", "Forget", "Cancel", "Save"], f"Tab order {order}")
        if not forget_with_question(app, dialog, lambda: stored_key(by_app=True) == GOOD_KEY):
            return
        left = stored_keys()
        check(left == [OTHER_KEY], f"Forget removes the app's own key, and only that ({left and len(left)} left)")
        press(find(dialog, "push button", "Close"))
        wait_for(app.dialog_gone, 20)
        app.type_prompt("third question")
        check(sent_key(mock, "third question") == "", "after Forget the next prompt carries no key")
        check(GOOD_KEY not in app.stderr() and BAD_KEY not in app.stderr(), "no key in the app's output")
    finally:
        app.close()


def forget_takes_earlier_builds_items(binary, mock):
    """Items as earlier builds stored them (before the application attribute; and under the schema
    name of the builds between), beside one stored by hand: the app uses them as its own, and Forget
    removes them and leaves the other."""
    clear_store()
    store_key(OTHER_KEY)
    check(store_as_earlier_builds(EARLIER_KEY), "an earlier build's item is stored")
    check(store_as_earlier_builds(CHOICE_BUILD_KEY, "com.brookfold.tidewisp.ApiKeyChoice",
                                  {"application": APP_ID, "service": "generativelanguage"}),
          "an item under the key choice's schema name is stored")
    before = stored_keys()
    check(before == sorted([OTHER_KEY, EARLIER_KEY, CHOICE_BUILD_KEY]),
          f"three keys before Forget ({before and len(before)})")
    app = App(binary, mock.url)
    try:
        check(wait_for(app.field_focused, 60), "the home page has loaded")
        dialog = app.open_dialog_from_menu()
        check(dialog is not None, "the dialog opens from the menu")
        if not dialog:
            return
        state = dialog_labels(dialog)[1]
        check(state == "Wrenna uses the key saved in the keyring (ending in 8765).", f"the earlier build's key is used: {state!r}")
        if not forget_with_question(app, dialog, lambda: True):
            return
        left = stored_keys()
        check(left == [OTHER_KEY], f"the earlier builds' items are gone, the one stored by hand stays ({left and len(left)} left)")
    finally:
        app.close()


class EndlessAnswer:
    """Answers every request with 200 and a body that never ends, on the mock's port."""
    def __init__(self, port):
        class Handler(socketserver.BaseRequestHandler):
            def handle(self):
                self.request.recv(65536)
                try:
                    self.request.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"
                                         b'{"pad": "')
                    while True:
                        self.request.sendall(b"x" * 65536)
                except OSError:
                    pass
        socketserver.TCPServer.allow_reuse_address = True
        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", port), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def without_a_browser(folder):
    """No program for https links: every one this system has is removed from the association."""
    handlers = ";".join(info.get_id() for info in Gio.AppInfo.get_all_for_type("x-scheme-handler/https"))
    os.makedirs(f"{folder}/config", exist_ok=True)
    with open(f"{folder}/config/mimeapps.list", "w") as f:
        f.write(f"[Removed Associations]\nx-scheme-handler/https={handlers};\n")
    return {"XDG_CONFIG_HOME": f"{folder}/config"}


def dialog_names_an_unknown_model_and_an_unreachable_service(binary, mock):
    clear_store()
    folder = tempfile.mkdtemp(prefix="tidewisp-nobrowser-")
    app = App(binary, mock.url, {"TIDEWISP_MODEL": "gemini-0-unknown", **without_a_browser(folder)})
    try:
        dialog = app.dialog(60)
        check(dialog is not None, "the dialog opens again while nothing is stored")
        if not dialog:
            return
        # From the entry, back one Tab stop to the link, and open it.
        Atspi.Component.grab_focus(find(dialog, "password text"))
        move_focus(dialog, "shift+Tab")
        subprocess.run(["xdotool", "key", "Return"], timeout=10)
        status = dialog_status(dialog)
        check(status == "No browser opened the page. Copy its address into one: https://aistudio.google.com/apikey",
              f"no browser: the dialog says so and gives the address ({status!r})")
        type_into(find(dialog, "password text"), GOOD_KEY)
        press(find(dialog, "push button", "Check"))
        status = dialog_status(dialog)
        check(status == "The model gemini-0-unknown does not exist for this key.", f"unknown model: {status!r}")
        mock.stop()
        press(find(dialog, "push button", "Check"))
        status = dialog_status(dialog, status)
        check(status.startswith("The service could not be reached"), f"no service: {status!r}")
        endless = EndlessAnswer(mock.port)
        try:
            press(find(dialog, "push button", "Check"))
            status = dialog_status(dialog, status)
        finally:
            endless.close()
        # Read whole, this answer would only end with the check's 15-second time-out.
        check(status == "The service could not be reached (the answer did not come from the service). Check the "
              "connection and try again.", f"an endless answer is read only so far: {status!r}")
        press(find(dialog, "push button", "Save"))
        status = dialog_status(dialog, status)
        check(status.startswith("The key is saved and Wrenna uses it now, but it could not be checked. The service "
                                "could not be reached") and stored_key(by_app=True) == GOOD_KEY,
              f"Save with the service unreachable stores, applies and says so: {status!r}")
        mock.start()
        close = find(dialog, "push button", "Close")
        check(close is not None and find(dialog, "push button", "Cancel") is None, "the way out now reads Close")
        press(close or find(dialog, "push button", "Cancel"))
        check(wait_for(app.dialog_gone, 20), "Close closes it")
        key, _ = prompt_key(mock, app, "unchecked")
        check(key == GOOD_KEY, "the unchecked key is in use")
        check(app.process.poll() is None, "the app runs on")
    finally:
        app.close()
        shutil.rmtree(folder, ignore_errors=True)


def keys_that_cannot_be_keys(binary, mock):
    """A variable with a line break in it (a header of its own, were it sent): never sent, and the
    dialog opens and says why."""
    mock.reset()
    app = App(binary, mock.url, {"GEMINI_API_KEY": GOOD_KEY + "\r\nX-Injected: yes"})
    try:
        dialog = app.dialog(60)
        check(dialog is not None, "a variable that cannot be a key: the dialog opens")
        if not dialog:
            return
        state = dialog_labels(dialog)[1]
        check(state.startswith("GEMINI_API_KEY holds no usable key (A key has no spaces or special characters"),
              f"... and says why: {state!r}")
        press(find(dialog, "push button", "Check"))
        status = dialog_status(dialog)
        check(status == "Enter a key first.", f"Check with an empty field has no key to check: {status!r}")
        press(find(dialog, "push button", "Cancel"))
        wait_for(app.dialog_gone, 20)
        key, _ = prompt_key(mock, app, "broken variable")
        headers = [name.lower() for call in mock._call("GET", "/__mock/requests") for name in call["headers"]]
        check(key == "" and "x-injected" not in headers, f"no request carries the variable ({key!r})")
        check(app.process.poll() is None, "the app runs on")
    finally:
        app.close()


def stable_keys():
    """The keys once two looks a second apart agree (the keyring may still be working off calls)."""
    last = stored_keys()
    for _ in range(20):
        time.sleep(1)
        now = stored_keys()
        if now == last:
            return now
        last = now
    return last


def a_slow_keyring_keeps_no_key(binary, mock):
    """The keyring stops (as one waiting on an unlock prompt) while Save stores: the dialog says the key
    is not saved, and once the keyring goes on, the key is not in it, nor used at the next start."""
    clear_store()
    pid = keyring_pid()
    stopped = False
    app = App(binary, mock.url)
    try:
        dialog = app.dialog(60)
        check(dialog is not None, "slow keyring: the dialog opens")
        if not dialog:
            return
        check(wait_for(lambda: dialog_labels(dialog)[1].startswith("No key is saved"), 10), "the store was asked")
        os.kill(pid, signal.SIGSTOP)
        stopped = True
        entry = find(dialog, "password text")
        type_into(entry, GOOD_KEY)
        press(find(dialog, "push button", "Save"))
        check(wait_for(lambda: not entry.get_state_set().contains(Atspi.StateType.EDITABLE), 10),
              "the entry is read-only while Save checks and stores")
        status = dialog_status(dialog)
        check(status.startswith("The keyring did not answer, so the key is not saved (should it answer late, "
                                "Tidewisp removes the key again)."), f"slow keyring: {status!r}")
        check(entry.get_state_set().contains(Atspi.StateType.EDITABLE), "the entry is editable again")
        os.kill(pid, signal.SIGCONT)
        stopped = False
        left = stable_keys()
        check(left == [], f"once the keyring goes on, the key is not in it ({left and len(left)} key(s))")
    finally:
        if stopped:
            os.kill(pid, signal.SIGCONT)
        app.close()
    app = App(binary, mock.url)
    try:
        check(app.dialog(60) is not None, "at the next start the key told not saved is not used: the dialog asks")
    finally:
        app.close()


def a_silent_first_start_is_not_joined(binary, mock):
    """A second start while the first hangs: one line, an end within seconds, no second window."""
    first = App(binary, mock.url, {"GEMINI_API_KEY": GOOD_KEY})
    try:
        check(first.window() is not None, "the first start shows its window")
        os.kill(first.process.pid, signal.SIGSTOP)
        second = App(binary, mock.url, {"GEMINI_API_KEY": GOOD_KEY})
        try:
            try:
                code = second.process.wait(15)
            except subprocess.TimeoutExpired:
                code = None
            lines = [line for line in second.stderr().splitlines() if line.strip()]
            check(code not in (None, 0) and lines == ["Tidewisp is already running but does not answer; close it "
                                                      "(or end its process) and start Tidewisp again."],
                  f"the second start says so and ends (code {code}, {lines[:3]})")
        finally:
            second.close()
    finally:
        os.kill(first.process.pid, signal.SIGCONT)
        first.close()


def key_sources(binary, mock):
    """(label, stored keys (key, as the app's own item), environment, expected key in the request, expected
    path); prompts are lower-case words, which xdotool types reliably."""
    cases = [
        ("a key stored by hand, no variable", [(GOOD_KEY, False)], {"TIDEWISP_MODEL": "gemini-3.5-flash-lite"},
         GOOD_KEY, "/v1beta/models/gemini-3.5-flash-lite:generateContent"),
        ("the app's own item wins over one stored by hand", [(OTHER_KEY, False), (GOOD_KEY, True)], {}, GOOD_KEY,
         DEFAULT_PATH),
        ("GEMINI_API_KEY wins over the store", [(GOOD_KEY, True)],
         {"GEMINI_API_KEY": OTHER_KEY, "TIDEWISP_MODEL": "Bad/Model"}, OTHER_KEY, DEFAULT_PATH),
        ("an empty GEMINI_API_KEY means no key", [(GOOD_KEY, True)], {"GEMINI_API_KEY": ""}, "", DEFAULT_PATH),
    ]
    for number, (label, stored, env, expected_key, expected_path) in enumerate(cases):
        clear_store()
        for key, by_app in stored:
            store_key(key, by_app)
        app = App(binary, mock.url, env)
        try:
            key, path = prompt_key(mock, app, f"question number {'one two three four'.split()[number]}")
            check(key == expected_key and path == expected_path, f"{label}: key and path {path}")
            # Nothing is asked at start; a prompt without a key opens the dialog.
            check(bool(app.dialog(10 if expected_key == "" else 0)) == (expected_key == ""),
                  f"{label}: a key dialog only after a prompt without a key")
            if env.get("TIDEWISP_MODEL") == "Bad/Model":
                check("TIDEWISP_MODEL ignored" in app.stderr(), f"{label}: the invalid model is named on stderr")
        finally:
            app.close()


def early_typing_reaches_the_field(binary, mock):
    """Keys typed the moment the window maps, before the page has loaded, reach the chat field in order."""
    app = App(binary, mock.url, {"GEMINI_API_KEY": GOOD_KEY})
    try:
        # Poll tightly and type at once: the page is still loading when the keys go out.
        mapped = wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid), "--name", "^Tidewisp$"],
            capture_output=True, text=True).stdout.split(), 60, step=0.01)
        subprocess.run(["xdotool", "type", "--delay", "20", "early words"], timeout=30)
        subprocess.run(["xdotool", "key", "Return"], timeout=30)
        check(bool(mapped), "the window maps")
        check(wait_for(lambda: app.page_shows("Reply to: early words"), 30),
              "keys typed as the window maps reach the field in order, Enter last")
    finally:
        app.close()


def a_prompt_without_a_key_offers_the_dialog(binary, mock):
    """The conversation goes on as without the dialog (the mock answers even without a key; the service
    refuses, and the page shows the apology), the dialog opens once, and is not forced again."""
    clear_store()
    app = App(binary, mock.url, {"GEMINI_API_KEY": ""})
    try:
        check(wait_for(app.field_focused, 60), "no key dialog at start with GEMINI_API_KEY set empty")
        app.type_prompt("first question")
        dialog = app.dialog(30)
        check(bool(dialog), "a prompt without a key opens the key dialog")
        check(wait_for(lambda: app.page_shows("Reply to: first question"), 30), "the prompt still gets its reply")
        if dialog:
            press(find(dialog, "push button", "Cancel"))
        check(wait_for(app.dialog_gone, 15) and wait_for(app.field_focused, 15), "Cancel closes it")
        app.type_prompt("second question")
        check(wait_for(lambda: app.page_shows("second question"), 30) and not app.dialog(3),
              "a second prompt without a key does not open it again")
    finally:
        app.close()


def a11y_bus_address():
    """Where this session's accessibility bus is. A desktop without a keyring still has one, and a
    page process without it waits on accessibility calls."""
    reply = Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
        "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, GLib.VariantType("(s)"),
        Gio.DBusCallFlags.NONE, -1, None)
    return reply.unpack()[0]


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


# Owns the Secret Service's name on a bus and drops every call to it unanswered, as a keyring
# that hangs does.
SILENT_SECRET_SERVICE = """
import sys
from gi.repository import Gio, GLib
bus = Gio.DBusConnection.new_for_address_sync(
    sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
    None, None)
def drop_calls(connection, message, incoming):
    return None if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL else message
bus.add_filter(drop_calls)
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
              GLib.Variant("(su)", ("org.freedesktop.secrets", 4)), None, Gio.DBusCallFlags.NONE, -1, None)
print("ready", flush=True)
GLib.MainLoop().run()
"""


def without_a_working_keyring(binary, mock):
    """(label, a silent Secret Service on the bus, what the dialog says after Save)"""
    cases = [
        ("no Secret Service on the bus", False, "There is no keyring on this desktop, so the key is not saved."),
        ("a Secret Service that never answers", True,
         "The keyring did not answer, so the key is not saved (should it answer late, Tidewisp removes the key again)."),
    ]
    for label, silent, sentence in cases:
        bus, address, folder = private_bus(with_services=False)
        service = None
        if silent:
            service = subprocess.Popen(["/usr/bin/python3", "-c", SILENT_SECRET_SERVICE, address],
                                       stdout=subprocess.PIPE, text=True)
            service.stdout.readline()
        app = App(binary, mock.url, {"AT_SPI_BUS_ADDRESS": a11y_bus_address()}, bus=address)
        try:
            dialog = app.dialog(60)
            check(dialog is not None, f"{label}: the app starts and offers the dialog")
            if not dialog:
                continue
            type_into(find(dialog, "password text"), GOOD_KEY)
            press(find(dialog, "push button", "Save"))
            status = dialog_status(dialog)
            check(status == sentence + " Wrenna uses it until Tidewisp closes, and Tidewisp asks for it again at the "
                  "next start; set GEMINI_API_KEY to keep a key across starts.", f"{label}: {status!r}")
            press(find(dialog, "push button", "Close"))
            wait_for(app.dialog_gone, 20)
            key, _ = prompt_key(mock, app, f"question {'without keyring' if not silent else 'with a silent one'}")
            check(key == GOOD_KEY, f"{label}: the key is used for this session ({key is not None})")
            lines = [line for line in app.stderr().splitlines() if line.strip()]
            check(app.process.poll() is None and lines == [], f"{label}: nothing on stderr ({lines[:3]!r})")
        finally:
            app.close()
            for process in (service, bus):
                if process:
                    process.terminate()
                    process.wait(10)
            shutil.rmtree(folder, ignore_errors=True)


class LoggingProxy:
    """An HTTP proxy that forwards nothing and notes every request it gets."""
    def __init__(self):
        seen = self.seen = []

        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                seen.append(self.rfile.readline(1024).decode("latin-1").strip())
                self.wfile.write(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def test_browser(folder):
    """A browser for https links of our own, which writes down its environment and the link."""
    script = os.path.join(folder, "browser.sh")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\nprintf %s "$1" > "{folder}/link"\nenv -0 > "{folder}/env.part" && '
                f'mv "{folder}/env.part" "{folder}/env"\n')
    os.chmod(script, 0o755)
    os.makedirs(f"{folder}/data/applications")
    with open(f"{folder}/data/applications/tidewisp-test-browser.desktop", "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName=Test browser\nExec={script} %u\n"
                "MimeType=x-scheme-handler/https;\n")
    os.makedirs(f"{folder}/config")
    with open(f"{folder}/config/mimeapps.list", "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/https=tidewisp-test-browser.desktop\n")
    return {"XDG_CONFIG_HOME": f"{folder}/config",
            "XDG_DATA_DIRS": f"{folder}/data:" + os.environ.get("XDG_DATA_DIRS", "/usr/local/share:/usr/share")}


def the_key_reaches_no_one_else(binary, mock):
    proxy = LoggingProxy()
    folder = tempfile.mkdtemp(prefix="tidewisp-browser-")
    env = {"GEMINI_API_KEY": GOOD_KEY, **test_browser(folder)}
    for name in ("http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"):
        env[name] = proxy.url
    env["no_proxy"] = env["NO_PROXY"] = ""
    app = App(binary, mock.url, env)
    try:
        check(wait_for(app.field_focused, 60), "once the home page has loaded, the chat field has the focus")
        app.type_prompt("typed right after start")
        check(sent_key(mock, "typed right after start") == GOOD_KEY, "typing right after start lands in the field")

        readable, holders = 0, []
        for pid in app.descendants():
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    names = [entry.split(b"=", 1)[0] for entry in f.read().split(b"\0")]
            except OSError:
                continue
            readable += 1
            if b"GEMINI_API_KEY" in names:
                holders.append(pid)
        check(readable >= 2 and not holders,
              f"no child process has GEMINI_API_KEY ({readable} read, holders {holders})")
        with open(f"/proc/{app.process.pid}/environ", "rb") as f:
            check(GOOD_KEY.encode() not in f.read(), "the app's own start environment no longer holds the key")

        dialog = app.open_dialog_from_menu()
        if not dialog:
            check(False, "the dialog opens from the menu")
            return
        press(find(dialog, "push button", "Check"))
        status = dialog_status(dialog)
        check(status == "The key works with the model gemini-flash-latest.", f"Check with an empty field checks the "
              f"key in use: {status!r}")
        check(proxy.seen == [], f"a proxy for http sees nothing for a service on this machine ({proxy.seen})")

        # From the entry, back one Tab stop to the link, as a keyboard user opens it.
        type_into(find(dialog, "password text"), "")
        Atspi.Component.grab_focus(find(dialog, "password text"))
        move_focus(dialog, "shift+Tab")
        subprocess.run(["xdotool", "key", "Return"], timeout=10)
        browser_env = wait_for(lambda: os.path.exists(f"{folder}/env") and open(f"{folder}/env", "rb").read(), 20)
        check(bool(browser_env), "the dialog's link opens the browser")
        if browser_env:
            with open(f"{folder}/link") as f:
                check(f.read() == "https://aistudio.google.com/apikey", "... at the page for keys")
            seen = dict(entry.split("=", 1) for entry in browser_env.decode().split("\0") if "=" in entry)
            launcher = ("GIO_LAUNCHED_DESKTOP_FILE", "GIO_LAUNCHED_DESKTOP_FILE_PID", "DESKTOP_STARTUP_ID",
                        "XDG_ACTIVATION_TOKEN", "PWD", "SHLVL", "_")
            given = {k: v for k, v in app.environment.items() if k != "GEMINI_API_KEY" and k not in launcher}
            seen = {k: v for k, v in seen.items() if k not in launcher}
            added = sorted(set(seen) - set(given))
            changed = sorted(k for k in given if seen.get(k) != given[k])
            check(not added and not changed,
                  f"... with the user's environment as it was, without the key (added {added}, changed {changed})")
    finally:
        app.close()
        proxy.close()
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
            check(app.window() is not None, f"the window shows ({'with' if automation else 'without'} automation)")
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
            check(app.window() is not None, f"{base}: the window shows")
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
    cases = [a_saved_key_applies_at_once_and_forget_stops_it, dialog_names_an_unknown_model_and_an_unreachable_service,
             forget_takes_earlier_builds_items, key_sources, early_typing_reaches_the_field, a_prompt_without_a_key_offers_the_dialog,
             keys_that_cannot_be_keys, a_slow_keyring_keeps_no_key, without_a_working_keyring,
             the_key_reaches_no_one_else, a_silent_first_start_is_not_joined, safe_forms]
    # KEYS_ONLY=name,name runs only those cases (while working on one).
    only = [name for name in os.environ.get("KEYS_ONLY", "").split(",") if name]
    try:
        unknown = sorted(set(only) - {case.__name__ for case in cases})
        check(not unknown, f"KEYS_ONLY names cases that exist ({', '.join(unknown) or 'all do'})")
        for case in cases:
            if not only or case.__name__ in only:
                case(binary, mock)
    finally:
        mock.stop()
        clear_store()
    print(f"keys: {failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
