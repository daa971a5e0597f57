// Run-time loading of the WebView2 loader and the runtime check.
#include "webview2_loader.h"

#include "webview2_runtime.h"

#include <objbase.h>

#include <cstdio>

namespace tidewisp::windows {

std::string hresultText(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

std::string failedTo(const char* what, HRESULT result) {
    return std::string(what) + " (" + hresultText(result) + ")";
}

std::wstring exeFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring{} : path.substr(0, separator);
}

std::string environmentFailureText(HRESULT result) {
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return "no WebView2 runtime was found (install the Microsoft Edge WebView2 Runtime)";
    }
    return "the WebView2 environment could not be created (" + hresultText(result) + ")";
}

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
            return Unexpected{std::string(
                "no WebView2 runtime was found (install the Microsoft Edge WebView2 Runtime): "
                "none is installed or named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER or policy, and "
                "no WebView2Loader.dll is beside the executable or in the system folder")};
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
            return Unexpected{
                std::string("no WebView2 runtime was found (install the Microsoft Edge "
                            "WebView2 Runtime)")};
        }
    }
    return loader;
}

} // namespace tidewisp::windows
