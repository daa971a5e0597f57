// Type-ahead: keys pressed before the first page has loaded are held by the shell and handed to
// the view once it has, as a page that is still loading drops the keys it is sent.
#pragma once

#include <webkit2/webkit2.h>

namespace tidewisp {

void holdEarlyTyping(WebKitWebView* view);

} // namespace tidewisp
