// Zoom through the controller's zoom factor, mute through ICoreWebView2_8 where the runtime has
// it; the file is view_state.h's.
#include "remembered_view.h"

#include "com_object.h"

#include <cstdio>
#include <system_error>

namespace tidewisp::windows {

using namespace webview2;

RememberedView rememberedViewFrom(std::filesystem::path file) {
    RememberedView view;
    if (!file.empty()) {
        view.saved = loadViewState(file);
        view.file = std::move(file);
    }
    return view;
}

void applyRememberedView(RememberedView& view, ICoreWebView2Controller& controller,
                         ICoreWebView2& web_view) {
    if (view.file.empty())
        return;
    if (view.saved.zoom != kDefaultZoom)
        controller.put_ZoomFactor(view.saved.zoom);
    if (view.saved.muted) {
        if (auto web_view_8 = queryAs<ICoreWebView2_8>(&web_view))
            web_view_8->put_IsMuted(TRUE);
    }
    view.applied = true;
}

void rememberView(RememberedView& view, ICoreWebView2Controller* controller,
                  ICoreWebView2* web_view) {
    if (!view.applied || !controller)
        return;
    ViewState now = view.saved;
    controller->get_ZoomFactor(&now.zoom);
    BOOL muted = FALSE;
    if (auto web_view_8 = queryAs<ICoreWebView2_8>(web_view);
        web_view_8 && SUCCEEDED(web_view_8->get_IsMuted(&muted)))
        now.muted = muted != FALSE;
    if (now == view.saved)
        return;
    // The runtime makes the profile folder, but may not have yet.
    std::error_code ignored;
    std::filesystem::create_directories(view.file.parent_path(), ignored);
    if (auto saved = saveViewState(view.file, now); !saved)
        std::fprintf(stderr, "%s\n", saved.error().c_str());
    else
        view.saved = now;
}

} // namespace tidewisp::windows
