#!/usr/bin/python3
"""Runs tidewisp.exe under Wine, whose built-in loader has to find the runtime: stand-in
runtimes sit in fake version folders that each case registers in the prefix's registry (HKLM
or HKCU, several channels, a too-old version, a folder without its DLL) or names through
WEBVIEW2_BROWSER_EXECUTABLE_FOLDER or a policy. Checks which runtime the exe started, how it
called it (with the automation switch's browser argument or without), that the browser
debugging variables reached it only under automation, that a relative registered folder was
skipped, and that start-up reached the web view.
Usage: wine_runtime.py EXE STANDIN_RUNTIME_DLL WORK_DIR"""
import json
import shutil
import subprocess
import sys
from pathlib import Path

from checks import check, summary
from wine_smoke import (BROWSER_ARGUMENTS, DLL_BELOW_FOLDER, FATAL_LINE_START, ORIGIN, WINESERVER, make_prefix,
                        plant_runtime, register, run_exe, wine_env, windows_path)

# Only TIDEWISP_AUTOMATION=true opens the port that Microsoft's WebView2 driver attaches to.
AUTOMATION_ARGUMENT = " --remote-debugging-port=9222"
# Left set by someone who debugged another WebView2 app: they would open the page to any local
# process, so the runtime must not see them unless automation is on.
DEBUGGING_VARIABLES = {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS": "--remote-debugging-port=9229",
                       "WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER": "tidewisp-debugger-pipe"}


