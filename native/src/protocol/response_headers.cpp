// The one place that decides which response headers reach a web view, and how they are spelt.
#include "protocol/response_headers.h"

namespace tidewisp {
namespace {

// Line breaks, other control characters, DEL and every byte from 0x80 up fail; an empty value
// passes.
bool carriesSafely(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (!(byte == '\t' || (byte >= 0x20 && byte <= 0x7E))) {
            return false;
        }
    }
    return true;
}

// Changes ASCII letters only, whatever the locale.
std::string lowerCased(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

} // namespace

HeaderList webViewHeaders(const AssetResponse& response) {
    HeaderList headers;
    headers.reserve(response.headers.size() + 1);
    headers.emplace_back("content-type", response.content_type);
    // A header that fails the check is dropped by itself; the others keep their order.
    for (const auto& [name, value] : response.headers) {
        if (carriesSafely(value)) {
            headers.emplace_back(lowerCased(name), value);
        }
    }
    return headers;
}

// Names and values are written unescaped, so a line break inside one would start a new header.
// Pass the list from webViewHeaders, which has already dropped such values.
std::string headerLines(const HeaderList& headers) {
    std::string text;
    for (const auto& [name, value] : headers) {
        text += name;
        text += ": ";
        text += value;
        text += '\n';
    }
    return text;
}

} // namespace tidewisp
