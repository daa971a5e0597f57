// Builds the settings script from the two environment values; no value can break out of its
// string literal.
#include "settings_script.h"

#include <cstdint>

namespace tidewisp {
namespace {

void appendUnicodeEscape(std::string& out, std::uint32_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(unit >> shift) & 0xF];
    }
}

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t validSequenceLength(std::string_view text, std::size_t i, std::uint32_t& code_point) {
    const auto byte = [&](std::size_t k) {
        return static_cast<unsigned char>(text[k]);
    };
    // The index must lie inside the text; the loop in jsonStringLiteral ensures that.
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
        // characters.
        length = 2, code_point = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code_point = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code_point = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected before its missing bytes would be
    // read.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each further byte adds six bits: E2 80 A8 gives 0x2, then 0x80, then 0x2028.
        code_point = (code_point << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past the Unicode range. E0 80 AF decodes to
    // 0x2F, below the minimum 0x800 for three bytes.
    if (code_point < minimum || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

std::string jsonStringLiteral(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code_point = 0;
        const std::size_t length = validSequenceLength(text, i, code_point);
        if (length == 0) {
            // Only one byte is skipped, so decoding resumes at the next one and a cut-off pair E2
            // 80 gives two replacement characters.
            appendUnicodeEscape(out, 0xFFFD);
            ++i;
            continue;
        }
        switch (code_point) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Escaping "<" keeps a value from closing a script element, and the last two are line
            // terminators in JavaScript.
            if (code_point < 0x20 || code_point == 0x7F || code_point == '<' || code_point == '>' ||
                code_point == '&' || code_point == 0x2028 || code_point == 0x2029) {
                appendUnicodeEscape(out, code_point);
            } else {
                out.append(text.substr(i, length));
            }
        }
        i += length;
    }
    out += '"';
    return out;
}

// The property cannot be redefined, so running the script twice on the same global throws a
// TypeError.
std::string settingsScript(std::optional<std::string_view> api_key,
                           std::optional<std::string_view> api_base_url, std::string_view model) {
    std::string settings = "{apiKey: " + jsonStringLiteral(api_key.value_or("")) +
                           ", model: " + jsonStringLiteral(model);
    if (api_base_url && !api_base_url->empty()) {
        settings += ", apiBaseUrl: " + jsonStringLiteral(*api_base_url);
    }
    settings += "}";
    return "Object.defineProperty(globalThis, \"tidewispSettings\", {value: Object.freeze(" +
           settings + "), writable: false, configurable: false, enumerable: true});\n";
}

} // namespace tidewisp
