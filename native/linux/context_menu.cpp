// Maps WebKit's stock menu items onto the shared menu rule and back.
#include "context_menu.h"

#include "app/settings_script.h"
#include "desktop/context_menu_plan.h"

#include <memory>
#include <string>
#include <vector>

namespace tidewisp {
namespace {

// Muted, or nothing plays (the page holds the music back while less motion is asked for).
// WebKit tells the page the desktop wants less motion from this same setting.
bool musicSilent(WebKitWebView* view) {
    // The desktop setting says whether animations are on, while the shared rule asks whether less
    // motion is wanted, so the value goes in negated below.
    gboolean animations = TRUE;
    g_object_get(gtk_settings_get_default(), "gtk-enable-animations", &animations, nullptr);
    // The `tidewisp::` is needed: an unqualified name would find this one-argument function first,
    // which hides the shared three-argument rule of the same name.
    return tidewisp::musicSilent(webkit_web_view_get_is_muted(view), !animations,
                                 webkit_web_view_is_playing_audio(view));
}

MenuItemRole roleOf(WebKitContextMenuItem* item) {
    // Tested before the action, because a separator has no stock action and would otherwise come
    // out as Other.
    if (webkit_context_menu_item_is_separator(item)) {
        return MenuItemRole::Separator;
    }
    switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        return MenuItemRole::Copy;
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        return MenuItemRole::Cut;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        return MenuItemRole::Paste;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        return MenuItemRole::PasteAsPlainText;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        return MenuItemRole::Delete;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        return MenuItemRole::SelectAll;
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
        return MenuItemRole::InsertEmoji;
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
        return MenuItemRole::InputMethods;
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
        return MenuItemRole::UnicodeControl;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        return MenuItemRole::SpellingGuess;
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        return MenuItemRole::NoGuessesFound;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        return MenuItemRole::IgnoreSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        return MenuItemRole::LearnSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
        return MenuItemRole::IgnoreGrammar;
    // From here on several actions can share one role, so the plan keeps or drops such a group by
    // one rule: Bold and Underline are both FontMenu to it.
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
        return MenuItemRole::FontMenu;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        return MenuItemRole::Navigation;
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        return MenuItemRole::Reload;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
        return MenuItemRole::OpenLink;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
        return MenuItemRole::OpenInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
        return MenuItemRole::Download;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
        return MenuItemRole::CopyAddress;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
        return MenuItemRole::CopyImage;
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE:
        return MenuItemRole::MediaControl;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        return MenuItemRole::Inspect;
    // Custom items and any action not listed above. Each item thus gets a role, which keeps the
    // roles in step with the items they describe.
    default:
        return MenuItemRole::Other;
    }
}

// What an app item needs when it is chosen. `view` and `actions` are borrowed; the struct itself
// belongs to the signal connection made in appItem.
struct MenuCall {
    WebKitWebView* view;
    const ContextMenuActions* actions;
    AppMenuCommand command;
};

void runAppCommand(GSimpleAction*, GVariant*, gpointer data) {
    const auto& call = *static_cast<MenuCall*>(data);
    switch (call.command) {
    case AppMenuCommand::ToggleMute:
        toggleMute(call.view);
        break;
    case AppMenuCommand::OpenKeyDialog:
        // An empty std::function throws when called, so a missing hook makes the command do
        // nothing.
        if (call.actions->open_api_key_dialog) {
            call.actions->open_api_key_dialog();
        }
        break;
    }
}

// Builds one item of the app's own around a fresh action. The result carries a floating reference,
// which the menu takes over when the item is appended.
WebKitContextMenuItem* appItem(WebKitWebView* view, const ContextMenuActions* actions,
                               const AppMenuItem& item) {
    GSimpleAction* action = g_simple_action_new(
        item.command == AppMenuCommand::ToggleMute ? "tidewisp-mute" : "tidewisp-api-key", nullptr);
    // The destroy notifier frees the MenuCall when the connection goes, which is when the action
    // is finalized, whether or not the item was ever chosen.
    g_signal_connect_data(
        action, "activate", G_CALLBACK(runAppCommand), new MenuCall{view, actions, item.command},
        [](gpointer owned, GClosure*) { delete static_cast<MenuCall*>(owned); }, GConnectFlags{});
    WebKitContextMenuItem* menu_item =
        webkit_context_menu_item_new_from_gaction(G_ACTION(action), item.label.c_str(), nullptr);
    // The menu item holds its own reference to the action, so dropping ours leaves the item as the
    // action's owner.
    g_object_unref(action);
    return menu_item;
}

// Carried to an idle callback that runs after makeMenuOurs has returned. The label is a copy
// because the plan it comes from is gone by then.
struct KeysToShow {
    WebKitWebView* view;
    std::string label; // the menu item's
};

// Ctrl+M beside the mute item, as GTK shows an accelerator. WebKit builds the menu only after
// the context-menu signal, so this runs once it is there: on the menu attached to the view.
gboolean showMuteKeys(gpointer data) {
    // Takes ownership, so the data is freed when this one run ends.
    const std::unique_ptr<KeysToShow> keys(static_cast<KeysToShow*>(data));
    // This list belongs to GTK and is not freed, unlike the list of children below, which is a
    // fresh one. With no menu attached, the loop does nothing.
    for (GList* menu = gtk_menu_get_for_attach_widget(GTK_WIDGET(keys->view)); menu;
         menu = menu->next) {
        GList* items = gtk_container_get_children(GTK_CONTAINER(menu->data));
        for (GList* item = items; item; item = item->next) {
            if (!GTK_IS_MENU_ITEM(item->data)) {
                continue;
            }
            const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
            // The label text is what ties WebKit's item to the GTK widget built for it. The
            // accelerator set here is only drawn; it does not make the keys work.
            if (label != nullptr && keys->label == label && GTK_IS_ACCEL_LABEL(child)) {
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), GDK_KEY_m, GDK_CONTROL_MASK);
            }
        }
        g_list_free(items);
    }
    return G_SOURCE_REMOVE;
}

