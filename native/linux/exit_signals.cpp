// The signals arrive through GLib's main loop, never in an async handler.
#include "exit_signals.h"

#include <csignal>
#include <initializer_list>

#include <glib-unix.h>

namespace tidewisp {
namespace {

gboolean closeWindow(gpointer window) {
    gtk_window_close(GTK_WINDOW(window));
    return G_SOURCE_CONTINUE; // a second signal while closing asks again
}

} // namespace

void closeWindowOnExitSignals(GtkWindow* window) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(signal_number, closeWindow, window);
    }
}

} // namespace tidewisp
