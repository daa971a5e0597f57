// Which items of the web view's own context menu stay, and which of the app's own items are
// added: editing stays, everything that navigates, reloads, opens, saves or inspects goes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tidewisp {

// What a stock item of the web view's menu does, as far as keeping it is concerned. Each shell
// maps its engine's item kinds onto these; anything it cannot name is `Other` and goes.
enum class MenuItemRole {
    Separator,
    Cut,
    Copy,
    Paste,
    PasteAsPlainText,
    Delete,
    SelectAll,
    Undo,
    Redo,
    InsertEmoji,
    InputMethods,
    UnicodeControl,
    SpellingGuess,
    NoGuessesFound,
    IgnoreSpelling,
    LearnSpelling,
    IgnoreGrammar,
    SpellingMenu,
    FontMenu,
    WritingDirection,
    Navigation, // back, forward, stop
    Reload,
    OpenInNewWindow,
    OpenLink,
    Download,
    CopyAddress,
    CopyImage,
    MediaControl,
    Print,
    Inspect,
    Other,
};

enum class AppMenuCommand { ToggleMute, OpenKeyDialog };

struct AppMenuItem {
    AppMenuCommand command;
    std::string label;
};

struct ContextMenuPlan {
    std::vector<std::size_t> kept; // indices of the stock items that stay, in order
    bool separator_before_app_items = false;
    std::vector<AppMenuItem> app_items;
};

bool keepsStockMenuItem(MenuItemRole role);

// Whether the mute item offers to bring the music in: it is muted, or the desktop asked for less
// motion and nothing plays yet (the page then holds the music back until asked). Otherwise a
// music that has not started yet still counts as playing: it starts by itself.
bool musicSilent(bool muted, bool less_motion, bool playing);

// `music_silent`: see musicSilent; `key_dialog_available`: whether the shell can open the key
// dialog (the item is left out otherwise). Separators never lead, trail or repeat.
ContextMenuPlan planContextMenu(std::span<const MenuItemRole> stock, bool music_silent,
                                bool key_dialog_available);

} // namespace tidewisp
