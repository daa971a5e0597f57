// The compiled-in ICO, decoded by the core (bitmaps) and GdkPixbuf (PNG pictures).
#include "window_icons.h"

#include "ico_images.h"

#include <cstdint>

extern "C" {
// Turns the ICO linked into the program into pixbufs and gives them to GTK as icon lists.
// setWindowIcons passes the pictures icoPictures finds to a pixbufOf overload, which decodes PNG
// data with a loader and wraps raw pixels directly. A picture that fails to decode is left out,
// and the fallback is used when none remains.
extern const std::uint8_t tidewisp_window_icon_ico[];
extern const std::uint8_t tidewisp_window_icon_ico_end[];
}

namespace tidewisp {
namespace {

GdkPixbuf* pixbufOf(const RgbaImage& image) {
    GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
    // Rows are packed at four bytes a pixel, so a 32-pixel-wide image has a stride of 128. The
    // pixbuf keeps its own reference to the bytes.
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
                // The loader owns the pixbuf, so without this reference unreffing the loader would
                // free it.
                g_object_ref(pixbuf);
            }
        }
        g_object_unref(loader);
        return pixbuf;
    }
    return pixbufOf(picture.rgba);
}

} // namespace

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

} // namespace tidewisp
