// GtkApplication used for its uniqueness only: the GTK main loop stays the shell's, and the
// activation a later start sends arrives through it.
#include "app_instance.h"

namespace tidewisp {
namespace {

void presentWindow(GApplication*, gpointer window) {
    gtk_window_present(GTK_WINDOW(window));
}

} // namespace

AppInstance startInstance(const std::string& application_id, bool single_instance) {
    AppInstance instance;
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
        instance.application = application;
        return instance;
    }
    // Activate is sent without waiting for a reply; flushed, it is on the bus before this
    // process (and its connection) ends, else the raise can be lost.
    g_application_activate(G_APPLICATION(application));
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application))) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    g_object_unref(application);
    instance.handed_over = true;
    return instance;
}

void presentOnLaterStarts(GtkApplication* application, GtkWindow* window) {
    gtk_application_add_window(application, window);
    g_signal_connect_object(application, "activate", G_CALLBACK(presentWindow), window,
                            GConnectFlags{});
}

} // namespace tidewisp
