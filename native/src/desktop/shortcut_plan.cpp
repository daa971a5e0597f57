// The key rule shared by both shells. Editing keys (Ctrl+A, C, V, X and their Shift forms)
// always reach the page; Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo.
#include "desktop/shortcut_plan.h"

#include <string_view>

namespace tidewisp {
namespace {

// Ctrl+letter: reload, print, find, find next, view source, save, open, new window, history,
// downloads.
constexpr std::string_view kBrowserCtrlLetters = "rpfgusonhj";
// Ctrl+Shift+letter: developer tools and inspect.
constexpr std::string_view kBrowserCtrlShiftLetters = "ijc";

bool isOneOf(char character, std::string_view set) {
    return character != 0 && set.find(character) != std::string_view::npos;
}

ShortcutAction ctrlCharacterAction(const KeyPress& press) {
    switch (press.character) {
    case 'q':
    case 'w':
        return press.shift ? ShortcutAction::Swallow : ShortcutAction::CloseWindow;
    case '+':
    case '=':
        return ShortcutAction::ZoomIn;
    case '-':
        return ShortcutAction::ZoomOut;
    case '0':
        return ShortcutAction::ZoomReset;
    case 'm':
        return press.shift ? ShortcutAction::PassToPage : ShortcutAction::ToggleMute;
    case 'z':
        return press.shift ? ShortcutAction::Redo : ShortcutAction::Undo;
    case 'y':
        return press.shift ? ShortcutAction::PassToPage : ShortcutAction::Redo;
    default:
        break;
    }
    if (press.shift && isOneOf(press.character, kBrowserCtrlShiftLetters)) {
        return ShortcutAction::Swallow;
    }
    if (isOneOf(press.character, kBrowserCtrlLetters)) {
        return ShortcutAction::Swallow;
    }
    return ShortcutAction::PassToPage;
}

} // namespace

ShortcutAction shortcutActionFor(const KeyPress& press) {
    switch (press.key) {
    case KeyboardKey::Character:
        if (press.ctrl && !press.alt) {
            return ctrlCharacterAction(press);
        }
        return ShortcutAction::PassToPage;
    case KeyboardKey::Function:
        // Find next, reload, caret browsing, developer tools.
        switch (press.function_number) {
        case 3:
        case 5:
        case 7:
        case 12:
            return ShortcutAction::Swallow;
        default:
            return ShortcutAction::PassToPage;
        }
    case KeyboardKey::Left:
    case KeyboardKey::Right:
    case KeyboardKey::Home:
        // Alt+Left/Right go back and forward, Alt+Home goes to the home page.
        return press.alt && !press.ctrl ? ShortcutAction::Swallow : ShortcutAction::PassToPage;
    case KeyboardKey::BrowserBack:
    case KeyboardKey::BrowserForward:
    case KeyboardKey::BrowserRefresh:
    case KeyboardKey::BrowserStop:
    case KeyboardKey::BrowserHome:
    case KeyboardKey::BrowserSearch:
        return ShortcutAction::Swallow;
    case KeyboardKey::Other:
        return ShortcutAction::PassToPage;
    }
    return ShortcutAction::PassToPage;
}

} // namespace tidewisp
