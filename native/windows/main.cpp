// Entry point of the Windows program: the shared life cycle with the Windows shell's hooks.
// Command-line arguments are not read.
#include "embedded_bundle.h"
#include "run_application.h"
#include "windows_shell.h"

#include <windows.h>

#include <cstdio>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const tidewisp::ShellHooks hooks{tidewisp::windows::drawInvokeKey, tidewisp::windows::runWindowsShell};
    return tidewisp::runApplication(hooks, tidewisp::embeddedAssetBundle(), stderr);
}
