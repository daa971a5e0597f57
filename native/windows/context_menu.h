// The web view's context menu made the app's own: editing items stay, navigation, reload,
// open, save, print and inspect items go, and "Mute music" / "Unmute music" and "Gemini API
// key…" are added. Runtimes without the context-menu event get no default menu at all.
#pragma once

#include "base/expected.h"
#include "com_object.h"
#include "webview2_api.h"

#include <functional>
#include <string>
#include <string_view>

namespace tidewisp {
enum class MenuItemRole;
}

namespace tidewisp::windows {

struct ContextMenuActions {
    // Opens the API key dialog; when empty the menu leaves the item out.
    std::function<void()> open_api_key_dialog;
};

// How WebView2 names its stock items, as the shared menu rule sees them.
MenuItemRole menuItemRoleOf(std::wstring_view name,
                            webview2::COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind);

// Mutes the music, or brings it back (the menu item and Ctrl+M), starting it where it was held
// back; false where the runtime has no mute.
bool toggleMute(webview2::ICoreWebView2& web_view);

// `actions` must outlive the web view.
Expected<void, std::string> installContextMenu(webview2::ICoreWebView2& web_view,
                                               webview2::ICoreWebView2Environment& environment,
                                               const ContextMenuActions* actions);

} // namespace tidewisp::windows
