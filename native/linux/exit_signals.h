// SIGTERM, SIGINT and SIGHUP close the window, so the app ends as when the user closes it
// (exit code 0) instead of being killed mid-way.
#pragma once

#include <gtk/gtk.h>

namespace tidewisp {

void closeWindowOnExitSignals(GtkWindow* window);

} // namespace tidewisp
