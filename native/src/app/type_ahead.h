// Type-ahead: what is typed from the moment the window shows until the first page has finished
// loading (the page drops keys it gets earlier) is held by the shell and handed to the chat
// field afterwards, in the order it was typed. A shell that cannot hand the page its own key
// events (WebView2 runs the page in another process) holds the characters here and hands them
// over with `typeAheadScript`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tidewisp {

// Held keys beyond this many are dropped: type-ahead is for the first words, not a paste.
inline constexpr std::size_t kTypeAheadLimit = 4096;

struct TypeAhead {
    bool page_ready = false; // the first load has finished: keys go to the page itself
    // Characters as the window got them (UTF-16 units), with '\r' for Enter and '\b' for
    // Backspace among them.
    std::u16string held;
};

// Whether the shell keeps `unit`, one UTF-16 unit of a typed character: true until the page is
// ready. Enter, Backspace and characters are kept; other control characters (Tab, Escape,
// Ctrl+letter) are taken and dropped, as they do nothing in the field.
bool holdTypedUnit(TypeAhead& typing, char16_t unit);

// Marks the page ready. The script that types the held keys into the chat field, or none when
// nothing is held; either way nothing is held any more.
std::optional<std::string> releaseTypeAhead(TypeAhead& typing);

// Focuses the chat field (#chatSubmit) and types `held` into it as the keys would: text is
// inserted at the caret as an edit the field can undo, Backspace deletes, Enter sends the form.
std::string typeAheadScript(std::u16string_view held);

} // namespace tidewisp
