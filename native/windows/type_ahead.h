// Type-ahead: characters typed into the window before the first page has loaded are held by the
// shell and typed into the chat field, in order, once it has. Until then the keyboard focus stays
// in the window itself, where the characters arrive; a web view given the focus earlier would
// hand them to a page that is not there yet.
#pragma once

#include "app/type_ahead.h"
#include "base/expected.h"
#include "com_object.h"
#include "page_scripts.h"
#include "webview2_api.h"

#include <windows.h>

#include <string>

namespace tidewisp::windows {

struct TypeAheadShell {
    TypeAhead keys;
    HWND window = nullptr;
    ComRef<webview2::ICoreWebView2Controller> controller;
    PageScripts* page = nullptr; // where the held keys are typed
};

// WM_CHAR's unit: true when it was held (the window is done with it).
bool holdTypedCharacter(TypeAheadShell& typing, wchar_t unit);

// Whether the web view may have the keyboard focus: only once the first page has loaded.
bool pageTakesKeys(const TypeAheadShell& typing);

// Types the held keys into the page when the first load ends; `typing` must stay where it is
// while the web view lives.
Expected<void, std::string> releaseTypingOnFirstLoad(TypeAheadShell& typing,
                                                     webview2::ICoreWebView2& web_view);

} // namespace tidewisp::windows
