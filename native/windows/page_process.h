// When the web view's page process ends or hangs while the app runs, one line goes to
// standard error and the home page is loaded again, so the window is never left blank. When
// the browser process itself ends, the web view is gone: the shell is told, and ends.
#pragma once

#include "base/expected.h"
#include "webview2_api.h"

#include "desktop/web_process_recovery.h"

#include <functional>
#include <string>

namespace tidewisp::windows {

// Owned by the shell; lives at least as long as `window`.
struct PageProcessWatch {
    HWND window = nullptr; // the reload's timer runs on it and goes with it
    webview2::ICoreWebView2* web_view = nullptr;
    std::wstring home_url;
    WebProcessRecovery recovery;
    std::function<void(std::string line)> browser_process_ended;
};

Expected<void, std::string> watchPageProcess(PageProcessWatch& watch);

} // namespace tidewisp::windows
