#!/usr/bin/env python3
"""Measures the Linux app over several runs (needs a display; WebKitWebDriver launches the app):
the time from the app process's start to the home page's load event, and the resident memory of
the app and all its descendants (web, network and sandbox processes) once the page has loaded.
Usage: measure_startup.py APP_BINARY [RUNS]   (one extra warm-up run is not counted)"""
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from webdriver_session import Driver, execute  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def process_start_wall_time(pid: int) -> float:
    with open(f"/proc/{pid}/stat") as f:
        start_ticks = int(f.read().rsplit(")", 1)[1].split()[19])
    boot_now, wall_now = time.clock_gettime(time.CLOCK_BOOTTIME), time.time()
    return wall_now - (boot_now - start_ticks / TICKS)


def descendants(pid: int) -> list:
    found, queue = [], [pid]
    while queue:
        current = queue.pop()
        found.append(current)
        for task in os.listdir(f"/proc/{current}/task") if os.path.exists(f"/proc/{current}") else []:
            try:
                with open(f"/proc/{current}/task/{task}/children") as f:
                    queue.extend(int(p) for p in f.read().split())
            except OSError:
                pass
    return found


def memory_kib(pid: int) -> tuple:
    rss = pss = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Rss:"):
                    rss = int(line.split()[1])
                elif line.startswith("Pss:"):
                    pss = int(line.split()[1])
    except OSError:
        pass
    return rss, pss


def process_name(pid: int) -> str:
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def one_run(app: str, profile: str) -> dict:
    env = dict(os.environ, TIDEWISP_AUTOMATION="true", XDG_DATA_HOME=f"{profile}/data",
               XDG_CACHE_HOME=f"{profile}/cache")
    driver = Driver(env)
    try:
        session = driver.new_session(app)["value"]["sessionId"]
        app_pid = driver.children()[0]
        load_event = execute(driver, session,
                             "const n = performance.getEntriesByType('navigation')[0];"
                             "return performance.timeOrigin + n.loadEventEnd;") / 1000.0
        started = process_start_wall_time(app_pid)
        time.sleep(2)  # let the page settle (pictures decoded, music started)
        per_process = {}
        for pid in descendants(app_pid):
            rss, pss = memory_kib(pid)
            name = process_name(pid)
            old = per_process.get(name, (0, 0))
            per_process[name] = (old[0] + rss, old[1] + pss)
        driver.request("DELETE", f"/session/{session}")
        return {"load_s": load_event - started, "memory": per_process}
    finally:
        driver.stop()


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    app = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    with tempfile.TemporaryDirectory(prefix="tidewisp-measure-") as profile:
        one_run(app, profile)  # warm-up: profile folders and caches exist afterwards
        results = [one_run(app, profile) for _ in range(runs)]
    loads = [r["load_s"] for r in results]
    print(f"start to load event over {runs} warm runs: median {statistics.median(loads):.3f} s, "
          f"min {min(loads):.3f} s, max {max(loads):.3f} s")
    totals_rss = [sum(v[0] for v in r["memory"].values()) for r in results]
    totals_pss = [sum(v[1] for v in r["memory"].values()) for r in results]
    print(f"memory after load, all app processes: RSS median {statistics.median(totals_rss) / 1024:.0f} MiB "
          f"(min {min(totals_rss) / 1024:.0f}, max {max(totals_rss) / 1024:.0f}); "
          f"PSS median {statistics.median(totals_pss) / 1024:.0f} MiB")
    names = sorted({n for r in results for n in r["memory"]})
    for name in names:
        rss = statistics.median(r["memory"].get(name, (0, 0))[0] for r in results)
        pss = statistics.median(r["memory"].get(name, (0, 0))[1] for r in results)
        print(f"  {name:<20} RSS {rss / 1024:6.0f} MiB  PSS {pss / 1024:6.0f} MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
