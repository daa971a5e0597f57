// The key rule shared by both shells. Editing keys (Ctrl+A, C, V, X, Z, Y and their Shift
// forms) always reach the page.
#include "key_plan.h"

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

KeyAction ctrlCharacterAction(const KeyPress& press) {
    switch (press.character) {
    case 'q':
    case 'w':
        return press.shift ? KeyAction::Swallow : KeyAction::CloseWindow;
    case '+':
    case '=':
        return KeyAction::ZoomIn;
    case '-':
        return KeyAction::ZoomOut;
    case '0':
        return KeyAction::ZoomReset;
    default:
        break;
    }
    if (press.shift && isOneOf(press.character, kBrowserCtrlShiftLetters)) {
        return KeyAction::Swallow;
    }
    if (isOneOf(press.character, kBrowserCtrlLetters)) {
        return KeyAction::Swallow;
    }
    return KeyAction::PassToPage;
}

} // namespace

KeyAction keyActionFor(const KeyPress& press) {
    switch (press.key) {
    case Key::Character:
        if (press.ctrl && !press.alt) {
            return ctrlCharacterAction(press);
        }
        return KeyAction::PassToPage;
    case Key::Function:
        // Find next, reload, caret browsing, developer tools.
        switch (press.function_number) {
        case 3:
        case 5:
        case 7:
        case 12:
            return KeyAction::Swallow;
        default:
            return KeyAction::PassToPage;
        }
    case Key::Left:
    case Key::Right:
    case Key::Home:
        // Alt+Left/Right go back and forward, Alt+Home goes to the home page.
        return press.alt && !press.ctrl ? KeyAction::Swallow : KeyAction::PassToPage;
    case Key::BrowserBack:
    case Key::BrowserForward:
    case Key::BrowserRefresh:
    case Key::BrowserStop:
    case Key::BrowserHome:
    case Key::BrowserSearch:
        return KeyAction::Swallow;
    case Key::Other:
        return KeyAction::PassToPage;
    }
    return KeyAction::PassToPage;
}

} // namespace tidewisp
