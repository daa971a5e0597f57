// The web view's context menu made the app's own: editing items stay, navigation, reload,
// open, save and inspect items go, and "Mute music" / "Unmute music" and "Gemini API key…"
// are added.
#pragma once

#include <functional>

#include <webkit2/webkit2.h>

namespace tidewisp {

struct ContextMenuActions {
    // Opens the API key dialog; when empty the menu leaves the item out.
    std::function<void()> open_api_key_dialog;
};

// Mutes the view's sound, or gives it back (the menu item and Ctrl+M).
void toggleMute(WebKitWebView* view);

// `actions` must live as long as `view`.
void installContextMenu(WebKitWebView* view, const ContextMenuActions* actions);

} // namespace tidewisp
