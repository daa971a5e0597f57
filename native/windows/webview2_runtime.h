// The built-in WebView2 loader, the only one the shell uses: it finds the
// runtime as Microsoft's loader does (the environment, then Edge updater's registrations) and
// calls the runtime's own entry point.
#pragma once

#include "webview2_api.h"

namespace tidewisp::windows {

// True when the search finds a runtime DLL on disk; lets start-up fail early with a clear
// line instead of inside the message loop.
bool webView2RuntimeFound();

// Same contract as the loader's CreateCoreWebView2EnvironmentWithOptions. Returns
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when no runtime is found.
HRESULT STDAPICALLTYPE createEnvironmentFromRuntime(
    PCWSTR browser_folder, PCWSTR user_data_folder,
    webview2::ICoreWebView2EnvironmentOptions* options,
    webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

} // namespace tidewisp::windows
