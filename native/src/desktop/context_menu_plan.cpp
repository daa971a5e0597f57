// The context menu's rule in one place; the shells only translate it to their toolkits.
#include "desktop/context_menu_plan.h"

namespace tidewisp {

// Decides which stock items survive, then planContextMenu walks the menu once and records the
// survivors' indices, adding the app's items at the end. The switch names each role and has no
// default, so compilers that check enum switches can report a newly added role; a value outside
// the enum is dropped.
bool keepsStockMenuItem(MenuItemRole role) {
    switch (role) {
    case MenuItemRole::Separator:
    case MenuItemRole::Cut:
    case MenuItemRole::Copy:
    case MenuItemRole::Paste:
    case MenuItemRole::PasteAsPlainText:
    case MenuItemRole::Delete:
    case MenuItemRole::SelectAll:
    case MenuItemRole::Undo:
    case MenuItemRole::Redo:
    case MenuItemRole::InsertEmoji:
    case MenuItemRole::InputMethods:
    case MenuItemRole::UnicodeControl:
    case MenuItemRole::SpellingGuess:
    case MenuItemRole::NoGuessesFound:
    case MenuItemRole::IgnoreSpelling:
    case MenuItemRole::LearnSpelling:
    case MenuItemRole::IgnoreGrammar:
    case MenuItemRole::SpellingMenu:
    case MenuItemRole::FontMenu:
    case MenuItemRole::WritingDirection:
        return true;
    case MenuItemRole::Navigation:
    case MenuItemRole::Reload:
    case MenuItemRole::OpenInNewWindow:
    case MenuItemRole::OpenLink:
    case MenuItemRole::Download:
    case MenuItemRole::CopyAddress:
    case MenuItemRole::CopyImage:
    case MenuItemRole::MediaControl:
    case MenuItemRole::Print:
    case MenuItemRole::Inspect:
    case MenuItemRole::Other:
        return false;
    }
    return false;
}

bool musicSilent(bool muted, bool less_motion, bool playing) {
    return muted || (less_motion && !playing);
}

ContextMenuPlan planContextMenu(std::span<const MenuItemRole> stock, bool music_silent,
                                bool key_dialog_available) {
    ContextMenuPlan plan;
    bool separator_pending = false;
    for (std::size_t index = 0; index < stock.size(); ++index) {
        const MenuItemRole role = stock[index];
        if (!keepsStockMenuItem(role)) {
            continue;
        }
        // A separator is only remembered here and written when a later item is kept, so a trailing
        // one is never written, and one before the first kept item is forgotten. Separator,
        // Reload, Copy, Separator, Print, Separator, Paste keeps indices 2, 5 and 6.
        if (role == MenuItemRole::Separator) {
            separator_pending = !plan.kept.empty();
            continue;
        }
        if (separator_pending) {
            // The separator that was seen last stands for the whole run of them.
            std::size_t separator = index;
            // The pending flag means a separator was seen at a lower index, so this walk back
            // stops before the unsigned index can wrap. The items it steps over were all dropped.
            while (stock[separator] != MenuItemRole::Separator) {
                --separator;
            }
            plan.kept.push_back(separator);
            separator_pending = false;
        }
        plan.kept.push_back(index);
    }
    plan.app_items.push_back(
        {AppMenuCommand::ToggleMute, music_silent ? "Unmute music" : "Mute music"});
    if (key_dialog_available) {
        plan.app_items.push_back({AppMenuCommand::OpenKeyDialog, "Gemini API key\u2026"});
    }
    // The last kept index is never a separator, so this one cannot double up; with nothing kept it
    // would lead the menu, so it is left out.
    plan.separator_before_app_items = !plan.kept.empty();
    return plan;
}

} // namespace tidewisp
