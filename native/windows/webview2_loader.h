// Finds WebView2Loader.dll at run time (beside the exe, then in the system folder; never in
// the current folder or on PATH) and checks that a WebView2 runtime is installed; without the
// DLL, the built-in loader (webview2_runtime.h) takes its place.
#pragma once

#include "base/expected.h"
#include "webview2_api.h"

#include <string>

namespace tidewisp::windows {

struct WebView2Loader {
    HMODULE module = nullptr; // none for the built-in loader
    webview2::CreateEnvironmentWithOptionsFn create_environment_with_options = nullptr;
    webview2::GetAvailableBrowserVersionStringFn available_browser_version = nullptr; // may lack
};

// The diagnostic says which: no loader DLL, a DLL without the entry point, or no runtime.
Expected<WebView2Loader, std::string> loadWebView2Loader();

} // namespace tidewisp::windows
