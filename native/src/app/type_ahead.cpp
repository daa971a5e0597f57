// The held keys become runs of text, each inserted with one editing command, between the Enter
// and Backspace presses that keep their place among them.
#include "app/type_ahead.h"

#include "app/settings_script.h"
#include "base/utf8.h"

#include <utility>

namespace tidewisp {
namespace {

constexpr char16_t kEnter = u'\r';
constexpr char16_t kBackspace = u'\b';

bool isSurrogate(char16_t unit, char16_t first) {
    return unit >= first && unit < first + 0x400;
}

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf8Of(std::u16string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        if (isSurrogate(unit, 0xD800) && at + 1 < text.size() &&
            isSurrogate(text[at + 1], 0xDC00)) {
            appendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[at + 1] - 0xDC00));
            ++at;
        } else {
            appendUtf8(out, isSurrogate(unit, 0xD800) || isSurrogate(unit, 0xDC00)
                                ? kReplacementCharacter
                                : char32_t{unit});
        }
    }
    return out;
}

} // namespace

bool holdTypedUnit(TypeAhead& typing, char16_t unit) {
    if (typing.page_ready)
        return false;
    const bool kept = unit == kEnter || unit == kBackspace || (unit >= 0x20 && unit != 0x7F);
    if (kept && typing.held.size() < kTypeAheadLimit)
        typing.held += unit;
    return true;
}

std::optional<std::string> releaseTypeAhead(TypeAhead& typing) {
    typing.page_ready = true;
    const std::u16string held = std::exchange(typing.held, {});
    if (held.empty())
        return std::nullopt;
    return typeAheadScript(held);
}

std::string typeAheadScript(std::u16string_view held) {
    // Each key as a JSON string: "\r" and "\b" stand for themselves, anything else is text.
    std::string keys;
    std::size_t run = 0;
    auto addKey = [&keys](std::string_view key) {
        keys += (keys.empty() ? "" : ", ") + jsonStringLiteral(key);
    };
    for (std::size_t at = 0; at <= held.size(); ++at) {
        if (at < held.size() && held[at] != kEnter && held[at] != kBackspace)
            continue;
        if (at > run)
            addKey(utf8Of(held.substr(run, at - run)));
        if (at < held.size())
            addKey(held[at] == kEnter ? "\r" : "\b");
        run = at + 1;
    }
    return "(() => {\n"
           "  const field = document.getElementById(\"chatSubmit\");\n"
           "  if (!field) return;\n"
           "  field.focus({preventScroll: true});\n"
           "  for (const key of [" +
           keys +
           "]) {\n"
           "    if (key === \"\\r\") field.form?.requestSubmit();\n"
           "    else if (key === \"\\b\") document.execCommand(\"delete\");\n"
           "    else document.execCommand(\"insertText\", false, key);\n"
           "  }\n"
           "})();\n"
           "undefined;";
}

} // namespace tidewisp
