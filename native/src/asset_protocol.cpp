// The asset protocol's pure core: request URI -> lookup path -> first key that decodes -> answer.
#include "asset_protocol.h"

#include "content_type.h"

#include <cstdio>

namespace tidewisp {
namespace {

// Turns a request URI into a lookup path, tries that path and its fallbacks against the bundle
// until one decodes, and builds a response around the decoded bytes. serveAsset drives this:
// resolveAssetPath strips host and query, undoes percent escapes and repairs the UTF-8, then
// contentTypeFor labels whichever body was found. The other public functions work at the web
// view's edge, rewriting its URLs into the internal form and rendering headers and status codes as
// text. Nothing is kept between calls; the bundle, the origin and the log sink all arrive through
// AssetProtocol.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Works on bytes, so the result may be invalid UTF-8 and the caller has to repair it. A malformed
// or cut-off escape is copied through literally: "%zz" and a final "%4" stay as they are, while
// "%41" becomes "A" (4 * 16 + 1 = 65).
std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // Together with the loop's own increment this steps over all three characters, so
                // a decoded '%' is never read again as the start of another escape: "%2541" gives
                // "%41", not "A".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The path is untrusted: control characters would let a URL forge or garble log lines.
std::string printableForLog(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F are control characters too, but in UTF-8 they take two bytes, 0xC2 and
        // then 0x80 to 0x9F, so the single-byte tests below would miss them.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            // For the two-byte form the second byte equals the code point, so C2 85 is shown as
            // \x85; the increment consumes that byte so that it is not printed again.
            const auto code = c1 ? static_cast<unsigned char>(text[++i]) : byte;
            out += "\\x";
            out += kHex[code >> 4];
            out += kHex[code & 0xF];
        } else {
            out += text[i];
        }
    }
    return out;
}

// Called after the exact path has failed and before the ".html" candidate is tried, so the line
// announces the next attempt and not its success.
void reportFallback(const AssetProtocol& protocol, std::string_view lookup_path) {
    const std::string shown = printableForLog(lookup_path);
    const std::string line = "Asset `" + shown + "` not found; fallback to " + shown + ".html\n";
    if (protocol.report_fallback != nullptr) {
        protocol.report_fallback(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr); // one write: one line, even across threads
}

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test has to come first, because the unsigned subtraction would wrap for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

// Copies well-formed sequences unchanged and always moves on by at least one byte, so it ends on
// any input. The output can be up to three times as long as the input, since one bad byte becomes
// the three bytes of U+FFFD.
std::string utf8Lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto at = [&](std::size_t i) {
        return static_cast<unsigned char>(bytes[i]);
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = at(i);
        std::size_t length = 0;
        // Narrowing the second byte is enough to reject overlong forms (after E0 and F0),
        // surrogates (after ED) and code points above U+10FFFF (after F4); later bytes use the
        // full 80 to BF range.
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        // Replace the longest prefix of a valid sequence (or the lone bad byte) by one U+FFFD.
        std::size_t valid = 1;
        // A length of 0 marks a byte that cannot start a sequence and skips the loop. For E2 82 41
        // the loop stops at 41 with valid at 2, so E2 82 becomes one U+FFFD and 41 is read afresh
        // as "A".
        while (length != 0 && valid < length && i + valid < bytes.size()) {
            const unsigned char next = at(i + valid);
            const unsigned char min = valid == 1 ? low : 0x80;
            const unsigned char max = valid == 1 ? high : 0xBF;
            if (next < min || next > max) {
                break;
            }
            ++valid;
        }
        if (length != 0 && valid == length) {
            out.append(bytes.substr(i, length));
        } else {
            out += "\xEF\xBF\xBD";
        }
        i += valid;
    }
    return out;
}

std::string resolveAssetPath(std::string_view request_uri) {
    std::string_view uri = request_uri.substr(0, request_uri.find_first_of("?#"));
    const std::string prefix = std::string(kAppScheme) + "://localhost";
    std::string_view path;
    // Only "localhost" itself is the application host: "localhost.example" or a port after it
    // is another host, which gets the home page like any other.
    if (uri.starts_with(prefix) && (uri.size() == prefix.size() || uri[prefix.size()] == '/')) {
        // What remains is either empty or begins with '/', which the final substr(1) relies on.
        // For another host path stays empty and the result is "index.html".
        path = uri.substr(prefix.size());
    }
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    // Decoding comes before the repair because a character may be spread over several escapes,
    // such as "%C3%A9", and is only valid once its bytes are joined.
    std::string decoded = utf8Lossy(percentDecode(path));
    if (decoded.empty()) {
        return "index.html";
    }
    return decoded.substr(1);
}

