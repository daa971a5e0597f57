// Builds the settings start-up script; every value goes in as a JSON string literal.
#include "settings_script.h"

#include <cstdio>

namespace tidewisp::windows {

// Builds JavaScript source text that defines the page's settings object. The script builder passes
// the origin, the key and the optional base address through the literal function, which adds the
// surrounding quotes itself, so no value can end its string early and be read as code.
std::string jsonStringLiteral(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else if (c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ||
                        static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
                out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                // U+2028 is the three bytes E2 80 A8; two are skipped here and the loop's own step
                // passes the third.
                i += 2;
            } else {
                // Other bytes, including those of multi-byte UTF-8 characters, go through
                // unchanged.
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string settingsScript(std::string_view origin, std::string_view api_key,
                           const std::optional<std::string>& api_base_url) {
    std::string settings = "{\"apiKey\":" + jsonStringLiteral(api_key);
    // An address that is present but empty is still written, as "".
    if (api_base_url) settings += ",\"apiBaseUrl\":" + jsonStringLiteral(*api_base_url);
    settings += "}";
    return "(() => {\n"
           "  if (window.location.origin !== " + jsonStringLiteral(origin) + ") return;\n"
           "  Object.defineProperty(window, \"tidewispSettings\", {\n"
           "    value: Object.freeze(" + settings + "),\n"
           "    enumerable: true, configurable: false, writable: false,\n"
           "  });\n"
           "})();\n";
}

} // namespace tidewisp::windows
