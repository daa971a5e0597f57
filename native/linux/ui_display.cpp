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
