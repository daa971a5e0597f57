// The page's sentence made safe to speak.
#include "desktop/spoken_notice.h"

#include "base/utf8.h"

namespace tidewisp {
namespace {

// White space, C0 and C1 controls, DEL, and the line and paragraph separators.
bool isSpaceOrControl(char32_t code_point) {
    return code_point <= 0x20 || (code_point >= 0x7F && code_point <= 0xA0) ||
           code_point == 0x2028 || code_point == 0x2029;
}

} // namespace

std::optional<std::string> spokenNoticeText(std::string_view message) {
    std::string text;
    std::size_t characters = 0;
    bool space_pending = false;
    for (std::size_t at = 0; at < message.size();) {
        const Utf8Sequence sequence = decodeUtf8(message, at);
        at += sequence.length;
        if (isSpaceOrControl(sequence.code_point)) {
            space_pending = !text.empty();
            continue;
        }
        if (characters + (space_pending ? 1 : 0) >= kMaxSpokenCharacters) {
            text += "\u2026";
            break;
        }
        if (space_pending) {
            text += ' ';
            ++characters;
            space_pending = false;
        }
        appendUtf8(text, sequence.code_point);
        ++characters;
    }
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace tidewisp
