// When the web view's page process ends or hangs while the app runs, one line goes to
// standard error and the home page is loaded again, so the window is never left blank. When
// the browser process itself ends, the web view is gone: the line is written and the app ends
// with exit code 1.
#pragma once

#include "expected.h"
#include "webview2_api.h"

#include <string>

namespace tidewisp::windows {

Expected<void, std::string> reloadAfterPageProcessEnds(webview2::ICoreWebView2& web_view,
                                                       std::string home_url);

} // namespace tidewisp::windows
