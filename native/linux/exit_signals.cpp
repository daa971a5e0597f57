// The signals arrive through GLib's main loop, never in an async handler.
#include "exit_signals.h"

#include <csignal>
#include <initializer_list>

#include <glib-unix.h>

namespace tidewisp {
namespace {

// Ends the loop as closing the window does. Not a close request: a dialog's grab would
// swallow that, and the app would outlive the signal.
gboolean endMainLoop(gpointer) {
    gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

} // namespace

void closeWindowOnExitSignals(GtkWindow* window) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(signal_number, endMainLoop, window);
    }
}

} // namespace tidewisp
