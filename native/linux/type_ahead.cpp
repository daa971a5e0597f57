// Holds the keys pressed before the web view's first load finishes and hands them to it, in
// order, once it has: by then the page has put the focus into the chat field.
#include "type_ahead.h"

#include <vector>

namespace tidewisp {
namespace {

struct HeldKeys {
    std::vector<GdkEvent*> events;
    gulong press_handler = 0;
    gulong release_handler = 0;
    gulong load_handler = 0;
};

gboolean holdKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    // Every key, Enter and Backspace too, so that they keep their place among the characters.
    static_cast<HeldKeys*>(data)->events.push_back(
        gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
    return TRUE;
}

void releaseOnLoad(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) {
        return;
    }
    auto* held = static_cast<HeldKeys*>(data);
    std::vector<GdkEvent*> events;
    events.swap(held->events);
    g_signal_handler_disconnect(view, held->press_handler);
    g_signal_handler_disconnect(view, held->release_handler);
    g_signal_handler_disconnect(view, held->load_handler); // frees `held`
    for (GdkEvent* key : events) {
        gtk_widget_event(GTK_WIDGET(view), key);
        gdk_event_free(key);
    }
}

void freeHeld(gpointer data, GClosure*) {
    auto* held = static_cast<HeldKeys*>(data);
    for (GdkEvent* key : held->events) {
        gdk_event_free(key);
    }
    delete held;
}

} // namespace

void holdEarlyTyping(WebKitWebView* view) {
    auto* held = new HeldKeys;
    held->press_handler = g_signal_connect(view, "key-press-event", G_CALLBACK(holdKey), held);
    held->release_handler = g_signal_connect(view, "key-release-event", G_CALLBACK(holdKey), held);
    held->load_handler = g_signal_connect_data(view, "load-changed", G_CALLBACK(releaseOnLoad),
                                               held, freeHeld, GConnectFlags{});
}

} // namespace tidewisp
