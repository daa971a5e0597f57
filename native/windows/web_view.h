// The web view's environment and the web view itself, with every WebView2 setting the app
// relies on: profile folder, browser arguments and language, the asset scheme, and the
// navigation and new-window policy (the settings script is page_scripts.h's).
#pragma once

#include "base/expected.h"
#include "com_object.h"
#include "protocol/asset_protocol.h"
#include "webview2_api.h"
#include "webview2_loader.h"

#include <functional>
#include <string>

namespace tidewisp::windows {

struct WebViewEnvironmentOptions {
    std::wstring data_folder;      // the profile
    std::string browser_arguments; // additional browser arguments
};

struct WebViewOptions {
    std::string origin;                  // the only origin pages may navigate to
    std::string web_resource_filter;     // the application scheme's requests
    bool plain_http_origin = false;      // the scheme is served under http://, not https://
    std::function<void()> offer_api_key; // a page of the origin sent a prompt without a key
};

// The sentence for a failed environment creation; names the missing runtime when that is why.
std::string environmentFailureText(HRESULT result);

// Asks the loader for the environment, with the user's UI language; `completed` runs from the
// message loop. The error is the loader's refusal to start.
Expected<void, std::string> createWebViewEnvironment(
    const WebView2Loader& loader, const WebViewEnvironmentOptions& options,
    const ComRef<webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>& completed);

// Hands requests for the application scheme to `protocol` (which must outlive the web view),
// keeps pages and frames on the origin, hears the page's key offer (webview_navigation.h) and
// refuses new windows.
Expected<void, std::string>
setUpWebView(webview2::ICoreWebView2& web_view,
             const ComRef<webview2::ICoreWebView2Environment>& environment,
             const AssetProtocol& protocol, const WebViewOptions& options);

} // namespace tidewisp::windows
