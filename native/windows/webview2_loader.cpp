// Run-time loading of the WebView2 loader and the runtime check.
#include "webview2_loader.h"

#include "wide_text.h"

#include <objbase.h>

#include <cstdio>

namespace tidewisp::windows {

std::string hresultText(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

std::wstring exeFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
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

Expected<WebView2Loader, std::string> loadWebView2Loader() {
    HMODULE module = nullptr;
    const std::wstring folder = exeFolder();
    if (!folder.empty()) {
        const std::wstring beside_exe = folder + L"\\" + webview2::kLoaderDllName;
        module = LoadLibraryExW(beside_exe.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (!module) {
        // The current folder is no place to take a DLL from.
        SetDllDirectoryW(L"");
        module = LoadLibraryW(webview2::kLoaderDllName);
    }
    if (!module) {
        return Unexpected{std::string("WebView2Loader.dll was not found beside the executable or on "
                                      "the system path, so the WebView2 runtime cannot be loaded")};
    }

    WebView2Loader loader;
    loader.module = module;
    loader.create_environment_with_options = reinterpret_cast<webview2::CreateEnvironmentWithOptionsFn>(
        reinterpret_cast<void*>(GetProcAddress(module, webview2::kCreateEnvironmentWithOptionsName)));
    loader.available_browser_version = reinterpret_cast<webview2::GetAvailableBrowserVersionStringFn>(
        reinterpret_cast<void*>(GetProcAddress(module, webview2::kGetAvailableBrowserVersionStringName)));
    if (!loader.create_environment_with_options) {
        return Unexpected{std::string("WebView2Loader.dll lacks ") +
                          webview2::kCreateEnvironmentWithOptionsName};
    }

    if (loader.available_browser_version) {
        wchar_t* version = nullptr;
        const HRESULT result = loader.available_browser_version(nullptr, &version);
        const bool found = SUCCEEDED(result) && version && *version;
        if (version) CoTaskMemFree(version);
        if (!found) {
            return Unexpected{std::string("no WebView2 runtime was found (install the Microsoft Edge "
                                          "WebView2 Runtime)")};
        }
    }
    return loader;
}

} // namespace tidewisp::windows
