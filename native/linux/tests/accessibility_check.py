#!/usr/bin/python3
"""Accessibility of the real app on Linux, with AT-SPI and the Orca screen reader itself (its
speech read from its debug log), driven by the keyboard alone (xdotool): the names and roles a
screen reader finds, a reply spoken while the user types on, the Tab cycle, the key dialog's
result spoken with the focus kept, and the desktop's wishes for less motion and more contrast
set the way a user sets them (GTK's settings file).
Run inside dbus-run-session with DISPLAY set, HOME and the XDG folders private to the run.
Usage: accessibility_check.py APP_BINARY (A11Y_ONLY=case,case runs only those)

To add a case that needs Orca: `orca.keys_then_hear(["ctrl+m"], "words")` presses keys and
waits until Orca has said something holding the words."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

import api_key_check as session  # noqa: E402  (its check, wait_for, walk and mock service)
from api_key_check import Mock, check, find, focused_in, wait_for, walk  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
# Of the real keys' form, which the mock service accepts; made up.
FAKE_KEY = "AIzaSyA11yCheck-made-up-key_0123456789a"
TYPED_KEY = "AIzaSyA11yCheck-typed-made-up-key_01234"
assert len(FAKE_KEY) == len(TYPED_KEY) == 39

def end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(15)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True, timeout=30)


def type_text(text, delay_ms=40):
    subprocess.run(["xdotool", "type", "--delay", str(delay_ms), text], check=True, timeout=60)


# --- the screen reader ------------------------------------------------------------------------

class Orca:
    """Orca on this session's accessibility bus, started by private_orca.py (which never looks
    for, nor touches, any other Orca on the machine)."""

    SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(?:voice=\w+ ?)?\{")

    def __init__(self, folder):
        self.log = os.path.join(folder, "orca.log")
        prefs = os.path.join(folder, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        with open(os.path.join(folder, "orca.stderr"), "w") as stderr:
            self.process = subprocess.Popen(
                ["/usr/bin/python3", os.path.join(HERE, "private_orca.py"), self.log, prefs],
                stdout=subprocess.DEVNULL, stderr=stderr)
        self.ready = bool(wait_for(lambda: "ORCA: Starting ATSPI registry." in self.text(), 60))

    def text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def mark(self):
        """A point in the log; `spoken(mark)` is what was said after it."""
        return len(self.text())

    def spoken(self, since=0):
        return [m.group(1) for m in self.SPOKEN.finditer(self.text()[since:])]

    def hears(self, words, since=0, seconds=30):
        """What Orca said since `since` once it has said `words`; None if it does not in time."""
        said = wait_for(lambda: any(words in line for line in self.spoken(since)) and self.spoken(since), seconds)
        return said or None

    def settle(self, quiet=1.5, seconds=30):
        """Waits until Orca has logged nothing new for `quiet` seconds: events that pile up while
        it still speaks (a typed key's echo, say) are pruned from its queue, the next one too."""
        deadline = time.monotonic() + seconds
        last = self.mark()
        while time.monotonic() < deadline:
            time.sleep(quiet)
            if self.mark() == last:
                return
            last = self.mark()

    def keys_then_hear(self, key_names, words, seconds=30):
        since = self.mark()
        keys(*key_names)
        return self.hears(words, since, seconds)

    def stop(self):
        end(self.process)


# --- the app, over AT-SPI ---------------------------------------------------------------------

def role_and_name(node):
    try:
        return node.get_role_name(), node.get_name()
    except Exception:
        return None, None


def has_state(node, state):
    try:
        node.clear_cache()  # states are read afresh, not from what the last event said
        return node.get_state_set().contains(state)
    except Exception:
        return False


def text_of(node):
    try:
        return Atspi.Text.get_text(node, 0, -1)
    except Exception:
        return None


class App:
    """The app on a fresh profile, with the mock service; `gtk_settings` go into GTK's own
    settings file (settings.ini in its private XDG_CONFIG_HOME)."""

    def __init__(self, binary, mock_url, gtk_settings=None):
        self.scratch = tempfile.mkdtemp(prefix="tidewisp-a11y-app-")
        env = {k: v for k, v in os.environ.items() if k not in ("TIDEWISP_AUTOMATION", "NO_AT_BRIDGE")}
        env.update({"XDG_DATA_HOME": f"{self.scratch}/data", "XDG_CACHE_HOME": f"{self.scratch}/cache",
                    "XDG_CONFIG_HOME": f"{self.scratch}/config", "GEMINI_API_KEY": FAKE_KEY,
                    "GOOGLE_GEMINI_BASE_URL": mock_url})
        if gtk_settings:
            os.makedirs(f"{self.scratch}/config/gtk-3.0")
            with open(f"{self.scratch}/config/gtk-3.0/settings.ini", "w") as f:
                f.write("[Settings]\n" + "".join(f"{k}={v}\n" for k, v in gtk_settings.items()))
        self.stderr_path = os.path.join(self.scratch, "stderr")
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=stderr)
        found = wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^Tidewisp$"],
            capture_output=True, text=True).stdout.split(), 60)
        self.window = found[0] if found else None
        # Loaded: the field has the keyboard focus.
        self.loaded = bool(self.window) and bool(wait_for(lambda: has_state(self.field(), Atspi.StateType.FOCUSED), 60))
        if self.window:
            subprocess.run(["xdotool", "windowfocus", "--sync", self.window], timeout=30)

    def accessible(self):
        return session.application_of(self.process.pid)

    def find(self, role, name=None):
        for node in walk(self.accessible()):
            found_role, found_name = role_and_name(node)
            if found_role == role and (name is None or found_name == name):
                return node
        return None

    def field(self):
        return self.find("entry", "Ask Wrenna")

    def focused(self):
        """Role and name of the page's object with the keyboard focus (the document itself
        counts only when nothing in it has the focus)."""
        focused = [role_and_name(node) for node in walk(self.find("document web"))
                   if has_state(node, Atspi.StateType.FOCUSED)]
        return focused[-1] if focused else None

    def move_focus(self, key):
        """Presses `key` and waits for the focus to move on the page; what has it then."""
        before = self.focused()
        keys(key)

        def settled():
            # WebKit passes the focus through the document on its way: wait until it stays put.
            now = self.focused()
            if not now or now == before:
                return None
            time.sleep(0.5)
            return now if self.focused() == now else None

        # Generous: on a loaded machine the focus event can lag by seconds.
        return wait_for(settled, 20) or "(the focus did not move)"

    def pixels(self):
        """The window as (width, height, RGB bytes)."""
        info = subprocess.run(["xwininfo", "-id", self.window], capture_output=True, text=True).stdout
        width = int(re.search(r"Width: (\d+)", info).group(1))
        height = int(re.search(r"Height: (\d+)", info).group(1))
        data = subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:-"],
                              capture_output=True, timeout=60).stdout
        return width, height, data

    def screenshot(self, name, window=None):
        folder = os.path.join(ROOT, "build", "a11y-artifacts")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-window", window or self.window, os.path.join(folder, f"{name}.png")], timeout=60)

    def close(self):
        end(self.process)
        shutil.rmtree(self.scratch, ignore_errors=True)


