// Picks the WebView2 loader: the built-in one (webview2_runtime.h), which finds the runtime as
// Microsoft's loader does. No WebView2Loader.dll is ever loaded, wherever one lies: one beside
// an exe run from a downloads folder would run inside the process that holds the API key.
#pragma once

#include "base/expected.h"
#include "webview2_api.h"

#include <string>

namespace tidewisp::windows {

struct WebView2Loader {
    webview2::CreateEnvironmentWithOptionsFn create_environment_with_options = nullptr;
};

// Fails with the no-runtime sentence when the search finds no runtime on disk.
Expected<WebView2Loader, std::string> loadWebView2Loader();

} // namespace tidewisp::windows
