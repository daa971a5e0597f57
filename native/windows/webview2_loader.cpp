// The WebView2 loader the shell uses: always the built-in one, never a WebView2Loader.dll.
#include "webview2_loader.h"

#include "diagnostics.h"
#include "webview2_runtime.h"

namespace tidewisp::windows {

Expected<WebView2Loader, std::string> loadWebView2Loader() {
    if (!webView2RuntimeFound()) {
        return Unexpected{std::string(kNoWebView2Runtime) +
                          ": none is installed or named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER "
                          "or policy"};
    }
    return WebView2Loader{createEnvironmentFromRuntime};
}

} // namespace tidewisp::windows
