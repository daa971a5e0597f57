// The web view's mute switch and zoom, kept across starts in the view state file.
#pragma once

#include "webview2_api.h"

#include "desktop/view_state.h"

#include <filesystem>

namespace tidewisp::windows {

struct RememberedView {
    std::filesystem::path file; // empty when the view is not remembered
    ViewState saved;            // what the file holds, as far as this run knows
    bool applied = false;       // a start that failed earlier must not save the defaults
};

// Reads the file; with an empty path nothing is remembered.
RememberedView rememberedViewFrom(std::filesystem::path file);

// Puts the remembered state on the web view, before its first navigation so that a muted start
// plays no sound at all.
void applyRememberedView(RememberedView& view, webview2::ICoreWebView2Controller& controller,
                         webview2::ICoreWebView2& web_view);

// Saves the mute switch and zoom as they are now, when they differ from what was saved last.
// Called as the window goes and as the session ends.
void rememberView(RememberedView& view, webview2::ICoreWebView2Controller* controller,
                  webview2::ICoreWebView2* web_view);

} // namespace tidewisp::windows
