// The start's background: a CSS rule on the window, the web view's background colour until
// the first load has finished.
#include "first_frame.h"

#include <string>

namespace tidewisp {
namespace {

// Handles each load-changed event until the first load finishes; `data` is the colour
// showBackgroundUntilLoaded read from the view. Started, redirected and committed events pass by.
// A failed load counts as well, since WebKit reports it as finished too.
void restoreDefaultBackground(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) {
        return;
    }
    webkit_web_view_set_background_color(view, static_cast<const GdkRGBA*>(data));
    // The connection owns the colour, and disconnecting releases it, so the colour has to be used
    // before this.
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(restoreDefaultBackground),
                                         data);
}

} // namespace

void showBackgroundUntilLoaded(GtkWindow* window, WebKitWebView* view, RgbColor colour) {
    const std::string css = "window { background-color: rgb(" + std::to_string(colour.red) + "," +
                            std::to_string(colour.green) + "," + std::to_string(colour.blue) +
                            "); }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);

    // Read before the page's colour is set below; afterwards the view would only give that one
    // back.
    auto* default_background = g_new(GdkRGBA, 1);
    webkit_web_view_get_background_color(view, default_background);
    // GdkRGBA channels run from 0 to 1: a red of 51 becomes 0.2.
    const GdkRGBA page{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0};
    webkit_web_view_set_background_color(view, &page);
    g_signal_connect_data(
        view, "load-changed", G_CALLBACK(restoreDefaultBackground), default_background,
        [](gpointer owned, GClosure*) { g_free(owned); }, GConnectFlags{});
}

} // namespace tidewisp