# --- colours ----------------------------------------------------------------------------------

def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def region(shot, x0, y0, x1, y1):
    width, _, data = shot
    for y in range(y0, y1):
        for x in range(x0, x1):
            at = (y * width + x) * 3
            yield tuple(data[at:at + 3])


def most_common(colours):
    counts = {}
    for colour in colours:
        counts[colour] = counts.get(colour, 0) + 1
    return max(counts, key=counts.get)


def text_contrast(shot, box):
    """Contrast of the text drawn in `box` on its background: the box's commonest colour
    against the pixel that stands out from it most (the core of a glyph's stroke)."""
    pixels = list(region(shot, *box))
    background = most_common(pixels)
    return max(contrast(background, p) for p in pixels), background


def edge_contrast(shot, outside, row, x0, x1):
    """Contrast of a box's edge on a row of pixels that crosses it, against `outside`."""
    return max(contrast(outside, p) for p in region(shot, x0, row, x1, row + 1))


# The 800 x 600 window (two panes): where the chat form's parts are drawn.
GO_TEXT = (705, 562, 755, 580)
PLACEHOLDER = (453, 562, 600, 580)  # after the caret
USER_BUBBLES = (650, 495, 785, 530)  # inside the bubble of the prompt sent below
PANEL = (405, 20, 420, 30)
FIELD_ROW = (574, 405, 441)
GO_ROW = (574, 688, 708)


