// When the web view's page process ends while the app runs (crash, memory limit), one line
// goes to standard error and the home page is loaded again, so the window is never left blank.
// When the view goes, its page process is ended first.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace tidewisp {

void reloadAfterPageProcessEnds(WebKitWebView* view, std::string home_url);

// Left to end with this process, the page process could outlive the session-bus proxy this
// process runs for it and report its media state to a closed connection: a warning on
// standard error at a close. Ended with the view, it reports nothing more.
void endPageProcessWithView(WebKitWebView* view);

} // namespace tidewisp
