#!/usr/bin/env python3
"""The automation switch, checked with WebKitWebDriver launching the app (needs a display):
TIDEWISP_AUTOMATION=true gives a session on the app's own view, named "tidewisp" 0.1.0, in which
page script sees asset answers with status, reason, type and CORS header (Range ignored); and
ending the session ends the app; any other value keeps automation closed.
Usage: automation_check.py APP_BINARY"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webdriver_session import Driver, execute, execute_async  # noqa: E402

failures = 0


def check(ok: bool, what: str):
    global failures
    print(f"{'ok' if ok else 'FAILED'}: {what}")
    failures += 0 if ok else 1


def open_session(app: str):
    driver = Driver(dict(os.environ, TIDEWISP_AUTOMATION="true"))
    try:
        reply = driver.new_session(app, ["--ignored-argument"])
        value = reply.get("value") or {}
        session = value.get("sessionId")
        check(session is not None, f"session opened ({value.get('error', 'no error')})")
        if session is None:
            return
        capabilities = value.get("capabilities", {})
        check(capabilities.get("browserName") == "tidewisp",
              f"browser name {capabilities.get('browserName')!r}")
        check(str(capabilities.get("browserVersion", "")).startswith("0.1"),
              f"browser version {capabilities.get('browserVersion')!r}")
        state = execute(driver, session,
                        "return [location.href, typeof tidewispSettings, document.readyState]")
        check(state[0] == "tidewisp://localhost/" and state[1] == "object",
              f"the session drives the app's own view ({state})")
        answer = execute_async(
            driver, session,
            "fetch('/about.txt', {headers: {Range: 'bytes=0-1'}}).then(async r => done(["
            "r.status, r.statusText, r.headers.get('content-type'),"
            "r.headers.get('access-control-allow-origin'), [...r.headers.keys()].length,"
            "(await r.text()).length])).catch(e => done(String(e)))")
        check(isinstance(answer, list) and answer[:5] == [
            200, "OK", "text/plain", "tidewisp://localhost", 2] and answer[5] > 2,
              f"an asset answer as page script sees it ({answer})")
        driver.request("POST", f"/session/{session}/url", {"url": "tidewisp://localhost/about"})
        href = execute(driver, session, "return location.href")
        check(href == "tidewisp://localhost/about", f"navigation by the driver ({href})")
        app_pids = driver.children()
        driver.request("DELETE", f"/session/{session}")
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline and any(os.path.exists(f"/proc/{p}") and
                                                   not is_zombie(p) for p in app_pids):
            time.sleep(0.1)
        check(app_pids and not any(os.path.exists(f"/proc/{p}") and not is_zombie(p)
                                   for p in app_pids),
              "ending the session ends the app")
    finally:
        driver.stop()


def is_zombie(pid: int) -> bool:
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def closed_for(app: str, value: str):
    env = dict(os.environ)
    env.pop("TIDEWISP_AUTOMATION", None)
    if value is not None:
        env["TIDEWISP_AUTOMATION"] = value
    driver = Driver(env)
    try:
        try:
            reply = driver.new_session(app, timeout=8)
            opened = bool((reply.get("value") or {}).get("sessionId"))
        except OSError:  # the request hangs without automation; the timeout ends it
            opened = False
        check(not opened, f"no automation with TIDEWISP_AUTOMATION={value!r}")
    finally:
        driver.stop()


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    app = os.path.abspath(sys.argv[1])
    open_session(app)
    for value in ("TRUE", "1", None):
        closed_for(app, value)
    print("automation check passed" if failures == 0 else "automation check FAILED")
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
