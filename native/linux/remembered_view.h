// The web view's mute switch and zoom, kept across starts in the view state file.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace tidewisp {

// Puts the remembered state on `view` (before its first load, so that a muted start plays no
// sound at all) and writes the file again whenever either changes.
void rememberViewState(WebKitWebView* view, const std::string& file);

} // namespace tidewisp
