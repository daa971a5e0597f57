// Holds the text typed before the web view's first load finishes, then inserts it where the page
// put the focus (the chat field).
#include "type_ahead.h"

#include <string>

namespace tidewisp {
namespace {

struct HeldTyping {
    std::string text;
    gulong key_handler = 0;
    gulong load_handler = 0;
};

gboolean holdKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    // Shortcuts and keys without a character (Enter, Tab, arrows) go on as they are.
    if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) != 0) {
        return FALSE;
    }
    const gunichar character = gdk_keyval_to_unicode(event->keyval);
    if (character == 0 || !g_unichar_isprint(character)) {
        return FALSE;
    }
    char utf8[6];
    static_cast<HeldTyping*>(data)->text.append(
        utf8, static_cast<size_t>(g_unichar_to_utf8(character, utf8)));
    return TRUE;
}

void releaseOnLoad(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) {
        return;
    }
    auto* held = static_cast<HeldTyping*>(data);
    if (!held->text.empty()) {
        // The page has focused its field by now; the text goes in as if typed there.
        webkit_web_view_execute_editing_command_with_argument(view, "InsertText",
                                                              held->text.c_str());
    }
    g_signal_handler_disconnect(view, held->key_handler);
    g_signal_handler_disconnect(view, held->load_handler); // frees `held`
}

void freeHeld(gpointer data, GClosure*) {
    delete static_cast<HeldTyping*>(data);
}

} // namespace

void holdEarlyTyping(WebKitWebView* view) {
    auto* held = new HeldTyping;
    held->key_handler = g_signal_connect(view, "key-press-event", G_CALLBACK(holdKey), held);
    held->load_handler = g_signal_connect_data(view, "load-changed", G_CALLBACK(releaseOnLoad),
                                               held, freeHeld, GConnectFlags{});
}

} // namespace tidewisp
