// Follows the view's own properties, so every way of muting or zooming is remembered alike.
#include "remembered_view.h"

#include "desktop/view_state.h"
#include "trace.h"

#include <cstdio>

namespace tidewisp {
namespace {

struct Remembered {
    std::string file;
    bool reported = false; // one line about a failed save is enough
};

void save(GObject* object, GParamSpec*, gpointer data) {
    auto& remembered = *static_cast<Remembered*>(data);
    auto* view = WEBKIT_WEB_VIEW(object);
    const ViewState state{webkit_web_view_get_is_muted(view) != FALSE,
                          webkit_web_view_get_zoom_level(view)};
    if (auto saved = saveViewState(remembered.file, state); !saved && !remembered.reported) {
        std::fprintf(stderr, "%s\n", saved.error().c_str());
        remembered.reported = true;
    }
}

} // namespace

void rememberViewState(WebKitWebView* view, const std::string& file) {
    const ViewState state = loadViewState(file);
    webkit_web_view_set_is_muted(view, state.muted);
    webkit_web_view_set_zoom_level(view, state.zoom);
    // Every later change shows in the file; what was restored only here.
    trace("view-restored", [&] {
        return std::string("muted ") + (state.muted ? "yes" : "no") + ", zoom " +
               std::to_string(state.zoom);
    });

    auto* remembered = new Remembered{file};
    g_object_set_data_full(G_OBJECT(view), "tidewisp-remembered-view", remembered,
                           [](gpointer owned) { delete static_cast<Remembered*>(owned); });
    g_signal_connect(view, "notify::is-muted", G_CALLBACK(save), remembered);
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(save), remembered);
}

} // namespace tidewisp