def measured_contrasts(app):
    """The four figures the user meets: the user's bubble, "Go!", the placeholder, the edges."""
    shot = app.pixels()
    panel = most_common(region(shot, *PANEL))
    bubble, bubble_colour = text_contrast(shot, USER_BUBBLES)
    go, go_colour = text_contrast(shot, GO_TEXT)
    placeholder, field_colour = text_contrast(shot, PLACEHOLDER)
    return {
        "user bubble text": bubble,
        "Go! text": go,
        "placeholder": placeholder,
        "field edge": edge_contrast(shot, panel, *FIELD_ROW),
        "Go! edge": edge_contrast(shot, field_colour, *GO_ROW),
    }, {"bubble": bubble_colour, "go": go_colour}


MINIMUM = {"user bubble text": 4.5, "Go! text": 4.5, "placeholder": 4.5, "field edge": 3, "Go! edge": 3}


def media_pane_moves(app, seconds=1.5):
    """Whether the animation behind the picture changes over `seconds`."""
    box = (10, 10, 390, 150)  # above the persona's head: only the animation is drawn there
    first = list(region(app.pixels(), *box))
    time.sleep(seconds)
    return first != list(region(app.pixels(), *box))


def music_playing():
    """Whether a player on this session bus reports music playing (WebKit announces the page's
    media to the desktop's media controls over MPRIS)."""
    names = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                            "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"],
                           capture_output=True, text=True, timeout=30).stdout
    for name in re.findall(r"'(org\.mpris\.MediaPlayer2\.[^']+)'", names):
        status = subprocess.run(["gdbus", "call", "--session", "--dest", name, "--object-path",
                                 "/org/mpris/MediaPlayer2", "--method", "org.freedesktop.DBus.Properties.Get",
                                 "org.mpris.MediaPlayer2.Player", "PlaybackStatus"],
                                capture_output=True, text=True, timeout=30).stdout
        if "Playing" in status:
            return True
    return False


# --- the cases --------------------------------------------------------------------------------

