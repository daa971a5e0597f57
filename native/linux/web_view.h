// The one web context and web view of the application, with every WebKit setting the app
// relies on: profile folders, sandbox, the asset scheme, the navigation and new-window policy,
// autoplay, and the automation switch (the settings script is page_scripts.h's).
#pragma once

#include "base/semantic_version.h"
#include "protocol/asset_protocol.h"

#include <functional>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

namespace tidewisp {

struct WebContextOptions {
    std::string data_directory;  // website data (storage, cookies)
    std::string cache_directory; // caches
    bool automation_allowed = false;
    bool without_proxy = false; // the page's requests go straight to their host
};

struct WebViewOptions {
    std::string origin; // the only origin pages may navigate to
    bool controlled_by_automation = false;
    std::optional<std::string> user_agent;
};

WebKitWebContext* createWebContext(const AssetProtocol& protocol, const WebContextOptions& options);

WebKitWebView* createWebView(WebKitWebContext* context, const WebViewOptions& options);

// The page's message to be spoken: `window.webkit.messageHandlers.tidewispAnnounce
// .postMessage(text)` from a page of the view's origin hands `speak` the text made safe to speak
// (spokenNoticeText). Messages from elsewhere, or that are not text, are dropped.
void listenForAnnouncements(WebKitWebView* view, std::function<void(const std::string&)> speak);

// `window.webkit.messageHandlers.tidewispOfferApiKey.postMessage(...)` from a page of the view's
// origin (a prompt went out without a key) runs `offer`; from elsewhere it is dropped.
void listenForKeyOffers(WebKitWebView* view, std::function<void()> offer);

// Answers every automation session on the context with `view`, reporting name "tidewisp" and
// `version`. `view` must live as long as the context.
void serveAutomationWith(WebKitWebContext* context, WebKitWebView* view,
                         const SemanticVersion& version);

} // namespace tidewisp
