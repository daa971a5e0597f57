// Absolute URL parsing in the generic "scheme:[//authority]path[?query][#fragment]" form.
#include "base/url.h"

namespace tidewisp {
namespace {

using ParseError = Unexpected<std::string>;

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Changes only A to Z and does not depend on the locale, so schemes and hosts compare the same
// everywhere.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = lower(c);
    }
    return out;
}

// Expects the scheme in lower case, as parseUrl stores it. Schemes without an entry give nothing,
// which makes originOf keep their port.
std::optional<std::uint16_t> defaultPortOf(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    return std::nullopt;
}

// Percent escapes pass through as written; nothing decodes them.
bool isHostChar(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%';
}

} // namespace

Expected<Url, std::string> parseUrl(std::string_view text) {
    for (char c : text) {
        // Through the cast, bytes from 0x80 up compare as 128 to 255 whether or not char is
        // signed.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            return ParseError{"URL holds a space, control or non-ASCII byte"};
        }
    }
    const std::size_t colon = text.find(':');
    // The order matters: an empty text has no colon, so text[0] is read only when there is a
    // character.
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) {
        return ParseError{"URL has no scheme"};
    }
    for (char c : text.substr(0, colon)) {
        if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.')) {
            return ParseError{"invalid character in URL scheme"};
        }
    }
    Url url;
    url.scheme = lowered(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // The fragment is cut before the query because it may contain '?': "a:b#c?d" has the fragment
    // "c?d" and no query. A bare '#' gives an empty fragment, which is distinct from none.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }

    if (rest.starts_with("//")) {
        url.has_authority = true;
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);

        // The last '@' separates, so "a@b@c" splits into the user information "a@b" and the host
        // "c".
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            url.userinfo = std::string(authority.substr(0, at));
            authority = authority.substr(at + 1);
        }
        std::string_view host = authority;
        std::string_view port;
        // Brackets are handled apart because the colons inside them do not start a port. In
        // "[::1]:8080" the bracket closes at 4, leaving the host "[::1]" and ":8080" after it.
        if (authority.starts_with("[")) {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos) {
                return ParseError{"unterminated IPv6 address in URL"};
            }
            host = authority.substr(0, close + 1);
            const std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') {
                    return ParseError{"unexpected text after IPv6 address in URL"};
                }
                port = after.substr(1);
            }
            for (char c : host.substr(1, host.size() - 2)) {
                if (!(isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'f') || c == ':' || c == '.')) {
                    return ParseError{"invalid IPv6 address in URL"};
                }
            }
        } else {
            // Splitting at the first colon leaves any further one in the port, so "h:1:2" fails as
            // an invalid port.
            if (const std::size_t port_colon = authority.find(':');
                port_colon != std::string_view::npos) {
                host = authority.substr(0, port_colon);
                port = authority.substr(port_colon + 1);
            }
            for (char c : host) {
                if (!isHostChar(c)) {
                    return ParseError{"invalid character in URL host"};
                }
            }
        }
        url.host = lowered(host);
        if (!port.empty()) {
            unsigned value = 0;
            for (char c : port) {
                if (!isDigit(c)) {
                    return ParseError{"invalid URL port"};
                }
                value = value * 10 + static_cast<unsigned>(c - '0');
                // Checking after each digit keeps value at 655359 or less (65535 * 10 + 9), so a
                // long run of digits cannot overflow it.
                if (value > 65535) {
                    return ParseError{"URL port out of range"};
                }
            }
            url.port = static_cast<std::uint16_t>(value);
        }
        url.path = rest.empty() ? "/" : std::string(rest);
    } else {
        url.path = std::string(rest);
    }

    if ((url.scheme == "http" || url.scheme == "https") && url.host.empty()) {
        return ParseError{"URL has no host"};
    }
    return url;
}

std::string toString(const Url& url) {
    std::string text = url.scheme + ":";
    if (url.has_authority) {
        text += "//";
        if (!url.userinfo.empty()) {
            text += url.userinfo + "@";
        }
        text += url.host;
        if (url.port) {
            text += ":" + std::to_string(*url.port);
        }
    }
    text += url.path;
    if (url.query) {
        text += "?" + *url.query;
    }
    if (url.fragment) {
        text += "#" + *url.fragment;
    }
    return text;
}

std::optional<std::string> originOf(const Url& url) {
    if (!url.has_authority || url.host.empty() || !url.userinfo.empty()) {
        return std::nullopt;
    }
    std::string origin = url.scheme + "://" + url.host;
    if (url.port && url.port != defaultPortOf(url.scheme)) {
        origin += ":" + std::to_string(*url.port);
    }
    return origin;
}

bool isUrlOfOrigin(std::string_view text, std::string_view origin) {
    const auto url = parseUrl(text);
    if (!url) {
        return false;
    }
    const auto url_origin = originOf(*url);
    return url_origin && *url_origin == origin;
}

} // namespace tidewisp