def a_conversation_with_orca(binary, mock, orca):
    """Names and roles, a reply spoken while the user types on, the Tab cycle, the mute keys."""
    app = App(binary, mock)
    try:
        check(app.loaded, "the home page loads with the keyboard in the field")
        if not app.loaded:
            return

        # One table: what a screen reader finds before and after one exchange.
        before = [("log", "Conversation"), ("entry", "Ask Wrenna"), ("push button", "Go!"), ("image", "Wrenna"),
                  ("notification", None)]
        for role, name in before:
            check(wait_for(lambda: app.find(role, name), 10) is not None, f"a {role} named {name!r}")

        log = wait_for(lambda: app.find("log", "Conversation"), 10)
        since = orca.mark()
        type_text("#delay=3000 hello")
        keys("Return")
        check(bool(wait_for(lambda: has_state(log, Atspi.StateType.BUSY), 15, 0.1)),
              "the conversation is busy while the reply is pending")
        # Typing on while the reply arrives and is spoken: not one letter lost.
        type_text("keeps typing", delay_ms=400)
        # Generous: on a loaded machine the page's events can lag by many seconds.
        said = orca.hears("Wrenna: Reply to: hello", since, 90)
        check(said is not None, f"Orca speaks the reply (it said {orca.spoken(since)[-6:]})")
        check(text_of(app.field()) == "keeps typing", f"typing goes on undisturbed: {text_of(app.field())!r}")
        check(bool(wait_for(lambda: not has_state(log, Atspi.StateType.BUSY), 10)), "no longer busy once answered")

        after = [(role_and_name(log.get_child_at_index(i))) for i in range(log.get_child_count())]
        check(after == [("article", "You"), ("article", "Wrenna")],
              f"the conversation reads oldest first, each bubble named after its sender: {after}")
        check(app.field() is not None, "the field keeps its name after the first send")

        # The Tab cycle: every stop named and on the page; from Go! on to the conversation.
        keys("ctrl+a", "BackSpace")
        stops = []
        for _ in range(4):
            stops.append(app.move_focus("Tab"))
        check(stops == [("push button", "Go!"), ("log", "Conversation"), ("entry", "Ask Wrenna"), ("push button", "Go!")],
              f"Tab goes round the field, Go! and the conversation: {stops}")

        backwards = []
        for _ in range(3):
            backwards.append(app.move_focus("shift+Tab"))
        check(backwards == [("entry", "Ask Wrenna"), ("log", "Conversation"), ("push button", "Go!")],
              f"Shift+Tab goes round the other way: {backwards}")

        # Ctrl+M mutes and unmutes (the app keeps the switch in its view state), and the menu
        # item that does the same shows the keys (opened from the keyboard, on Go!).
        state = os.path.join(app.scratch, "data", "com.brookfold.tidewisp", "view-state")
        for muted in ("yes", "no"):
            keys("ctrl+m")
            check(bool(wait_for(lambda: f"muted={muted}" in open(state).read() if os.path.exists(state) else False, 10)),
                  f"Ctrl+M: muted={muted}")
        keys("shift+F10")
        item = wait_for(lambda: app.find("menu item", "Mute music"), 10)
        binding = item and Atspi.Action.get_key_binding(item, 0)
        app.screenshot("menu", "root")
        keys("Escape")
        check(bool(binding) and "<Control>m" in binding.replace("<Primary>", "<Control>"),
              f"the menu's \"Mute music\" shows Ctrl+M: {binding!r}")

        # A conversation taller than its pane: with the keyboard focus it scrolls by the keys.
        keys("shift+Tab")
        for prompt in ("#long one", "#long two"):
            type_text(prompt)
            keys("Return")
        check(bool(wait_for(lambda: log.get_child_count() >= 6, 30)), "the long replies are there")
        check(app.move_focus("shift+Tab") == ("log", "Conversation"), "the conversation has the keyboard focus")
        pane = (400, 0, 800, 520)
        time.sleep(1)
        shown = list(region(app.pixels(), *pane))
        keys("Page_Up")
        check(bool(wait_for(lambda: list(region(app.pixels(), *pane)) != shown, 5, 0.5)),
              "Page Up scrolls the conversation")
    finally:
        app.close()


def the_key_dialog_with_orca(binary, mock, orca):
    """The key dialog from the keyboard: Check pressed with Space, its result spoken, the focus
    kept in the dialog."""
    app = App(binary, mock)
    try:
        check(app.loaded, "the home page loads with the keyboard in the field")
        if not app.loaded:
            return
        keys("shift+F10")
        check(wait_for(lambda: app.find("menu item", "Gemini API key\u2026"), 10) is not None,
              "the menu offers \"Gemini API key\u2026\"")
        keys("End", "Return")  # its last item
        dialog = wait_for(lambda: app.find("dialog", "Tidewisp: Gemini API key"), 20)
        check(dialog is not None, "the key dialog opens from the keyboard")
        if not dialog:
            return
        entry = find(dialog, "password text", "Gemini API key")
        check(bool(wait_for(lambda: has_state(entry, Atspi.StateType.FOCUSED), 10)), "it opens in the entry")
        type_text(TYPED_KEY, delay_ms=20)
        keys("Tab", "Tab")
        button = find(dialog, "push button", "Check")
        check(bool(wait_for(lambda: has_state(button, Atspi.StateType.FOCUSED), 10)), "two Tabs reach Check")
        orca.settle()
        since = orca.mark()
        said = orca.keys_then_hear(["space"], "The key works with the model gemini-flash-latest.", 60)
        check(said is not None, f"Orca speaks the check's result (it said {orca.spoken(since)[-6:]})")
        kept = focused_in(dialog)  # named objects: a label's link keeps a stale focused state
        check(kept in (["Check"], ["Gemini API key"]), f"the focus stays on Check or goes to the entry ({kept})")
        keys("Escape")
    finally:
        app.close()


