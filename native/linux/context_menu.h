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

// Mutes music that plays; music that is muted, or that the page held back (less motion asked
// for), it brings back: unmuted and started (the menu item and Ctrl+M). Music that was only
// held back leaves the remembered mute switch alone.
void toggleMute(WebKitWebView* view);

// `actions` must live as long as `view`.
void installContextMenu(WebKitWebView* view, const ContextMenuActions* actions);

} // namespace tidewisp
