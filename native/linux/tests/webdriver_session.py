"""A minimal WebDriver client for WebKitWebDriver driving the Tidewisp binary: start the driver
on a free port, open a session (which launches the app), run scripts, end the session. Used by
the automation check and the start-up measurement."""
import json
import os
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.request


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    def __init__(self, env: dict):
        self.port = free_port()
        self.process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}"], env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while True:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    break
            except OSError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError("WebKitWebDriver did not start")
                time.sleep(0.05)

    def request(self, method: str, path: str, body=None, timeout: float = 60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(
            f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
            headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as response:
                return json.loads(response.read() or b"null")
        except urllib.error.HTTPError as error:
            return json.loads(error.read() or b"null")

    def new_session(self, binary: str, args=(), timeout: float = 60):
        return self.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": list(args)}}}}, timeout)

    def children(self) -> list:
        """Process ids of the driver's direct children (the app it launched)."""
        try:
            with open(f"/proc/{self.process.pid}/task/{self.process.pid}/children") as f:
                return [int(pid) for pid in f.read().split()]
        except OSError:
            return []

    def stop(self):
        for pid in self.children():
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def execute(driver: Driver, session: str, script: str, timeout: float = 60):
    reply = driver.request("POST", f"/session/{session}/execute/sync",
                           {"script": script, "args": []}, timeout)
    return reply["value"]


def execute_async(driver: Driver, session: str, script: str, timeout: float = 60):
    """Runs script with its completion callback as the last argument: `done`."""
    reply = driver.request("POST", f"/session/{session}/execute/async",
                           {"script": "const done = arguments[arguments.length - 1];" + script,
                            "args": []}, timeout)
    return reply["value"]