def reduced_motion(binary, mock):
    """gtk-enable-animations=false: the animation stands still and the music does not start until
    the user starts it; without it, both move (the same checks, so they are seen to notice)."""
    for asked in (False, True):
        app = App(binary, mock, {"gtk-enable-animations": "false"} if asked else None)
        try:
            check(app.loaded, f"the home page loads ({'less motion asked for' if asked else 'default'})")
            time.sleep(3)
            moves = media_pane_moves(app)
            playing = bool(wait_for(music_playing, 10))
            app.screenshot(f"motion-{'reduced' if asked else 'default'}")
            if asked:
                check(not moves, "with less motion asked for, the animation stands still")
                check(not playing, "with less motion asked for, the music does not start by itself")
                # ... but the user can start it, and the menu says so; held back is no mute of
                # the user's, so the remembered switch is not written.
                keys("shift+F10")
                item = wait_for(lambda: app.find("menu item", "Unmute music"), 10)
                keys("Escape")
                check(item is not None, "the menu offers \"Unmute music\" while nothing plays")
                keys("ctrl+m")
                check(bool(wait_for(music_playing, 30)), "Ctrl+M starts the music")
                state = os.path.join(app.scratch, "data", "com.brookfold.tidewisp", "view-state")
                remembered = open(state).read() if os.path.exists(state) else ""
                check("muted=yes" not in remembered, f"... and remembers no mute: {remembered!r}")
            else:
                check(moves, "by default the animation runs")
                check(playing, "by default the music plays")
        finally:
            app.close()


def more_contrast(binary, mock):
    """GTK's HighContrast theme (WebKit's prefers-contrast: more): every figure meets WCAG AA;
    by default they are the specified colours' (below it)."""
    for asked in (False, True):
        app = App(binary, mock, {"gtk-theme-name": "HighContrast"} if asked else None)
        try:
            check(app.loaded, f"the home page loads ({'more contrast asked for' if asked else 'default'})")
            wait_for(lambda: app.find("log", "Conversation"), 10)
            type_text("#delay=60000 contrast")
            keys("Return")
            check(bool(wait_for(lambda: app.find("article", "You"), 10)), "the user's bubble is there")
            time.sleep(1)
            app.screenshot(f"contrast-{'more' if asked else 'default'}")
            figures, colours = measured_contrasts(app)
            shown = ", ".join(f"{k} {v:.2f}" for k, v in figures.items())
            if asked:
                check(all(figures[k] >= MINIMUM[k] for k in MINIMUM), f"more contrast meets WCAG AA: {shown}")
            else:
                check(colours == {"bubble": (22, 163, 74), "go": (34, 197, 94)} and figures["Go! text"] < 4.5,
                      f"the default look is unchanged: {shown}, {colours}")
        finally:
            app.close()


def main():
    binary = os.path.abspath(sys.argv[1])
    only = [name for name in os.environ.get("A11Y_ONLY", "").split(",") if name]
    folder = tempfile.mkdtemp(prefix="tidewisp-orca-")
    mock = Mock()
    orca = Orca(folder)
    check(orca.ready, "Orca runs on this session's accessibility bus")
    try:
        cases = [(a_conversation_with_orca, (binary, mock.url, orca)),
                 (the_key_dialog_with_orca, (binary, mock.url, orca)), (reduced_motion, (binary, mock.url)),
                 (more_contrast, (binary, mock.url))]
        unknown = sorted(set(only) - {case.__name__ for case, _ in cases})
        check(not unknown, f"A11Y_ONLY names cases that exist ({', '.join(unknown) or 'all do'})")
        for case, args in cases:
            if orca.ready and (not only or case.__name__ in only):
                print(f"--- {case.__name__}", flush=True)
                case(*args)
    finally:
        orca.stop()
        mock.stop()
        if session.failures:
            shutil.copy(orca.log, os.path.join(ROOT, "build", "a11y-orca.log"))
        shutil.rmtree(folder, ignore_errors=True)
    print(f"accessibility: {session.failures} failure(s)")
    return 1 if session.failures else 0


if __name__ == "__main__":
    sys.exit(main())
