// SIGTERM, SIGINT and SIGHUP end the app as closing the window does (exit code 0) instead of
// killing it mid-way, whatever dialog is open.
#pragma once

#include <gtk/gtk.h>

namespace tidewisp {

void closeWindowOnExitSignals(GtkWindow* window);

} // namespace tidewisp
