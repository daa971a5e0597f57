// Builds the page scripts from the settings; no value can break out of its string literal.
#include "app/settings_script.h"

#include "base/hex_digits.h"
#include "base/utf8.h"

namespace tidewisp {
namespace {

// Writes four hex digits, highest first: 0x2028 is shifted by 12, 8, 4 and 0 to give 2, 0, 2, 8.
// Units above 0xFFFF would lose their top digits; the callers pass nothing higher than U+FFFD.
void appendUnicodeEscape(std::string& out, char32_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += hexDigit(unit >> shift);
    }
}

} // namespace

std::string jsonStringLiteral(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence sequence = decodeUtf8(text, i);
        const std::string_view bytes = text.substr(i, sequence.length);
        const char32_t code_point = sequence.code_point;
        // Advances before the validity check, so the continue below moves past a bad sequence
        // instead of decoding it again.
        i += sequence.length;
        if (!sequence.valid) {
            appendUnicodeEscape(out, kReplacementCharacter);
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
            if (code_point < 0x20 || code_point == 0x7F || code_point == '<' || code_point == '>' ||
                code_point == '&' || code_point == 0x2028 || code_point == 0x2029) {
                appendUnicodeEscape(out, code_point);
            } else {
                out.append(bytes);
            }
        }
    }
    out += '"';
    return out;
}

std::string settingsScript(std::optional<std::string_view> api_key,
                           std::optional<std::string_view> api_base_url, std::string_view model) {
    // A getter, because Object.freeze would pin a plain property to the key known at start; this
    // one reads the closure's variable, which tidewispSetApiKey changes.
    std::string settings = "{get apiKey() { return apiKey; }, model: " + jsonStringLiteral(model);
    if (api_base_url && !api_base_url->empty()) {
        settings += ", apiBaseUrl: " + jsonStringLiteral(*api_base_url);
    }
    settings += "}";
    // The function scope keeps apiKey and define from becoming globals. Focus waits for
    // DOMContentLoaded because the script runs before the chat field exists.
    return "(() => {\n"
           "let apiKey = " +
           jsonStringLiteral(api_key.value_or("")) +
           ";\n"
           "const define = (name, value, enumerable) => Object.defineProperty(globalThis, name, "
           "{value, writable: false, configurable: false, enumerable});\n"
           "define(\"tidewispSettings\", Object.freeze(" +
           settings +
           "), true);\n"
           "define(\"tidewispSetApiKey\", (key) => { if (typeof key === \"string\") apiKey = "
           "key; }, false);\n"
           "if (typeof document !== \"undefined\") document.addEventListener(\"DOMContentLoaded\", "
           "() => { " +
           focusPromptScript() +
           " }, {once: true});\n"
           "})();\n";
}

std::string apiKeyUpdateScript(std::string_view api_key) {
    // "?." skips the call where the setter is not defined, and the closing "undefined" makes the
    // script evaluate to nothing.
    return "globalThis.tidewispSetApiKey?.(" + jsonStringLiteral(api_key) + "); undefined;";
}

std::string startMusicScript() {
    // The event's name is the page's START_MUSIC_EVENT (web/scripts/media-pane.js).
    return "document.dispatchEvent(new Event(\"tidewisp-start-music\")); undefined;";
}

std::string focusPromptScript() {
    return "document.getElementById(\"chatSubmit\")?.focus({preventScroll: true});";
}

std::string originGuardedScript(std::string_view origin, std::string_view script) {
    // The closing brace directly follows the script, so a script ending in a line comment needs
    // its own newline. Origins must match exactly, without a trailing slash.
    return "if (window.location.origin === " + jsonStringLiteral(origin) + ") {\n" +
           std::string(script) + "}\n";
}

} // namespace tidewisp
