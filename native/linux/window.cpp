// The window from the plan's window settings. Icons: the compiled-in ICO, decoded by the core
// (bitmaps) and GdkPixbuf (PNG pictures), so task bars and window switchers draw it sharp before
// anything is installed. Until the first load has finished, the page's background shows in both
// the GTK window (a CSS rule) and the web view, instead of the toolkit's grey and the web's white.
#include "window.h"

#include "desktop/ico_images.h"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" {
extern const std::uint8_t tidewisp_window_icon_ico[];
extern const std::uint8_t tidewisp_window_icon_ico_end[];
}

namespace tidewisp {
namespace {

GdkPixbuf* pixbufOf(const RgbaImage& image) {
    GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.pixel_width),
        static_cast<int>(image.pixel_height), static_cast<int>(image.pixel_width * 4));
    g_bytes_unref(bytes);
    return pixbuf;
}

GdkPixbuf* pixbufOf(const IcoPicture& picture) {
    if (!picture.png.empty()) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (loader == nullptr) {
            return nullptr;
        }
        GdkPixbuf* pixbuf = nullptr;
        if (gdk_pixbuf_loader_write(loader, picture.png.data(), picture.png.size(), nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
            if (pixbuf) {
                g_object_ref(pixbuf);
            }
        }
        g_object_unref(loader);
        return pixbuf;
    }
    return pixbufOf(picture.rgba);
}

// The window's and the default icon list from the ICO, or `fallback` alone if it cannot be read.
void setWindowIcons(GtkWindow* window, const RgbaImage& fallback) {
    const std::span<const std::uint8_t> file(
        tidewisp_window_icon_ico,
        static_cast<std::size_t>(tidewisp_window_icon_ico_end - tidewisp_window_icon_ico));
    GList* list = nullptr;
    if (auto pictures = icoPictures(file)) {
        for (const IcoPicture& picture : *pictures) {
            if (GdkPixbuf* pixbuf = pixbufOf(picture)) {
                list = g_list_append(list, pixbuf);
            }
        }
    }
    if (list == nullptr) {
        list = g_list_append(list, pixbufOf(fallback));
    }
    gtk_window_set_icon_list(window, list);
    gtk_window_set_default_icon_list(list);
    g_list_free_full(list, g_object_unref);
}

void restoreDefaultBackground(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) {
        return;
    }
    webkit_web_view_set_background_color(view, static_cast<const GdkRGBA*>(data));
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(restoreDefaultBackground),
                                         data);
}

// The web view gets its default background back once the first page has loaded, so that pages
// without a background of their own (the about page) keep the web's white.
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

    auto* default_background = g_new(GdkRGBA, 1);
    webkit_web_view_get_background_color(view, default_background);
    const GdkRGBA page{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0};
    webkit_web_view_set_background_color(view, &page);
    g_signal_connect_data(
        view, "load-changed", G_CALLBACK(restoreDefaultBackground), default_background,
        [](gpointer owned, GClosure*) { g_free(owned); }, GConnectFlags{});
}

int logicalPixels(double size) {
    return static_cast<int>(std::lround(size));
}

void applyWindowSpec(GtkWindow* window, const WindowSpec& spec, const RgbaImage& icon) {
    gtk_window_set_title(window, spec.caption.c_str());
    gtk_window_set_default_size(window, logicalPixels(spec.inner_width),
                                logicalPixels(spec.inner_height));
    gtk_window_set_resizable(window, spec.can_resize);
    gtk_window_set_decorated(window, spec.framed);
    gtk_window_set_deletable(window, spec.can_close);
    gtk_window_set_keep_above(window, spec.stay_on_top);
    gtk_window_set_skip_taskbar_hint(window, spec.hide_from_taskbar);
    gtk_window_set_skip_pager_hint(window, spec.hide_from_taskbar);
    gtk_window_set_focus_on_map(window, spec.take_focus);
    gtk_window_set_position(window, spec.center_on_screen ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);

    GdkGeometry geometry{};
    int hints = 0;
    if (spec.min_inner_width && spec.min_inner_height) {
        geometry.min_width = logicalPixels(*spec.min_inner_width);
        geometry.min_height = logicalPixels(*spec.min_inner_height);
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (spec.max_inner_width && spec.max_inner_height) {
        geometry.max_width = logicalPixels(*spec.max_inner_width);
        geometry.max_height = logicalPixels(*spec.max_inner_height);
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints != 0) {
        gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                      static_cast<GdkWindowHints>(hints));
    }
    if (spec.pos_x && spec.pos_y) {
        gtk_window_move(window, logicalPixels(*spec.pos_x), logicalPixels(*spec.pos_y));
    }
    if (spec.color_mode) {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     *spec.color_mode == ColorMode::Dark, nullptr);
    }

    setWindowIcons(window, icon);

    if (spec.start_maximized) {
        gtk_window_maximize(window);
    }
    if (spec.start_fullscreen) {
        gtk_window_fullscreen(window);
    }
}

} // namespace

GtkWidget* createWindow(const ShellPlan& plan, WebKitWebView* view, GtkWidget* notice) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    applyWindowSpec(GTK_WINDOW(window), plan.window, plan.window_icon);
    showBackgroundUntilLoaded(GTK_WINDOW(window), view, plan.background);
    // The notice must be mapped to be spoken, so it lies over the view; clicks pass through it.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), notice);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), notice, TRUE);
    gtk_container_add(GTK_CONTAINER(window), overlay);
    return window;
}

} // namespace tidewisp
