// GDK key events onto the shared shortcut rule, and the zoom steps onto the web view.
#include "shortcuts.h"

#include "context_menu.h"
#include "desktop/shortcut_plan.h"
#include "desktop/zoom_levels.h"

namespace tidewisp {
namespace {

// Reduces a GDK key event to the KeyPress that shortcutActionFor judges. Named keys are matched
// first and printable characters last; a key that fits neither comes back with its modifiers set
// and press.key as KeyPress initialises it.
KeyPress keyPressOf(const GdkEventKey& event) {
    KeyPress press;
    // Each modifier is masked out on its own, so other state bits such as Caps Lock or Num Lock
    // don't affect the result.
    press.ctrl = (event.state & GDK_CONTROL_MASK) != 0;
    press.shift = (event.state & GDK_SHIFT_MASK) != 0;
    press.alt = (event.state & GDK_MOD1_MASK) != 0;
    // With Shift or Caps Lock a letter arrives as a capital: Q (0x51) becomes q (0x71) here, so
    // the rule sees one form and learns about Shift from press.shift alone.
    const guint keyval = gdk_keyval_to_lower(event.keyval);
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) {
        press.key = KeyboardKey::Function;
        // The F-key values are consecutive, so F5 gives 0xFFC2 - 0xFFBE + 1 = 5.
        press.function_number = static_cast<int>(keyval - GDK_KEY_F1) + 1;
        return press;
    }
    switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        press.key = KeyboardKey::Left;
        return press;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        press.key = KeyboardKey::Right;
        return press;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        press.key = KeyboardKey::Home;
        return press;
    case GDK_KEY_Back:
        press.key = KeyboardKey::BrowserBack;
        return press;
    case GDK_KEY_Forward:
        press.key = KeyboardKey::BrowserForward;
        return press;
    case GDK_KEY_Refresh:
    case GDK_KEY_Reload:
        press.key = KeyboardKey::BrowserRefresh;
        return press;
    case GDK_KEY_Stop:
        press.key = KeyboardKey::BrowserStop;
        return press;
    case GDK_KEY_HomePage:
        press.key = KeyboardKey::BrowserHome;
        return press;
    case GDK_KEY_Search:
        press.key = KeyboardKey::BrowserSearch;
        return press;
    case GDK_KEY_KP_Add:
        press.key = KeyboardKey::Character;
        press.character = '+';
        return press;
    case GDK_KEY_KP_Subtract:
        press.key = KeyboardKey::Character;
        press.character = '-';
        return press;
    // The same keypad key reports KP_0 with Num Lock on and KP_Insert with it off; both count as
    // '0'.
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert:
        press.key = KeyboardKey::Character;
        press.character = '0';
        return press;
    default:
        break;
    }
    const gunichar character = gdk_keyval_to_unicode(keyval);
    // Printable ASCII without the space, so the cast to char below loses nothing. Keys without a
    // character yield 0 and fail the test, as does é (0xE9).
    if (character > 0x20 && character < 0x7F) {
        press.key = KeyboardKey::Character;
        press.character = static_cast<char>(character);
    }
    return press;
}

// Runs before GtkWindow's own handler passes the key to the focused widget: TRUE ends the event
// here, FALSE lets it travel on to the page.
gboolean onKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    switch (shortcutActionFor(keyPressOf(*event))) {
    case ShortcutAction::PassToPage:
        return FALSE;
    case ShortcutAction::CloseWindow:
        gtk_window_close(GTK_WINDOW(window));
        return TRUE;
    case ShortcutAction::ZoomIn:
        // The step starts from the view's current level, so keys and wheel share one zoom state.
        webkit_web_view_set_zoom_level(view, zoomIn(webkit_web_view_get_zoom_level(view)));
        return TRUE;
    case ShortcutAction::ZoomOut:
        webkit_web_view_set_zoom_level(view, zoomOut(webkit_web_view_get_zoom_level(view)));
        return TRUE;
    case ShortcutAction::ZoomReset:
        webkit_web_view_set_zoom_level(view, kDefaultZoom);
        return TRUE;
    case ShortcutAction::ToggleMute:
        toggleMute(view);
        return TRUE;
    case ShortcutAction::Swallow:
        return TRUE;
    case ShortcutAction::Undo:
        webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_UNDO);
        return TRUE;
    case ShortcutAction::Redo:
        webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_REDO);
        return TRUE;
    }
    return FALSE;
}

gboolean onScroll(GtkWidget* widget, GdkEventScroll* event, gpointer) {
    if ((event->state & GDK_CONTROL_MASK) == 0) {
        return FALSE;
    }
    auto* view = WEBKIT_WEB_VIEW(widget);
    const double level = webkit_web_view_get_zoom_level(view);
    double delta = 0;
    if (event->direction == GDK_SCROLL_UP) {
        delta = -1;
    } else if (event->direction == GDK_SCROLL_DOWN) {
        delta = 1;
    } else if (event->direction == GDK_SCROLL_SMOOTH) {
        // Smooth scrolling reports a signed amount, negative for up. Only its sign is used below:
        // -0.2 and -3 both zoom in one step, and 0 changes nothing.
        delta = event->delta_y;
    }
    if (delta < 0) {
        webkit_web_view_set_zoom_level(view, zoomIn(level));
    } else if (delta > 0) {
        webkit_web_view_set_zoom_level(view, zoomOut(level));
    }
    return TRUE; // Ctrl+wheel never scrolls the page
}

} // namespace

void installShortcuts(GtkWindow* window, WebKitWebView* view) {
    // The view travels as plain handler data without a reference, so it must stay alive as long as
    // the window can deliver keys.
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), view);
    g_signal_connect(view, "scroll-event", G_CALLBACK(onScroll), nullptr);
}

} // namespace tidewisp
