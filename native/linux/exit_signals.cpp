// The signals arrive through GLib's main loop, never in an async handler.
#include "exit_signals.h"

#include <csignal>
#include <initializer_list>

#include <glib-unix.h>

namespace tidewisp {
namespace {

// Closes the window the way the app's own close does, so the same shutdown follows. A
// destroy, not a close request: a dialog's grab would swallow that, and the app would outlive
// the signal.
gboolean closeWindow(gpointer data) {
    auto* window = static_cast<GtkWidget**>(data);
    if (*window != nullptr) {
        gtk_widget_destroy(*window);
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

void closeWindowOnExitSignals(GtkWindow* window) {
    // Cleared when the window goes, so that a second signal finds nothing to close. Lives as
    // long as the process.
    auto* weak_window = new GtkWidget*(GTK_WIDGET(window));
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(weak_window));
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(signal_number, closeWindow, weak_window);
    }
}

} // namespace tidewisp
