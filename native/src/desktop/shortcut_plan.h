// What a key press in the window does before the page sees it: the app's own shortcuts (close,
// zoom, mute), the browser keys that would reload, navigate, print, find or inspect (swallowed),
// and everything else (passed to the page).
#pragma once

namespace tidewisp {

enum class KeyboardKey {
    Character, // `character` holds it: 'a'-'z' lower case, '0'-'9', '+', '-', '='
    Function,  // `function_number` holds 1-24
    Left,
    Right,
    Home,
    BrowserBack,
    BrowserForward,
    BrowserRefresh,
    BrowserStop,
    BrowserHome,
    BrowserSearch,
    Other,
};

struct KeyPress {
    KeyboardKey key = KeyboardKey::Other;
    char character = 0;
    int function_number = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// Undo and Redo run the web view's own editing commands: the engine's key handling for them is
// not to be relied on in the chat field.
enum class ShortcutAction {
    PassToPage,
    CloseWindow,
    ZoomIn,
    ZoomOut,
    ZoomReset,
    ToggleMute,
    Swallow,
    Undo,
    Redo
};

ShortcutAction shortcutActionFor(const KeyPress& press);

} // namespace tidewisp
