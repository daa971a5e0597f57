#!/usr/bin/python3
"""Runs tidewisp-setup.exe under Wine the way a user without administrator rights would, all
silent: installs with no WebView2 runtime registered (it must install anyway), installs again
over it (an update) once a stand-in runtime is registered, starts the installed exe to that
runtime, updates it while it runs (it is closed and replaced), fails when a program that does not
close holds the exe, then uninstalls while the app runs and checks that only the profile folder
is left.
Usage: wine_installer.py SETUP_EXE APP_EXE STANDIN_RUNTIME_DLL WORK_DIR VERSION"""
import json
import shutil
import subprocess
import sys
import time
from pathlib import Path

from checks import check, summary
from wine_runtime import DLL_BELOW_FOLDER, drop_prefix, plant_runtime, register
from wine_smoke import ORIGIN, WINE, make_prefix, run_exe, start_exe, wait_for_file, wine_env, windows_path

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tidewisp"


def run_uninstaller(prefix, work, folder, install_dir):
    """Runs the uninstaller as it runs itself: from a copy outside the install folder with
    `_?=` naming that folder, so it can remove the original and this call waits for the end."""
    copy = work / "uninstaller" / "uninstall.exe"
    copy.parent.mkdir(exist_ok=True)
    shutil.copy(folder / "uninstall.exe", copy)
    code, stderr, _ = run_exe(prefix, copy, ["/S", "_?=" + install_dir])
    return code, stderr


def uninstall_entry(prefix):
    """The values of the Uninstall key, or None when it is absent."""
    result = subprocess.run([WINE, "reg", "query", UNINSTALL_KEY], env=wine_env(prefix), capture_output=True,
                            text=True, timeout=120)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2] if len(parts) == 3 else ""
    return values


def start_app(prefix, exe, work, name):
    """Starts the installed exe and waits until its window is up; it then idles for a minute."""
    up = work / f"{name}-up"
    up.unlink(missing_ok=True)
    plan = work / f"{name}.plan"
    plan.write_text(f"signal {up}\nwaitfor {work / 'never'}\nfinish quit\n")
    process, stderr = start_exe(prefix, exe, {"TIDEWISP_WEBVIEW2_STANDIN_PLAN": windows_path(plan)})
    check(wait_for_file(up, 60), f"{name}: the app is up")
    return process, stderr


def running(prefix, name):
    """Whether a process of that image name runs in the prefix."""
    result = subprocess.run([WINE, "tasklist"], env=wine_env(prefix), capture_output=True, text=True, timeout=120)
    return name.lower() in result.stdout.lower()


