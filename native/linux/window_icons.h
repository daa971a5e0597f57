// Every size of the application icon for the window, so task bars and window switchers draw
// it sharp before anything is installed.
#pragma once

#include <gtk/gtk.h>

namespace tidewisp {

// Sets the window's and the default icon list from the ICO compiled into the program.
// Returns false (and leaves the icons as they were) if the ICO cannot be read.
bool setWindowIcons(GtkWindow* window);

} // namespace tidewisp
