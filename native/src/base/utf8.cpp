// UTF-8 decoding by the ranges of well-formed sequences, so a bad second byte is caught before
// any code point is built; encoding by the code point's range.
#include "base/utf8.h"

namespace tidewisp {

Utf8Sequence decodeUtf8(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(bytes[i]);
    };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms: C1 BF would spell
    // 0x7F.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code_point = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code_point = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;  // no overlong forms
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        // Stray continuation bytes end up here too, each taken alone.
        return {kReplacementCharacter, 1, false};
    }
    std::size_t taken = 1;
    // Stops at the end of the text or at the first byte that does not fit, which is not consumed.
    // For E2 82 41 taken is 2, and the next call reads 41 as "A".
    for (; taken < length && at + taken < bytes.size(); ++taken) {
        const unsigned char next = byte(at + taken);
        // The narrowed range applies to the second byte alone; E0 80 therefore fails with one byte
        // taken.
        if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) {
            break;
        }
        code_point = (code_point << 6) | (next & 0x3F);
    }
    if (taken != length) {
        return {kReplacementCharacter, taken, false};
    }
    return {code_point, length, true};
}

std::string utf8Lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        // A shortcut for ASCII with the same result as decodeUtf8.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            out += bytes[i++];
            continue;
        }
        const Utf8Sequence sequence = decodeUtf8(bytes, i);
        if (sequence.valid) {
            out.append(bytes.substr(i, sequence.length));
        } else {
            out += "\xEF\xBF\xBD";
        }
        // The length is at least 1 even for invalid input, so the loop always ends.
        i += sequence.length;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t code_point) {
    // This runs before the length is chosen, so the replacement is encoded by the three-byte
    // branch.
    if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
        code_point = kReplacementCharacter;
    }
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        // U+00E9 gives C3 A9: the top bits 3 go into the lead byte, the low six (0x29) into the
        // second.
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        // U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        // U+1F600 becomes F0 9F 98 80.
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

} // namespace tidewisp