def main():
    setup, app_exe, standin, work = (Path(a).resolve() for a in sys.argv[1:5])
    version = sys.argv[5]
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    prefix = work / "prefix"
    make_prefix(prefix)
    users = prefix / "drive_c" / "users"

    try:
        # 1. No runtime anywhere: the installer still installs.
        code, stderr, _ = run_exe(prefix, setup, ["/S"])
        check(code == 0, f"install without a runtime: exit 0 (got {code}; {stderr!r})")
        installed = sorted(users.glob("*/AppData/Local/Programs/Tidewisp"))
        check(len(installed) == 1, f"installed under %LOCALAPPDATA%\\Programs\\Tidewisp ({installed})")
        if not installed:
            return summary("wine installer")
        folder = installed[0]
        local_app_data = folder.parent.parent
        roaming = local_app_data.parent / "Roaming"
        shortcut = roaming / "Microsoft/Windows/Start Menu/Programs/Tidewisp.lnk"
        install_dir = f"C:\\users\\{local_app_data.parent.parent.name}\\AppData\\Local\\Programs\\Tidewisp"

        # 2. An update: the same installer again, now with a runtime registered for this user.
        runtime = plant_runtime(standin, work / "EdgeWebView" / "Application" / "130.0.2849.80")
        register(prefix, work, [("HKCU", "stable", runtime)])
        code, stderr, _ = run_exe(prefix, setup, ["/S"])
        check(code == 0, f"install over the installed app: exit 0 (got {code}; {stderr!r})")

        check(sorted(p.name for p in folder.iterdir()) == ["tidewisp.exe", "uninstall.exe"],
              f"files in place ({sorted(p.name for p in folder.iterdir())})")
        check((folder / "tidewisp.exe").read_bytes() == app_exe.read_bytes(), "the installed exe is the built one")
        check(shortcut.is_file(), f"Start-menu shortcut ({shortcut})")
        entry = uninstall_entry(prefix) or {}
        expected = {
            "DisplayName": "Tidewisp",
            "DisplayVersion": version,
            "Publisher": "Brookfold",
            "DisplayIcon": install_dir + "\\tidewisp.exe,0",
            "InstallLocation": install_dir,
            "UninstallString": f'"{install_dir}\\uninstall.exe"',
            "QuietUninstallString": f'"{install_dir}\\uninstall.exe" /S',
        }
        for name, value in expected.items():
            check(entry.get(name, "").lower() == value.lower(), f"Uninstall key {name}: {entry.get(name)!r}")

        # 3. The installed exe (no WebView2Loader.dll beside it) starts the registered runtime.
        report_file = work / "report.json"
        plan = work / "installed.plan"
        plan.write_text(f"report {windows_path(report_file)}\nfinish quit\n")
        code, stderr, _ = run_exe(prefix, folder / "tidewisp.exe",
                                  extra_env={"TIDEWISP_WEBVIEW2_STANDIN_PLAN": windows_path(plan)})
        check(code == 0, f"installed exe: exit 0 (got {code}; {stderr!r})")
        report = json.loads(report_file.read_text()) if report_file.exists() else {}
        modules = [c.get("module", "").lower() for c in report.get("loaderCalls", [])]
        check(modules == [windows_path(runtime / DLL_BELOW_FOLDER).lower()],
              f"installed exe: started the registered runtime ({modules})")
        check(report.get("navigations") == [f"{ORIGIN}/"], "installed exe: reached the first navigation")

        # 4. An update while the app runs: the app is closed (it ends as from its close box) and
        # its exe really replaced. The installed exe is made to differ first.
        exe = folder / "tidewisp.exe"
        exe.write_bytes(app_exe.read_bytes() + b"older")
        app, _ = start_app(prefix, exe, work, "update")
        code, stderr, _ = run_exe(prefix, setup, ["/S"])
        check(code == 0, f"update while running: exit 0 (got {code}; {stderr!r})")
        check(exe.read_bytes() == app_exe.read_bytes(), "update while running: the exe is replaced")
        try:
            app_code = app.wait(30)
        except subprocess.TimeoutExpired:
            app_code = None
        check(app_code == 0, f"update while running: the app closed, exit 0 (got {app_code})")

        # 5. A program that does not close holds the exe: the installer fails, and says so.
        stranger = next((prefix / "drive_c" / "windows" / "system32").glob("notepad.exe"))
        exe.write_bytes(stranger.read_bytes())
        holder = subprocess.Popen([WINE, str(exe)], env=wine_env(prefix), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        for _ in range(100):
            if running(prefix, "tidewisp.exe"):
                break
            time.sleep(0.5)
        code, stderr, _ = run_exe(prefix, setup, ["/S"])
        check(code not in (0, None), f"update, exe held by a program that stays: a failing exit (got {code})")
        check(exe.read_bytes() == stranger.read_bytes(), "update, exe held: the file is left as it was")
        holder.kill()
        holder.wait(30)
        code, stderr, _ = run_exe(prefix, setup, ["/S"])
        check(code == 0 and exe.read_bytes() == app_exe.read_bytes(), f"installed again once it is gone ({code})")

        # 6. Uninstall while the app runs: it is closed, and everything the installer put in
        # place goes; the profile stays.
        profile = local_app_data / "com.brookfold.tidewisp"
        (profile / "EBWebView").mkdir(parents=True, exist_ok=True)
        (profile / "EBWebView" / "Local State").write_text("{}")
        app, _ = start_app(prefix, exe, work, "uninstall")
        code, stderr = run_uninstaller(prefix, work, folder, install_dir)
        check(code == 0, f"uninstall: exit 0 (got {code}; {stderr!r})")
        try:
            app_code = app.wait(30)
        except subprocess.TimeoutExpired:
            app_code = None
        check(app_code == 0, f"uninstall: the app closed, exit 0 (got {app_code})")
        check(not folder.exists(), f"uninstall: install folder removed ({list(folder.glob('*')) if folder.exists() else ''})")
        check(not shortcut.exists(), "uninstall: shortcut removed")
        check(uninstall_entry(prefix) is None, "uninstall: Uninstall key removed")
        check((profile / "EBWebView" / "Local State").is_file(), "uninstall: the profile folder is left alone")
        check((local_app_data / "Programs").is_dir(), "uninstall: %LOCALAPPDATA%\\Programs itself stays")
    finally:
        drop_prefix(prefix)
    return summary("wine installer")


if __name__ == "__main__":
    sys.exit(main())
