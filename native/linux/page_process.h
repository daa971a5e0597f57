// When the web view's page process ends while the app runs (crash, memory limit), one line
// goes to standard error and the home page is loaded again, so the window is never left blank.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace tidewisp {

void reloadAfterPageProcessEnds(WebKitWebView* view, std::string home_url);

} // namespace tidewisp
