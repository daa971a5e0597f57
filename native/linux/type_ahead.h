// Type-ahead: text typed before the first page has loaded is held by the shell and inserted into
// the focused field once it has, as a page that is still loading drops the keys it is sent.
#pragma once

#include <webkit2/webkit2.h>

namespace tidewisp {

void holdEarlyTyping(WebKitWebView* view);

} // namespace tidewisp
