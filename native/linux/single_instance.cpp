// GtkApplication used for its uniqueness only: the GTK main loop stays the shell's, and the
// activation a later start sends arrives through it.
#include "single_instance.h"

namespace tidewisp {
namespace {

// Connected at once, so that a start arriving before the window exists finds a handler (the
// window shows itself then anyway).
void presentWindow(GApplication* application, gpointer) {
    if (GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(application))) {
        gtk_window_present(window);
    }
}

} // namespace

SingleInstance startSingleInstance(const std::string& application_id, bool single_instance) {
    SingleInstance instance;
    GtkApplication* application =
        gtk_application_new(application_id.c_str(), single_instance ? G_APPLICATION_DEFAULT_FLAGS
                                                                    : G_APPLICATION_NON_UNIQUE);
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
        instance.problem = error != nullptr ? error->message : "registration failed";
        g_clear_error(&error);
        g_object_unref(application);
        return instance;
    }
    if (!g_application_get_is_remote(G_APPLICATION(application))) {
        g_signal_connect(application, "activate", G_CALLBACK(presentWindow), nullptr);
        instance.application = application;
        return instance;
    }
    // Activate is sent without waiting for a reply; flushed, it is on the bus before this
    // process (and its connection) ends, else the raise can be lost.
    g_application_activate(G_APPLICATION(application));
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application))) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    // Kept: this process ends now, and a registered application warns when it is finalised.
    instance.handed_over = true;
    return instance;
}

void presentOnLaterStarts(GtkApplication* application, GtkWindow* window) {
    gtk_application_add_window(application, window);
}

} // namespace tidewisp
