// GTK's display opened with or without GL in the UI process.
#include "ui_display.h"

#include <cstdlib>

#include <EGL/egl.h>
#include <gtk/gtk.h>

namespace tidewisp {
namespace {

// Sets `name` for this process's own start only, unless the user has set it: what the user
// chose stays, here and in the web process.
class TemporaryVariable {
public:
    TemporaryVariable(const char* name, const char* value)
        : name_(name), set_(std::getenv(name) == nullptr) {
        if (set_) {
            setenv(name_, value, 1);
        }
    }
    ~TemporaryVariable() {
        if (set_) {
            unsetenv(name_);
        }
    }
    TemporaryVariable(const TemporaryVariable&) = delete;
    TemporaryVariable& operator=(const TemporaryVariable&) = delete;

private:
    const char* name_;
    bool set_;
};

} // namespace

// Workaround for WebKitGTK 2.50 (up to 2.50.6) on GTK 3.24: with the shared-memory renderer the
// UI process draws nothing with GL, yet GDK opened GL for the window and WebKit's UI side opened
// an EGL display while it set up the web process, each loading the GL driver (Mesa's software
// driver and LLVM without a GPU: about 20 MiB). It can go once a WebKitGTK release opens no EGL
// display in the UI process when DMA-BUF is off: the desktop test "GL in the UI process" then
// passes with a plain gtk_init_check.
bool openUiDisplay(bool ui_draws_with_gl) {
    if (ui_draws_with_gl) {
        return gtk_init_check(nullptr, nullptr);
    }
    // GDK reads this while it opens the display; the web process never sees it.
    TemporaryVariable no_gdk_gl("GDK_GL", "disable");
    {
        // libglvnd reads its vendor list once, at the first EGL call: asked now with none
        // listed, every later EGL call in this process finds no driver. The web process starts
        // after the variable is gone and finds Mesa as usual.
        TemporaryVariable no_egl_vendor("__EGL_VENDOR_LIBRARY_FILENAMES", "");
        (void)eglGetDisplay(EGL_DEFAULT_DISPLAY);
    }
    return gtk_init_check(nullptr, nullptr);
}

} // namespace tidewisp
