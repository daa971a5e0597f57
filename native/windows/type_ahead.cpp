// The first NavigationCompleted, whatever its outcome, ends the holding, as WebKitGTK's first
// finished load does on Linux: a failed load has no field, and the runtime's page then gets the
// keys itself.
#include "type_ahead.h"

#include "diagnostics.h"

namespace tidewisp::windows {

using namespace webview2;

bool holdTypedCharacter(TypeAheadShell& typing, wchar_t unit) {
    return holdTypedUnit(typing.keys, static_cast<char16_t>(unit));
}

bool pageTakesKeys(const TypeAheadShell& typing) {
    return typing.keys.page_ready;
}

Expected<void, std::string> releaseTypingOnFirstLoad(TypeAheadShell& typing,
                                                     ICoreWebView2& web_view) {
    TypeAheadShell* owner = &typing;
    auto on_loaded = makeHandler<ICoreWebView2NavigationCompletedEventHandler>(
        [owner](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* event) -> HRESULT {
            if (pageTakesKeys(*owner))
                return S_OK;
            const auto script = releaseTypeAhead(owner->keys);
            BOOL success = FALSE;
            const bool loaded = event && SUCCEEDED(event->get_IsSuccess(&success)) && success;
            if (script && loaded && owner->page)
                runInPage(*owner->page, *script);
            // A loaded page gets the focus from the key's flow (or its dialog opens); a failed
            // load gets it here, unless the user has moved elsewhere meanwhile.
            if (!loaded && owner->controller && GetFocus() == owner->window)
                owner->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            return S_OK;
        });
    EventRegistrationToken token{};
    const HRESULT result = web_view.add_NavigationCompleted(on_loaded.get(), &token);
    if (FAILED(result))
        return Unexpected{failedTo("early typing could not be followed", result)};
    return {};
}

} // namespace tidewisp::windows
