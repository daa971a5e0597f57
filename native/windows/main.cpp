// Entry point of the Windows program: DLLs from the system folder only, the command line
// forgotten, the invoke key from BCryptGenRandom, then the shared life cycle.
#include "app/run_application.h"
#include "bundle/embedded_bundle.h"
#include "diagnostics.h"
#include "shell.h"

#include <windows.h>

#include <bcrypt.h>
#include <delayimp.h>

#include <cstdio>

#include <fcntl.h>
#include <io.h>

namespace {

// DLLs that are not among Windows' known DLLs would otherwise be looked up in the exe's own
// folder first: a single-file exe run from a Downloads folder would take a planted one. Those
// the app needs (bcrypt, WinHTTP) are loaded at run time, after this, and from the system
// folder; the WebView2 loader by its full path (webview2_loader.h).
void loadDllsFromTheSystemFolderOnly() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// WinHTTP is delay-loaded (CMakeLists.txt): its first call lands here.
FARPROC WINAPI loadDelayedDll(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary || !info || !info->szDll)
        return nullptr;
    return reinterpret_cast<FARPROC>(
        LoadLibraryExA(info->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

// Where the arguments of a command line start: after the program name, quoted or not, as the
// C run time splits it.
template <class Char> std::size_t programNameLength(const Char* line) {
    std::size_t at = 0;
    if (line[0] == '"') {
        ++at;
        while (line[at] && line[at] != '"')
            ++at;
        return line[at] ? at + 1 : at;
    }
    while (line[at] && line[at] != ' ' && line[at] != '\t')
        ++at;
    return at;
}

// Returns the length kept.
template <class Char> std::size_t cutArguments(Char* line) {
    const std::size_t length = programNameLength(line);
    for (Char* at = line + length; *at; ++at)
        *at = 0;
    return length;
}

// Arguments are ignored, so the WebView2 runtime, which runs inside this process and may take
// browser switches from its command line (--edge-webview-switches), never sees them either:
// the process's copies of its command line end after the program name.
void forgetArguments() {
    if (char* ansi_line = GetCommandLineA())
        cutArguments(ansi_line);
    if (wchar_t* line = GetCommandLineW())
        cutArguments(line);
}

using GenerateRandomFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);

tidewisp::Expected<tidewisp::InvokeKey, std::string> drawInvokeKey() {
    const HMODULE bcrypt = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const auto generate = bcrypt ? reinterpret_cast<GenerateRandomFn>(reinterpret_cast<void*>(
                                       GetProcAddress(bcrypt, "BCryptGenRandom")))
                                 : nullptr;
    if (!generate)
        return tidewisp::Unexpected{std::string("bcrypt.dll is missing from the system folder")};
    tidewisp::InvokeKey key{};
    const NTSTATUS status = generate(nullptr, key.data(), static_cast<ULONG>(key.size()),
                                     BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0)
        return tidewisp::Unexpected{tidewisp::windows::failedTo("BCryptGenRandom failed", status)};
    return key;
}

} // namespace

// Declared by delayimp.h; the delay-load helper calls it before each load.
PfnDliHook __pfnDliNotifyHook2 = loadDelayedDll;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    loadDllsFromTheSystemFolderOnly();
    forgetArguments();
    // Lines end in a bare line feed, as on Linux; text mode would write CR LF.
    _setmode(_fileno(stderr), _O_BINARY);
    const tidewisp::ShellHooks hooks{drawInvokeKey, tidewisp::windows::runShell};
    return tidewisp::runApplication(hooks, tidewisp::embeddedAssetBundle(), stderr);
}