// Takes the stock items out, lets the shared plan choose by role, then refills the same menu with
// the kept items followed by the app's own.
gboolean makeMenuOurs(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                      gpointer data) {
    const auto* actions = static_cast<const ContextMenuActions*>(data);
    std::vector<WebKitContextMenuItem*> stock;
    std::vector<MenuItemRole> roles;
    for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
        // The reference keeps the item alive through webkit_context_menu_remove_all, which drops
        // the menu's own.
        stock.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item)));
        // roles[i] describes stock[i]. The plan answers with positions in this list, so both must
        // grow together: a 2 in `kept` brings back stock[2].
        roles.push_back(roleOf(item));
    }
    const ContextMenuPlan plan =
        planContextMenu(roles, musicSilent(view), static_cast<bool>(actions->open_api_key_dialog));
    webkit_context_menu_remove_all(menu);
    for (std::size_t index : plan.kept) {
        webkit_context_menu_append(menu, stock[index]);
    }
    if (plan.separator_before_app_items) {
        webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    }
    for (const AppMenuItem& item : plan.app_items) {
        webkit_context_menu_append(menu, appItem(view, actions, item));
        if (item.command == AppMenuCommand::ToggleMute) {
            g_idle_add(showMuteKeys, new KeysToShow{view, item.label});
        }
    }
    // Kept items live on through the menu's new reference; for the dropped ones this releases the
    // hold taken above.
    for (WebKitContextMenuItem* item : stock) {
        g_object_unref(item);
    }
    return FALSE; // WebKit shows the menu as changed here
}

} // namespace

// Goes by whether music is heard, not by the mute flag alone. Playing and unmuted: mutes. Muted:
// unmutes and runs the start script. Unmuted but with nothing playing: only runs the script, since
// muting would change nothing the user hears.
void toggleMute(WebKitWebView* view) {
    if (!musicSilent(view)) {
        webkit_web_view_set_is_muted(view, TRUE);
        return;
    }
    if (webkit_web_view_get_is_muted(view)) {
        webkit_web_view_set_is_muted(view, FALSE);
    }
    // The length of -1 means the script is null-terminated. No callback is given, so its result is
    // not looked at.
    webkit_web_view_evaluate_javascript(view, startMusicScript().c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// `actions` is kept as a bare pointer and read each time a menu opens, so it must outlive the
// view's use of this handler. The const_cast only fits it through gpointer; makeMenuOurs reads it
// as const again.
void installContextMenu(WebKitWebView* view, const ContextMenuActions* actions) {
    g_signal_connect(view, "context-menu", G_CALLBACK(makeMenuOurs),
                     const_cast<ContextMenuActions*>(actions));
}

} // namespace tidewisp
