// Run-time loading of the WebView2 loader and the runtime check.
#include "webview2_loader.h"

#include "webview2_runtime.h"
#include "wide_text.h"

#include "webview2_runtime_choice.h"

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

HMODULE loadFrom(std::wstring folder) {
    if (folder.empty())
        return nullptr;
    if (folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    const std::wstring path = folder + webview2::kLoaderDllName;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Beside the exe, then the system folder, then each absolute folder of PATH; never the
// current folder, where anyone may have put a DLL of that name.
HMODULE loadLoaderDll() {
    if (HMODULE module = loadFrom(exeFolder()))
        return module;
    wchar_t system_folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system_folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        if (HMODULE module = loadFrom(std::wstring(system_folder, length)))
            return module;
    }
    const DWORD path_length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (path_length == 0)
        return nullptr;
    std::wstring path(path_length, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), path_length));
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring folder = path.substr(start, end - start);
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        if (webview2_runtime::isAbsoluteWindowsPath(toUtf8(folder))) {
            if (HMODULE module = loadFrom(folder))
                return module;
        }
        start = end + 1;
    }
    return nullptr;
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
                "no WebView2Loader.dll is beside the executable or on the system path")};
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
