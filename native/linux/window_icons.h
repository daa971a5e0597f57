// Every size of the application icon for the window, so task bars and window switchers draw
// it sharp before anything is installed.
#pragma once

#include "app_descriptor.h"

#include <gtk/gtk.h>

namespace tidewisp {

// Sets the window's and the default icon list from the ICO compiled into the program, or
// `fallback` alone if the ICO cannot be read.
void setWindowIcons(GtkWindow* window, const RgbaImage& fallback);

} // namespace tidewisp
