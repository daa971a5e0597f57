// When the web view's page process ends while the app runs (crash, memory limit), one line
// goes to standard error and the home page is loaded again, so the window is never left blank.
// When the view goes, its page process is ended first.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace tidewisp {

void reloadAfterPageProcessEnds(WebKitWebView* view, std::string home_url);

// Workaround for WebKitGTK 2.50 (up to 2.50.6): left to end with this process, the page process
// could outlive the session-bus proxy this process runs for it and report its media state to a
// closed connection: a warning on standard error at a close. Ended with the view, it reports
// nothing more. It can go once a release ends its page process quietly on its own: the desktop
// test "quiet standard error in a desktop session" then passes without it.
void endPageProcessWithView(WebKitWebView* view);

} // namespace tidewisp