def drop_prefix(prefix):
    """Ends the prefix's processes and deletes it (hundreds of MB); reports stay beside it."""
    subprocess.run([WINESERVER, "-k"], env=wine_env(prefix), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(prefix, ignore_errors=True)


def main():
    exe, standin, work = (Path(a).resolve() for a in sys.argv[1:4])
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    prefix = work / "prefix"
    make_prefix(prefix)

    app = work / "app"
    app.mkdir()
    shutil.copy(exe, app / "tidewisp.exe")
    installed = work / "EdgeWebView" / "Application"
    runtimes = {name: plant_runtime(standin, installed / version) for name, version in [
        ("machine-stable", "130.0.2849.80"), ("user-stable", "130.0.2849.81"), ("beta", "131.0.2903.5"),
        ("dev", "132.0.2917.0"), ("canary", "133.0.2930.0"), ("too-old", "86.0.615.99")]}
    runtimes["no-dll"] = plant_runtime(standin, installed / "134.0.1.0", with_dll=False)
    runtimes["fixed"] = plant_runtime(standin, work / "fixed-runtime")
    profile = "C:\\profiles\\tidewisp"

    # label, registrations, environment, the runtime expected (None: no runtime, exit 101), kind
    cases = [
        ("HKLM stable, automation", [("HKLM", "stable", runtimes["machine-stable"])],
         {"TIDEWISP_AUTOMATION": "true"}, "machine-stable", 0),
        ("HKCU only, user-data variable", [("HKCU", "stable", runtimes["user-stable"])],
         {"WEBVIEW2_USER_DATA_FOLDER": profile, "TIDEWISP_AUTOMATION": "TRUE"}, "user-stable", 0),
        ("HKLM before HKCU", [("HKCU", "stable", runtimes["user-stable"]),
                              ("HKLM", "stable", runtimes["machine-stable"])], {}, "machine-stable", 0),
        ("stable before the others", [("HKCU", "canary", runtimes["canary"]), ("HKLM", "beta", runtimes["beta"]),
                                      ("HKCU", "stable", runtimes["user-stable"])], {}, "user-stable", 0),
        ("preference 1 reverses", [("HKLM", "dev", runtimes["dev"]), ("HKLM", "beta", runtimes["beta"]),
                                   ("HKCU", "stable", runtimes["user-stable"])],
         {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE": "1"}, "dev", 0),
        ("too old or missing skipped", [("HKLM", "stable", runtimes["too-old"]), ("HKCU", "stable", runtimes["no-dll"]),
                                        ("HKCU", "canary", runtimes["canary"])], {}, "canary", 0),
        # Relative, it would name the machine-stable runtime from the current folder.
        ("relative registered folder skipped", [("HKLM", "stable", "EdgeWebView\\Application\\130.0.2849.80"),
                                                ("HKCU", "canary", runtimes["canary"])], {}, "canary", 0),
        ("fixed folder relative to the exe", [("HKLM", "stable", runtimes["machine-stable"])],
         {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": "..\\fixed-runtime"}, "fixed", 1),
        ("fixed folder by policy, over the variable", [("HKLM", "stable", runtimes["machine-stable"]),
                                                        ("policy", "BrowserExecutableFolder", runtimes["fixed"])],
         {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": windows_path(runtimes["beta"])}, "fixed", 1),
        ("fixed folder without a runtime", [("HKLM", "stable", runtimes["machine-stable"])],
         {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": windows_path(work / "nowhere")}, None, None),
        ("nothing registered", [("HKLM", "stable", runtimes["too-old"])], {}, None, None),
    ]
    try:
        for index, (label, entries, env, expected, kind) in enumerate(cases):
            register(prefix, work, entries)
            report_file = work / f"report-{index}.json"
            plan = work / f"case-{index}.plan"
            plan.write_text(f"report {windows_path(report_file)}\nfinish quit\n")
            code, stderr, seconds = run_exe(prefix, app / "tidewisp.exe", cwd=work,
                                            extra_env={**DEBUGGING_VARIABLES, **env,
                                                       "TIDEWISP_WEBVIEW2_STANDIN_PLAN": windows_path(plan)})
            if expected is None:
                lines = stderr.splitlines()
                check(code == 101 and len(lines) == 1 and lines[0].startswith(FATAL_LINE_START) and
                      "no WebView2 runtime" in lines[0], f"{label}: exit 101 with one fatal line ({code}, {lines})")
                check(not report_file.exists(), f"{label}: no runtime was started")
                continue
            check(code == 0, f"{label}: exit 0 (got {code}; stderr {stderr!r})")
            if not report_file.exists():
                check(False, f"{label}: a stand-in runtime was started and wrote its report")
                continue
            report = json.loads(report_file.read_text())
            calls = report["loaderCalls"]
            call = calls[0] if len(calls) == 1 else {}
            want_module = windows_path(runtimes[expected] / DLL_BELOW_FOLDER).lower()
            check(call.get("module", "").lower() == want_module,
                  f"{label}: started {expected} ({call.get('module')}, {len(calls)} calls)")
            check(call.get("alwaysTrue") == 1 and call.get("runtimeType") == kind and call.get("laterOptionsRefused"),
                  f"{label}: called as the loader calls it ({call})")
            environment = report["environment"] or {}
            check(environment.get("targetCompatibleBrowserVersion") == "86.0.616.0",
                  f"{label}: options carry the target version")
            automation = env.get("TIDEWISP_AUTOMATION") == "true"
            seen = {name: environment.get(field) for name, field in [
                ("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "additionalBrowserArgumentsVariable"),
                ("WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER", "scriptDebuggerPipeVariable")]}
            check(seen == (DEBUGGING_VARIABLES if automation else dict.fromkeys(DEBUGGING_VARIABLES)),
                  f"{label}: debugging variables reach the runtime only under automation ({seen})")
            arguments = BROWSER_ARGUMENTS + (AUTOMATION_ARGUMENT if automation else "")
            check(environment.get("additionalBrowserArguments") == arguments,
                  f"{label}: browser arguments {environment.get('additionalBrowserArguments')!r}")
            folder = environment.get("userDataFolder") or ""
            want_folder = env.get("WEBVIEW2_USER_DATA_FOLDER")
            check(folder == want_folder if want_folder else folder.lower().endswith("\\com.brookfold.tidewisp"),
                  f"{label}: user-data folder {folder}")
            check(report["navigations"] == [f"{ORIGIN}/"], f"{label}: reached the first navigation")
    finally:
        drop_prefix(prefix)
    return summary("wine runtime")


if __name__ == "__main__":
    sys.exit(main())
