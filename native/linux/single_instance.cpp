// GtkApplication used for its uniqueness only: the GTK main loop stays the shell's, and the
// activation a later start sends arrives through it.
#include "single_instance.h"

#include "app/shell_plan.h"

namespace tidewisp {
namespace {

// Connected at once, so that a start arriving before the window exists finds a handler (the
// window shows itself then anyway).
void presentWindow(GApplication* application, gpointer) {
    if (GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(application))) {
        gtk_window_present(window);
    }
}

// Whether the instance owning `application_id` answers on its main loop within the bound: its
// action group answers there, whereas the bus's own pings are answered on a worker thread even
// when the main loop hangs. True when no instance runs or there is no bus to ask.
bool runningInstanceAnswers(const std::string& application_id) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        return true;
    }
    GVariant* owner = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", application_id.c_str()), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, kInstanceHandOverSeconds * 1000, nullptr, nullptr);
    bool answers = true;
    if (owner != nullptr) {
        g_variant_unref(owner);
        std::string path = "/" + application_id;
        for (char& c : path) {
            c = c == '.' ? '/' : c;
        }
        GError* error = nullptr;
        GVariant* actions = g_dbus_connection_call_sync(
            bus, application_id.c_str(), path.c_str(), "org.gtk.Actions", "DescribeAll", nullptr,
            nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kInstanceHandOverSeconds * 1000, nullptr,
            &error);
        answers = !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
        if (actions != nullptr) {
            g_variant_unref(actions);
        }
        g_clear_error(&error);
    }
    g_object_unref(bus);
    return answers;
}

} // namespace

SingleInstance startSingleInstance(const std::string& application_id, bool single_instance) {
    SingleInstance instance;
    if (single_instance && !runningInstanceAnswers(application_id)) {
        instance.first_silent = true;
        return instance;
    }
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
