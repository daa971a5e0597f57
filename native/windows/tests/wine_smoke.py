#!/usr/bin/python3
"""Runs the cross-built tidewisp.exe under Wine (null graphics driver, fresh prefix): without
a WebView2 runtime, then with the stand-in runtime registered as installed, which the exe's
built-in loader finds and which drives the shell's real code through start-up, requests,
navigations, a resize and the end; then two starts at once (one window), and the mute switch
and zoom across restarts. Also: no WebView2Loader.dll beside the exe, on PATH or in the current
folder is loaded, DLLs planted beside the exe under system names are not loaded, a quit message
ends with 0 whatever its code, keys typed before the page has loaded reach its field, a hung
first instance is not waited for, the end of the runtime's browser process ends the app with its
one line, and the runtime sees no command-line arguments.
Usage: wine_smoke.py EXE STANDIN_RUNTIME_DLL OUT_DIR ICO WORK_DIR PLANTED_DLL"""
import json
import os
import shutil
import struct
import subprocess
import sys

from checks import check, summary
import tempfile
import time
from pathlib import Path

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
ORIGIN = "https://tidewisp.localhost"
BROWSER_ARGUMENTS = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"
FATAL_LINE_START = "error while running the tidewisp application: "
# Keys that could not be typed into the key dialog are never used, so the start-up script's
# escaping of odd characters is left to the core's unit tests.
SMOKE_KEY = "AIzaSyWineSmoke-made-up-key_0123456789a"
E_FAIL = -2147467259
RUN_TIMEOUT = 60
PLANTED_DLLS = ["winhttp.dll", "bcrypt.dll"]
# Microsoft's loader's name: planted beside the exe, in the current folder and on PATH, never loaded.
LOADER_DLL = "WebView2Loader.dll"
PLAN_VARIABLE = "TIDEWISP_WEBVIEW2_STANDIN_PLAN"
CLIENT_STATE = r"Microsoft\EdgeUpdate\ClientState"
CHANNELS = {
    "stable": "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    "beta": "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    "dev": "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    "canary": "{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
}
# The 32-bit view of HKLM\SOFTWARE is its Wow6432Node; HKCU\Software is shared by both views.
HIVE_ROOTS = {"HKLM": r"HKEY_LOCAL_MACHINE\Software\Wow6432Node", "HKCU": r"HKEY_CURRENT_USER\Software"}
POLICIES = r"HKEY_CURRENT_USER\Software\Policies\Microsoft\Edge\WebView2"
DLL_BELOW_FOLDER = Path("EBWebView/x64/EmbeddedBrowserWebView.dll")
# What the window and the web view show before the page paints: the home page's chat pane
# (bg-gray-800).
PAGE_BACKGROUND = [31, 41, 55]
MIN_CLIENT = [420, 500]


def wine_env(prefix, extra=None):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("WINE", "WEBVIEW2_", "GEMINI", "GOOGLE_GEMINI"))}
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.update({"WINEPREFIX": str(prefix), "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree=;mshtml=",
                "WINEARCH": "win64", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    env.update(extra or {})
    return env


def make_prefix(prefix):
    shutil.rmtree(prefix, ignore_errors=True)
    env = wine_env(prefix)
    subprocess.run([WINE, "wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True, timeout=300)
    subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Graphics", "/d", "null", "/f"],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=120)
    subprocess.run([WINESERVER, "-w"], env=env, check=True, timeout=120)
    # One server for all the runs below, instead of a fresh one per run.
    subprocess.run([WINESERVER, "-p"], env=env, check=True, timeout=60)


def run_exe(prefix, exe, args=(), extra_env=None, cwd=None):
    # stderr goes to a file: services that Wine starts on the way inherit the descriptors and
    # outlive the exe, so a pipe would not reach its end when the exe does.
    started = time.monotonic()
    with tempfile.TemporaryFile() as stderr:
        try:
            result = subprocess.run([WINE, str(exe), *args], env=wine_env(prefix, extra_env), stdout=subprocess.DEVNULL,
                                    stderr=stderr, timeout=RUN_TIMEOUT, cwd=cwd)
            code = result.returncode
        except subprocess.TimeoutExpired:
            code = None
        stderr.seek(0)
        text = stderr.read().decode("utf-8", "replace")
    if code is None:
        text += f"(still running after {RUN_TIMEOUT} s)"
    return code, text, time.monotonic() - started


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def registry_file(entries):
    """A .reg file that clears every channel in both hives and the user's WebView2 policies,
    then registers `entries`: (hive, channel, folder), or ("policy", setting, folder) for a
    user policy naming tidewisp.exe."""
    lines = ["Windows Registry Editor Version 5.00", ""]
    for root in HIVE_ROOTS.values():
        lines += [f"[-{root}\\{CLIENT_STATE}]", ""]
    lines += [f"[-{POLICIES}]", ""]
    for hive, name, folder in entries:
        value = (folder if isinstance(folder, str) else windows_path(folder)).replace("\\", "\\\\")
        if hive == "policy":
            lines += [f"[{POLICIES}\\{name}]", f'"tidewisp.exe"="{value}"', ""]
        else:
            lines += [f"[{HIVE_ROOTS[hive]}\\{CLIENT_STATE}\\{CHANNELS[name]}]", f'"EBWebView"="{value}"', ""]
    return "\r\n".join(lines) + "\r\n"


def register(prefix, work, entries):
    reg = work / "runtimes.reg"
    reg.write_text(registry_file(entries), encoding="utf-16")
    subprocess.run([WINE, "regedit", "/S", windows_path(reg)], env=wine_env(prefix), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=120)


def plant_runtime(standin, folder, with_dll=True):
    """A version folder holding the stand-in runtime where a real one keeps its DLL."""
    folder.mkdir(parents=True, exist_ok=True)
    if with_dll:
        (folder / DLL_BELOW_FOLDER).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(standin, folder / DLL_BELOW_FOLDER)
    return folder


def install_runtime(prefix, work, standin_runtime):
    """The stand-in runtime in a version folder, registered as the machine's stable runtime, as
    an installed one is; returns its DLL's path as the exe's built-in loader names it."""
    folder = plant_runtime(standin_runtime, work / "EdgeWebView" / "Application" / "130.0.2849.80")
    register(prefix, work, [("HKLM", "stable", folder)])
    return windows_path(folder / DLL_BELOW_FOLDER)


def start_exe(prefix, exe, extra_env):
    """Starts the exe without waiting; its stderr goes to the returned file."""
    stderr = tempfile.TemporaryFile()
    process = subprocess.Popen([WINE, str(exe)], env=wine_env(prefix, extra_env), stdout=subprocess.DEVNULL,
                               stderr=stderr)
    return process, stderr


def wait_for_file(path, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if path.exists():
            return True
        time.sleep(0.1)
    return False


def ico_first_image_alpha_pixels(ico):
    data = Path(ico).read_bytes()
    size, offset = struct.unpack_from("<II", data, 6 + 8)
    image = data[offset:offset + size]
    width = struct.unpack_from("<i", image, 4)[0]
    pixels = image[40:40 + width * width * 4]
    return sum(1 for i in range(3, len(pixels), 4) if pixels[i] != 0)


def settings_seen_by(script, origin):
    """What a page of `origin` finds in tidewispSettings after the start-up script ran."""
    probe = f"""
const vm = require('vm');
const context = vm.createContext({{ location: {{ origin: {json.dumps(origin)} }} }});
context.window = context;
vm.runInContext({json.dumps(script)}, context);
const window = context;
const s = window.tidewispSettings;
let writable = false;
if (s !== undefined) {{ try {{ s.apiKey = 'changed'; }} catch (e) {{}} writable = s.apiKey === 'changed'; }}
let replaced = false;
try {{ window.tidewispSettings = {{}}; }} catch (e) {{}}
replaced = s !== undefined && window.tidewispSettings !== s;
process.stdout.write(JSON.stringify({{ settings: s === undefined ? null : s,
  frozen: s !== undefined && Object.isFrozen(s), writable, replaced }}));
"""
    result = subprocess.run(["node", "-e", probe], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        print(result.stderr)
        return None
    return json.loads(result.stdout)


# Desktop behaviour: frames kept on the origin, browser keys swallowed, zoom keys, editing
# keys left to the page, a reload of the home page after the page process ends, and the
# context menu.
DESKTOP_STEPS = [
    f"framenavigate {ORIGIN}/about",
    "framenavigate https://example.com/",
    "key 0x74",              # F5
    "key 0x52 ctrl",         # Ctrl+R
    "key 0x52 ctrl shift",   # Ctrl+Shift+R
    "key 0x25 alt",          # Alt+Left
    "key 0x50 ctrl",         # Ctrl+P
    "key 0x46 ctrl",         # Ctrl+F
    "key 0x55 ctrl",         # Ctrl+U
    "key 0x41 ctrl",         # Ctrl+A
    "key 0x56 ctrl",         # Ctrl+V
    "key 0xBB ctrl",         # Ctrl+= (Ctrl+Plus)
    "key 0x6B ctrl",         # Ctrl+numpad Plus
    "key 0xBD ctrl",         # Ctrl+Minus
    "key 0x30 ctrl",         # Ctrl+0
    "processfailed 1",       # the page process exited
    "processfailed 6",       # the GPU process: the runtime restarts it itself
    "wait 300",
    "resize 100 100",        # below the minimum size
    "contextmenu",
]
KEYS_HANDLED = [True, True, True, True, True, True, True, False, False, True, True, True, True]
ZOOM_AFTER = [1, 1, 1, 1, 1, 1, 1, 1, 1, 1.1, 1.25, 1.1, 1]
PAGE_PROCESS_LINE = "the web view's page process ended; loading the home page again"
# Over the chat field: the runtime's back, reload, separator, copy, paste, save as, print and
# inspect; editing stays, and the app's own items follow.
CONTEXT_MENU = ["Copy", "Paste", "", "Mute music", "Gemini API key\u2026"]


def check_desktop(report, label):
    settings = report["settings"]
    check("AreDevToolsEnabled=false" in settings, f"{label}: developer tools off ({settings})")
    check("AreBrowserAcceleratorKeysEnabled=false" in settings, f"{label}: browser keys off ({settings})")
    menus = [e for e in report["timeline"] if e["event"] == "contextMenu"]
    check([m["items"] for m in menus] == [CONTEXT_MENU], f"{label}: the context menu ({menus})")
    check(report["allowExternalDrop"] is False, f"{label}: external drops off")
    frames = report["frameNavigationEvents"]
    check([f["cancelled"] for f in frames] == [False, True] and all(f["result"] == 0 for f in frames),
          f"{label}: frames kept on the origin ({frames})")
    keys = report["keyEvents"]
    check([k["handled"] for k in keys] == KEYS_HANDLED, f"{label}: browser keys swallowed, editing keys passed ({keys})")
    check([k["zoomAfter"] for k in keys] == ZOOM_AFTER, f"{label}: zoom steps ({[k['zoomAfter'] for k in keys]})")
    failures = report["processFailures"]
    navigations = report["navigations"]
    check(len(failures) == 2 and len(navigations) == failures[0]["navigationsBefore"] + 1
          and navigations[-1] == navigations[0], f"{label}: the home page loaded again after the page process ended "
          f"({failures}, {navigations})")


def request_plan(report, bodies, finish, font):
    return "\n".join([
        f"report {report}",
        f"bodies {bodies}",
        f"secret {SMOKE_KEY}",
        f"request GET {ORIGIN}/ Accept:text/html",
        f"request GET {ORIGIN}/about",
        f"request GET {ORIGIN}{font}",
        f"request GET {ORIGIN}/brooksong.mp3 Range:bytes=0-1023",
        f"request GET {ORIGIN}/no/such/file.png",
        f"request GET {ORIGIN}/icon.png?882b0f357342ff94#top",
        f"request GET {ORIGIN}/about.txt?v=1q2w3",
        f"request POST {ORIGIN}/ 3000 Content-Type:application/octet-stream",
        f"request GET {ORIGIN}/ unreadable",
        "request GET https://generativelanguage.example/v1beta/models",
        f"navigate {ORIGIN}/about",
        "navigate https://example.com/",
        f"navigate {ORIGIN}.evil.example/",
        "navigate file:///C:/dropped.html",
        f"newwindow {ORIGIN}/about",
        "newwindow https://example.com/",
        *DESKTOP_STEPS,
        "resize 1000 700",
        "dialog at-finish",
        f"finish {finish}",
    ]) + "\n"


def expected_requests(out, font):
    def page(path, content_type):
        return {"status": 200, "reason": "OK", "content_type": content_type, "body": (out / path).read_bytes()}
    home = page("index.html", "text/html")
    return [
        home,
        page("about.html", "text/html"),
        page(font.lstrip("/"), "application/font-woff"),
        page("brooksong.mp3", "audio/mpeg"),
        home,
        page("icon.png", "image/png"),
        page("about.txt", "text/plain"),
        home,
        {"result": E_FAIL},
        {"untouched": True},
    ]


def check_requests(report, out, font, label):
    seen = report["requests"]
    expected = expected_requests(out, font)
    check(len(seen) == len(expected), f"{label}: {len(expected)} requests raised")
    for index, (got, want) in enumerate(zip(seen, expected)):
        name = f"{label}: request {index} {got['method']} {got['url']}"
        if "result" in want:
            check(got["result"] == want["result"] and got["responsesSet"] == 0, f"{name}: E_FAIL and no answer")
            continue
        if "untouched" in want:
            check(got["result"] == 0 and got["responsesSet"] == 0, f"{name}: left to the web view")
            continue
        check(got["result"] == 0 and got["responsesSet"] == 1, f"{name}: answered once")
        check(got.get("status") == want["status"] and got.get("reason") == want["reason"], f"{name}: 200 OK")
        headers = f"content-type: {want['content_type']}\naccess-control-allow-origin: {ORIGIN}\n"
        check(got.get("headers") == headers, f"{name}: header text {got.get('headers')!r}")
        body = Path(got["bodyFile"]).read_bytes() if got.get("bodyFile") else b""
        check(got.get("stream") is True and body == want["body"],
              f"{name}: body of {len(want['body'])} bytes (got {got.get('bodyLength')})")


def check_report(report, ico, runtime_dll, label):
    modules = [c.get("module", "").lower() for c in report["loaderCalls"]]
    check(modules == [runtime_dll.lower()], f"{label}: the built-in loader started the installed runtime ({modules})")
    environment = report["environment"] or {}
    folder = environment.get("userDataFolder") or ""
    check(folder.lower().endswith("\\appdata\\local\\com.brookfold.tidewisp") and folder[1:3] == ":\\",
          f"{label}: user-data folder under LocalAppData ({folder})")
    check(environment.get("language") == "en-US", f"{label}: language en-US ({environment.get('language')})")
    check(environment.get("additionalBrowserArguments") == BROWSER_ARGUMENTS, f"{label}: browser arguments")
    check(report["filters"] == [{"uri": "https://tidewisp.*", "context": 0}], f"{label}: one filter for all contexts")
    # The second navigation is the reload after the page process ended (check_desktop).
    check(report["navigations"] == [f"{ORIGIN}/"] * 2, f"{label}: navigates to the bare origin")

    window = report["windowAtController"] or {}
    check(window.get("title") == "Tidewisp", f"{label}: window title")
    check((window.get("clientWidth"), window.get("clientHeight")) == (800, 600), f"{label}: 800 x 600 client area")
    check(window.get("visible") and window.get("sizingBorder") and window.get("maximizeBox") and
          window.get("minimizeBox") and window.get("caption"), f"{label}: visible, framed, resizable window")
    check(not window.get("topmost") and not window.get("toolWindow"), f"{label}: ordinary z-order, taskbar button")
    icon = window.get("smallIcon") or {}
    check((icon.get("width"), icon.get("height")) == (16, 16) and
          icon.get("pixelsWithAlpha") == ico_first_image_alpha_pixels(ico),
          f"{label}: small icon is the 16 x 16 default window icon ({icon})")
    check(window.get("classIcon") and window.get("sameThread"), f"{label}: application icon, window on the main thread")

    check(window.get("classBackground") == PAGE_BACKGROUND and
          report.get("defaultBackgroundColor") == [255, *PAGE_BACKGROUND] and
          (report.get("atFirstNavigation") or {}).get("background") == [255, *PAGE_BACKGROUND],
          f"{label}: the page's background in the window and the web view before the first page "
          f"({window.get('classBackground')}, {report.get('defaultBackgroundColor')})")

    bounds = report["bounds"]
    check(bool(bounds) and bounds[0] == [0, 0, 800, 600], f"{label}: controller fills the client area")
    check(len(bounds) > 1 and bounds[-2] == [0, 0, *MIN_CLIENT], f"{label}: the window keeps its minimum size "
          f"({bounds[-2:]})")
    check(bool(bounds) and bounds[-1] == [0, 0, 1000, 700], f"{label}: WM_SIZE resizes the controller ({bounds[-1:]})")

    navigations = [(n["url"], n["cancelled"]) for n in report["navigationEvents"]]
    check(navigations == [(f"{ORIGIN}/", False), (f"{ORIGIN}/about", False), ("https://example.com/", True),
                          (f"{ORIGIN}.evil.example/", True), ("file:///C:/dropped.html", True),
                          (f"{ORIGIN}/", False)],
          f"{label}: only navigations on the origin proceed ({navigations})")
    check(all(w["handled"] and not w["newWindowGiven"] for w in report["newWindowEvents"]) and
          len(report["newWindowEvents"]) == 2, f"{label}: new windows refused")


def check_fallback_lines(stderr, label):
    lines = stderr.split("\n")
    expected = ["Asset `about` not found; fallback to about.html",
                "Asset `no/such/file.png` not found; fallback to no/such/file.png.html",
                PAGE_PROCESS_LINE, ""]
    check(lines == expected, f"{label}: only the fallback and page-process lines on stderr, each ending in a bare "
          f"line feed ({lines})")


def check_one_instance(prefix, exe, work):
    """A second start raises the running (minimised) window and ends with 0 before making a web
    view; under automation it runs a window of its own."""
    up, go = work / "instance-up", work / "instance-go"
    first_report = work / "instance-first.json"
    plan = work / "instance-first.plan"
    plan.write_text(f"report {first_report}\nminimize\nsignal {up}\nwaitfor {go}\nfinish close\n")
    first, first_stderr = start_exe(prefix, exe, {PLAN_VARIABLE: windows_path(plan)})
    try:
        check(wait_for_file(up, RUN_TIMEOUT), "one instance: the first start shows its window")
        # Automation first, so that the raise seen at the end is the plain start's.
        for label, env, own_window in [("under automation", {"TIDEWISP_AUTOMATION": "true"}, True),
                                       ("plain", {}, False)]:
            report = work / f"instance-{label.replace(' ', '-')}.json"
            second_plan = work / f"instance-{label.replace(' ', '-')}.plan"
            second_plan.write_text(f"report {report}\nfinish quit\n")
            code, stderr, seconds = run_exe(prefix, exe, extra_env={**env, PLAN_VARIABLE: windows_path(second_plan)})
            check(code == 0 and report.exists() == own_window and (own_window or stderr == ""),
                  f"one instance: a second start {label} exits 0 {'with' if own_window else 'without'} a window of "
                  f"its own (exit {code}, {seconds:.1f} s, {stderr!r})")
    finally:
        go.touch()
        try:
            code = first.wait(timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            first.kill()
            code = None
        first_stderr.close()
    window = json.loads(first_report.read_text())["windowAtFinish"] if first_report.exists() else {}
    check(code == 0 and window.get("minimized") is False and window.get("foreground") is True,
          f"one instance: the first window raised and ended with 0 (exit {code}, {window})")


def typed_into_field(script, origin):
    """What a chat field holds and sends after `script` typed into it, on a page of `origin`: the
    editing commands as an input field carries them out."""
    probe = f"""
const vm = require('vm');
const field = {{ value: '', sent: [], focused: false, focus() {{ this.focused = true; }} }};
field.form = {{ requestSubmit() {{ field.sent.push(field.value); field.value = ''; }} }};
const document = {{
  getElementById: (id) => (id === 'chatSubmit' ? field : null),
  execCommand(command, ui, text) {{
    if (command === 'insertText') field.value += text;
    else if (command === 'delete') field.value = field.value.slice(0, -1);
    return true;
  }},
}};
const context = vm.createContext({{ location: {{ origin: {json.dumps(origin)} }}, document }});
context.window = context;
vm.runInContext({json.dumps(script)}, context);
process.stdout.write(JSON.stringify({{ value: field.value, sent: field.sent, focused: field.focused }}));
"""
    result = subprocess.run(["node", "-e", probe], capture_output=True, text=True, timeout=60)
    return json.loads(result.stdout) if result.returncode == 0 else {"error": result.stderr}


def check_type_ahead(prefix, exe, work):
    """Keys typed as the window shows (before the web view's controller exists) and while the page
    loads are held in the window and typed into the chat field, in order, once it has loaded; the
    web view gets the focus only then."""
    report_file = work / "type-ahead.json"
    plan = work / "type-ahead.plan"
    plan.write_text(f"report {report_file}\ntypeahead early wordz\\bs\nloading held\nchars \\rnext\n"
                    "loaded\nwait 300\nfinish quit\n")
    code, stderr, _ = run_exe(prefix, exe, extra_env={PLAN_VARIABLE: windows_path(plan), "GEMINI_API_KEY": SMOKE_KEY})
    report = json.loads(report_file.read_text()) if report_file.exists() else {"timeline": []}
    events = report["timeline"]
    typed = [e["to"] for e in events if e["event"] == "typed"]
    check(code == 0 and typed == ["window", "window"],
          f"type-ahead: the window has the keys before the controller and while loading ({typed}, exit {code}, {stderr!r})")
    kinds = [e["event"] for e in events]
    loaded = kinds.index("navigationCompleted") if "navigationCompleted" in kinds else len(kinds)
    check("moveFocus" not in kinds[:loaded], f"type-ahead: the web view gets the focus only once loaded ({kinds})")
    scripts = [e["script"] for e in events[loaded:] if e["event"] == "executeScript" and "execCommand" in e["script"]]
    field = typed_into_field(scripts[0], ORIGIN) if len(scripts) == 1 else {"scripts": scripts}
    check(field == {"value": "next", "sent": ["early words"], "focused": True},
          f"type-ahead: the field gets every key in order, Backspace and Enter in their places ({field})")


def check_hung_instance(prefix, exe, work):
    """A second start while the first instance's window hangs: one line, exit 1, no window of its
    own, and over while the first still hangs."""
    up, over = work / "hung-up", work / "hung-over"
    plan = work / "hung-first.plan"
    plan.write_text(f"signal {up}\nhang 60000\nsignal {over}\nfinish quit\n")
    first, first_stderr = start_exe(prefix, exe, {PLAN_VARIABLE: windows_path(plan)})
    try:
        check(wait_for_file(up, RUN_TIMEOUT), "hung instance: the first start shows its window")
        report = work / "hung-second.json"
        second_plan = work / "hung-second.plan"
        second_plan.write_text(f"report {report}\nfinish quit\n")
        code, stderr, seconds = run_exe(prefix, exe, extra_env={PLAN_VARIABLE: windows_path(second_plan)})
        check(code == 1 and stderr == "Tidewisp is already running but does not answer; close it (or end its process) "
              "and start Tidewisp again.\n" and not report.exists() and not over.exists(),
              f"hung instance: the second start says so in one line and ends without a window while the first "
              f"hangs (exit {code}, {seconds:.1f} s, {stderr!r}, own window: {report.exists()}, "
              f"first answered meanwhile: {over.exists()})")
    finally:
        first.kill()
        first.wait(timeout=RUN_TIMEOUT)
        first_stderr.close()


# Each run starts with the view the ones before left: a damaged file counts for nothing, and
# automation neither reads nor writes the state. (label, environment, plan steps, view at start)
VIEW_RUNS = [
    ("over a damaged file", {}, ["key 0xBB ctrl", "mute"], {"zoom": 1, "muted": False}),
    ("after a restart", {}, ["key 0xBB ctrl"], {"zoom": 1.1, "muted": True}),
    ("under automation", {"TIDEWISP_AUTOMATION": "true"}, ["key 0xBD ctrl"], {"zoom": 1, "muted": False}),
    ("after automation", {}, [], {"zoom": 1.25, "muted": True}),
]


def check_remembered_view(prefix, exe, work, profile_folder):
    state_file = profile_folder / "view-state"
    state_file.parent.mkdir(parents=True, exist_ok=True)
    state_file.write_bytes(b"muted=perhaps\nzoom=NaN\n" + bytes(range(256)))
    for index, (label, env, steps, start) in enumerate(VIEW_RUNS):
        report_file = work / f"view-{index}.json"
        plan = work / f"view-{index}.plan"
        plan.write_text("\n".join([f"report {report_file}", *steps, "finish close"]) + "\n")
        code, stderr, _ = run_exe(prefix, exe, extra_env={**env, PLAN_VARIABLE: windows_path(plan)})
        at_start = json.loads(report_file.read_text()).get("atFirstNavigation") if report_file.exists() else None
        check(code == 0 and stderr == "" and at_start is not None and
              {k: at_start[k] for k in start} == start,
              f"remembered view {label}: starts with {start} (got {at_start}, exit {code}, {stderr!r})")
    # A link planted at the file's name is not followed: the view starts as by default.
    elsewhere = work / "elsewhere-view-state"
    elsewhere.write_text("muted=yes\nzoom=1.5\n")
    state_file.unlink()
    state_file.symlink_to(elsewhere)
    report_file = work / "view-link.json"
    plan = work / "view-link.plan"
    plan.write_text(f"report {report_file}\nfinish close\n")
    code, stderr, _ = run_exe(prefix, exe, extra_env={PLAN_VARIABLE: windows_path(plan)})
    at_start = json.loads(report_file.read_text()).get("atFirstNavigation") if report_file.exists() else None
    check(code == 0 and at_start is not None and (at_start["zoom"], at_start["muted"]) == (1, False),
          f"remembered view: a link at view-state is not followed (got {at_start}, exit {code}, {stderr!r})")


def main():
    exe, standin, out, ico, work, planted_dll = (Path(a).resolve() for a in sys.argv[1:7])
    font = "/" + str(sorted((out / "_quarn/static/media").glob("*.woff2"))[0].relative_to(out))
    timings = {}
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    prefix = work / "prefix"
    started = time.monotonic()
    make_prefix(prefix)
    timings["prefix"] = time.monotonic() - started

    try:
        # No runtime installed: one fatal line, 101. No WebView2Loader.dll is taken instead,
        # neither beside the exe nor in the current folder nor in a folder of PATH. System DLLs
        # of no known-DLL standing planted beside the exe are never loaded from there either,
        # even when Wine is told to prefer a DLL it finds over its own.
        app = work / "app"
        app.mkdir()
        shutil.copy(exe, app / "tidewisp.exe")
        planted = work / "planted"
        planted.mkdir()
        for folder, name in [(app, n) for n in [*PLANTED_DLLS, LOADER_DLL]] + [(planted, LOADER_DLL)]:
            shutil.copy(planted_dll, folder / name)
        markers = work / "planted-markers"
        markers.mkdir()
        planted_env = {"TIDEWISP_PLANTED_DLL_MARKERS": windows_path(markers),
                       "WINEDLLOVERRIDES": "mscoree=;mshtml=;" + ",".join(n[:-4] for n in PLANTED_DLLS) + "=n,b"}
        code, stderr, timings["no runtime"] = run_exe(
            prefix, app / "tidewisp.exe", cwd=planted, extra_env={**planted_env, "WINEPATH": windows_path(planted)})
        lines = stderr.splitlines()
        check(code == 101, f"no runtime: exit 101 (got {code})")
        check(stderr.endswith("\n") and "\r" not in stderr, f"no runtime: the line ends in a bare line feed ({stderr!r})")
        check(len(lines) == 1 and lines[0].startswith(FATAL_LINE_START) and "runtime" in lines[0],
              f"no runtime: one fatal line naming the runtime ({lines})")
        check(not any(markers.iterdir()), f"no runtime: no planted DLL was loaded ({[m.name for m in markers.iterdir()]})")

        # From here on the stand-in runtime is installed, and the exe's built-in loader finds it.
        runtime_dll = install_runtime(prefix, work, standin)

        # Creation fails from inside the message loop: still one line and 101.
        plan = work / "environment-fails.plan"
        plan.write_text("environment fail\n")
        code, stderr, timings["environment fails"] = run_exe(
            prefix, app / "tidewisp.exe", extra_env={"TIDEWISP_WEBVIEW2_STANDIN_PLAN": windows_path(plan)})
        lines = stderr.splitlines()
        check(code == 101, f"environment fails: exit 101 (got {code})")
        check(len(lines) == 1 and lines[0].startswith(FATAL_LINE_START) and "runtime" in lines[0],
              f"environment fails: one fatal line naming the runtime ({lines})")

        # The browser process ends while the app runs: its line, then the app ends as when the
        # window is closed, long before the plan would have quit it.
        report_file = work / "report-browser-ended.json"
        plan = work / "browser-ended.plan"
        plan.write_text(f"report {report_file}\nprocessfailed 0\nwait 10000\nfinish quit\n")
        code, stderr, timings["browser process ended"] = run_exe(
            prefix, app / "tidewisp.exe", extra_env={"TIDEWISP_WEBVIEW2_STANDIN_PLAN": windows_path(plan)})
        check(code == 0 and stderr == "the web view's browser process ended; the window cannot go on\n"
              and not report_file.exists(),
              f"browser process ended: one line, exit 0, at once (got {code}, {stderr!r}, "
              f"report written: {report_file.exists()})")

        # The full run, ended by a quit message; with arguments, ended by closing the window; and
        # ended by Ctrl+W.
        reports = {}
        # The quit message carries a code of 5, which changes nothing. Arguments, among them the
        # runtime's own switch, never reach the runtime.
        runs = [("quit 5", [], {"GEMINI_API_KEY": SMOKE_KEY, "GOOGLE_GEMINI_BASE_URL": "http://127.0.0.1:8089"}),
                ("close", ["--help", "/S", "https://example.com/", "extra arg",
                           "--edge-webview-switches=--remote-debugging-port=9229"], {}),
                ("ctrlw", [], {})]
        for finish_step, args, env in runs:
            finish = finish_step.split()[0]
            label = f"run ended by {finish_step}" + (" with arguments" if args else "")
            bodies = work / f"bodies-{finish}"
            bodies.mkdir()
            report_file = work / f"report-{finish}.json"
            plan = work / f"{finish}.plan"
            plan.write_text(request_plan(report_file, bodies, finish_step, font))
            env = {**env, **planted_env, "TIDEWISP_WEBVIEW2_STANDIN_PLAN": windows_path(plan)}
            code, stderr, timings[label] = run_exe(prefix, app / "tidewisp.exe", args, env)
            check(code == 0, f"{label}: exit 0 (got {code}; stderr {stderr!r})")
            if not report_file.exists():
                check(False, f"{label}: the stand-in wrote its report")
                continue
            report = json.loads(report_file.read_text())
            reports[finish] = report
            switched_off = {"AreDevToolsEnabled=false", "AreDefaultScriptDialogsEnabled=false",
                            "AreHostObjectsAllowed=false"}
            check(switched_off <= set(report.get("settings", [])),
                  f"{label}: developer tools, default script dialogs and host objects off ({report.get('settings')})")
            check_report(report, ico, runtime_dll, label)
            command_line = (report["environment"] or {}).get("commandLine", "")
            check(command_line.strip('" ').lower().endswith("tidewisp.exe"),
                  f"{label}: the runtime sees no arguments ({command_line!r})")
            check(not any(markers.iterdir()), f"{label}: no DLL planted beside the exe (WebView2Loader.dll among them) was loaded "
                  f"({[m.name for m in markers.iterdir()]})")
            check_requests(report, out, font, label)
            check_fallback_lines(stderr, label)
            check_desktop(report, label)

        if "quit" in reports:
            scripts = reports["quit"]["scripts"]
            check(len(scripts) == 1, "one start-up script")
            seen = settings_seen_by(scripts[0], ORIGIN) if scripts else None
            check(seen is not None and seen["settings"] == {"apiKey": SMOKE_KEY, "model": "gemini-flash-latest",
                                                            "apiBaseUrl": "http://127.0.0.1:8089"}
                  and seen["frozen"] and not seen["writable"] and not seen["replaced"],
                  f"settings: frozen global with the key and base URL ({seen})")
            foreign = settings_seen_by(scripts[0], "https://example.com") if scripts else None
            check(foreign is not None and foreign["settings"] is None, "settings: absent on other origins")
            report = reports["quit"]
            check("GEMINI_API_KEY" not in report["environmentNames"] and "PATH" in report["environmentNames"],
                  "the runtime's processes would not inherit GEMINI_API_KEY")
            check(report["secretHeldBy"] == [],
                  f"GEMINI_API_KEY's value is overwritten wherever the process held it ({report['secretHeldBy']})")
            events = [e["event"] for e in report["timeline"]]
            events = events[events.index("navigationCompleted"):] if "navigationCompleted" in events else events
            check(events[:2] == ["navigationCompleted", "moveFocus"],
                  f"a key given: the page has the keyboard focus once loaded, no dialog ({events})")
            check(report["dialogs"] == [{"name": "at-finish", "shown": []}], "a key given: no key dialog")
        if "close" in reports:
            # No key: the dialog opened after the first load, and it is not modal: the window
            # stays usable and closes with the dialog open.
            shown = reports["close"]["dialogs"][0]["shown"]
            check(len(shown) == 1 and shown[0]["title"] == "Tidewisp: Gemini API key" and shown[0]["ownedByWindow"]
                  and shown[0]["windowEnabled"], f"no key: the key dialog is open over a usable window ({shown})")
            events = [e["event"] for e in reports["close"]["timeline"]]
            events = events[events.index("navigationCompleted"):] if "navigationCompleted" in events else events
            check(events[:2] == ["navigationCompleted", "navigationCompleted"],
                  f"no key: the dialog, not the page, has the focus after the first load ({events})")
            scripts = reports["close"]["scripts"]
            seen = settings_seen_by(scripts[0], ORIGIN) if scripts else None
            check(seen is not None and seen["settings"] == {"apiKey": "", "model": "gemini-flash-latest"},
                  f"settings without the variables: empty key, no base URL ({seen})")
        if "quit" in reports and "close" in reports:
            def comparable(report):
                # The key (or its absence) shows in the scripts, the dialogs, focus and environment.
                kept = {k: v for k, v in report.items()
                        if k not in ("scripts", "requests", "timeline", "dialogs", "environmentNames",
                                     "secretHeldBy")}
                # Which window Wine makes the foreground one at start varies from run to run.
                for window in ("windowAtController", "windowAtFinish"):
                    kept[window] = {k: v for k, v in (kept[window] or {}).items() if k != "foreground"}
                kept["requests"] = [{k: v for k, v in r.items() if k != "bodyFile"} for r in report["requests"]]
                return kept
            check(comparable(reports["quit"]) == comparable(reports["close"]), "arguments change nothing")

        check_type_ahead(prefix, app / "tidewisp.exe", work)
        check_one_instance(prefix, app / "tidewisp.exe", work)
        check_hung_instance(prefix, app / "tidewisp.exe", work)
        if "quit" in reports:
            folder = reports["quit"]["environment"]["userDataFolder"]
            drive, rest = folder.split(":", 1)
            check_remembered_view(prefix, app / "tidewisp.exe", work,
                                  prefix / f"drive_{drive.lower()}" / rest.replace("\\", "/").lstrip("/"))
    finally:
        subprocess.run([WINESERVER, "-k"], env=wine_env(prefix), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(prefix, ignore_errors=True)  # 700 MB; the reports and bodies stay

    print("timings: " + ", ".join(f"{k} {v:.1f} s" for k, v in timings.items()))
    return summary("wine")


if __name__ == "__main__":
    sys.exit(main())
