// The window's keyboard shortcuts: Ctrl+Q and Ctrl+W close it, Ctrl+Plus, Ctrl+Minus and Ctrl+0
// zoom the page, Ctrl+M mutes and unmutes the music, and the browser keys that would reload,
// navigate, print, find or inspect are turned off (the runtime's own switch where it has one,
// and the shared key rule in any case).
#pragma once

#include "base/expected.h"
#include "desktop/shortcut_plan.h"
#include "webview2_api.h"

#include <windows.h>

#include <string>

namespace tidewisp::windows {

// A virtual key with the modifier state at the time, as the shared key rule sees it.
KeyPress keyPressOf(UINT virtual_key, bool ctrl, bool shift, bool alt);

// `window` is closed (WM_CLOSE) for the close keys.
Expected<void, std::string> installShortcuts(webview2::ICoreWebView2Controller& controller,
                                             webview2::ICoreWebView2& web_view, HWND window);

} // namespace tidewisp::windows
