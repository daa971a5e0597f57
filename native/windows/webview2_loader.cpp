// Run-time loading of the WebView2 loader and the runtime check.
#include "webview2_loader.h"

#include "diagnostics.h"
#include "exe_path.h"
#include "webview2_runtime.h"

#include <objbase.h>

namespace tidewisp::windows {
namespace {

// Beside the exe, else in the system folder; never the current folder nor a folder of PATH,
// where whoever can write one folder could put a DLL of that name and so read the key. Its
// own dependencies come from its folder and the system folder alone.
HMODULE loadLoaderDll() {
    if (const std::wstring folder = exeFolder(); !folder.empty()) {
        const std::wstring path = folder + L'\\' + webview2::kLoaderDllName;
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            if (HMODULE module =
                    LoadLibraryExW(path.c_str(), nullptr,
                                   LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32))
                return module;
        }
    }
    return LoadLibraryExW(webview2::kLoaderDllName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace

Expected<WebView2Loader, std::string> loadWebView2Loader() {
    HMODULE module = loadLoaderDll();
    WebView2Loader loader;
    if (!module) {
        // Without Microsoft's loader the shell finds and starts the runtime itself.
        if (!webView2RuntimeFound()) {
            return Unexpected{std::string(kNoWebView2Runtime) +
                              ": none is installed or named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER "
                              "or policy, and no WebView2Loader.dll is beside the executable or "
                              "in the system folder"};
        }
        loader.create_environment_with_options = createEnvironmentFromRuntime;
        return loader;
    }

    loader.module = module;
    loader.create_environment_with_options =
        reinterpret_cast<webview2::CreateEnvironmentWithOptionsFn>(reinterpret_cast<void*>(
            GetProcAddress(module, webview2::kCreateEnvironmentWithOptionsName)));
    loader.available_browser_version =
        reinterpret_cast<webview2::GetAvailableBrowserVersionStringFn>(reinterpret_cast<void*>(
            GetProcAddress(module, webview2::kGetAvailableBrowserVersionStringName)));
    if (!loader.create_environment_with_options) {
        return Unexpected{std::string("WebView2Loader.dll lacks ") +
                          webview2::kCreateEnvironmentWithOptionsName};
    }

    if (loader.available_browser_version) {
        wchar_t* version = nullptr;
        const HRESULT result = loader.available_browser_version(nullptr, &version);
        const bool found = SUCCEEDED(result) && version && *version;
        if (version)
            CoTaskMemFree(version);
        if (!found) {
            return Unexpected{std::string(kNoWebView2Runtime)};
        }
    }
    return loader;
}

} // namespace tidewisp::windows