Expected<AssetResponse, AssetNotFound> serveAsset(const AssetProtocol& protocol,
                                                  const AssetRequest& request) {
    const std::string lookup_path = resolveAssetPath(request.uri);
    std::optional<std::vector<std::uint8_t>> body;
    AssetKey served;
    // Overwrites both served and body, so after the chain below they describe the last candidate
    // tried. A null bundle fails every attempt and ends in AssetNotFound.
    const auto attempt = [&](std::string_view path) {
        served = assetKeyFrom(path);
        body = protocol.bundle != nullptr ? get(*protocol.bundle, served) : std::nullopt;
        return body.has_value();
    };
    // For "about" the order is "about", "about.html", "about/index.html", "index.html", stopping
    // at the first that decodes. The comma expression logs once, only when the exact path fails.
    // An entry that is present but does not decode counts as a miss, and the error carries the
    // requested path, not the last candidate.
    const bool found = attempt(lookup_path) ||
                       (reportFallback(protocol, lookup_path), attempt(lookup_path + ".html")) ||
                       attempt(lookup_path + "/index.html") || attempt("index.html");
    if (!found) {
        return Unexpected{AssetNotFound{lookup_path}};
    }
    AssetResponse response;
    // Tests the key that answered, not the requested path, so a page reached through a fallback is
    // included.
    if (endsWith(served.text, ".html")) {
        const std::string_view raw(reinterpret_cast<const char*>(body->data()), body->size());
        std::string text = utf8Lossy(raw);
        if (text.size() != raw.size()) {
            body->assign(text.begin(), text.end());
        }
    }
    response.status = 200;
    // Must run before the body is moved out below. The extension comes from the requested path,
    // even when a fallback key supplied the bytes.
    response.content_type = std::string(contentTypeFor(*body, lookup_path));
    response.headers.emplace_back("Access-Control-Allow-Origin", protocol.origin);
    response.body = std::move(*body);
    return response;
}

std::string_view contentTypeFor(std::span<const std::uint8_t> body, std::string_view lookup_path) {
    // An .svg path goes straight to its extension. For others the sniffed type wins, except
    // "text/plain", which is too general to override what the extension says.
    if (!endsWith(lookup_path, ".svg")) {
        const auto sniffed = sniffContentType(body);
        if (sniffed && *sniffed != "text/plain") {
            return *sniffed;
        }
    }
    return contentTypeForExtension(lookup_path);
}

std::string responseHeaderText(const AssetResponse& response) {
    const auto acceptable = [](std::string_view value) {
        for (const char c : value) {
            // Without the cast, bytes from 0x80 up would be negative where char is signed.
            const auto byte = static_cast<unsigned char>(c);
            if (!(byte == '\t' || (byte >= 0x20 && byte <= 0x7E))) {
                return false;
            }
        }
        return true;
    };
    std::string text = "content-type: " + response.content_type + "\n";
    for (const auto& [name, value] : response.headers) {
        if (!acceptable(value)) {
            // The header is dropped whole, since a line break inside a value would start a new
            // line in this line-based text.
            continue;
        }
        for (const char c : name) {
            text += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        text += ": ";
        text += value;
        text += '\n';
    }
    return text;
}

// The views refer to string literals and stay valid for the whole run. A status without a case
// gets the default phrase, so the result is never empty.
std::string_view reasonPhraseFor(std::uint16_t status) {
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 102:
        return "Processing";
    case 103:
        return "Early Hints";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 203:
        return "Non-Authoritative Information";
    case 204:
        return "No Content";
    case 205:
        return "Reset Content";
    case 206:
        return "Partial Content";
    case 207:
        return "Multi-Status";
    case 208:
        return "Already Reported";
    case 226:
        return "IM Used";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 305:
        return "Use Proxy";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 407:
        return "Proxy Authentication Required";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 417:
        return "Expectation Failed";
    case 418:
        return "I'm a teapot";
    case 421:
        return "Misdirected Request";
    case 422:
        return "Unprocessable Entity";
    case 423:
        return "Locked";
    case 424:
        return "Failed Dependency";
    case 425:
        return "Too Early";
    case 426:
        return "Upgrade Required";
    case 428:
        return "Precondition Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 451:
        return "Unavailable For Legal Reasons";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    case 506:
        return "Variant Also Negotiates";
    case 507:
        return "Insufficient Storage";
    case 508:
        return "Loop Detected";
    case 510:
        return "Not Extended";
    case 511:
        return "Network Authentication Required";
    default:
        return "OK";
    }
}

std::optional<std::string> internalUriFromWebViewUrl(std::string_view url, std::string_view scheme,
                                                     bool plain_http_origin) {
    const std::string web_prefix =
        std::string(plain_http_origin ? "http://" : "https://") + std::string(scheme) + ".";
    if (!url.starts_with(web_prefix)) {
        return std::nullopt;
    }
    const std::string internal_prefix = std::string(scheme) + "://";
    std::string out;
    // Enough for the whole result, because each replacement is shorter than the prefix it
    // replaces.
    out.reserve(url.size());
    std::size_t from = 0;
    // The starts_with test guarantees a first match at 0, so nothing is copied ahead of it. Each
    // search resumes after the replaced prefix, and the text behind the last match is appended
    // after the loop.
    for (std::size_t at = url.find(web_prefix); at != std::string_view::npos;
         at = url.find(web_prefix, from)) {
        out.append(url.substr(from, at - from));
        out += internal_prefix;
        from = at + web_prefix.size();
    }
    out.append(url.substr(from));
    return out;
}

} // namespace tidewisp
