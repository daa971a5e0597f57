// Absolute URLs: a small strict parser (scheme, authority, path, query, fragment) and the
// origin a URL belongs to, enough for the descriptor's literals and the shell's origin checks.
#pragma once

#include "base/expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

struct Url {
    std::string scheme; // lower case
    bool has_authority = false;
    std::string userinfo; // without the "@"
    std::string host;     // lower case; IPv6 literals keep their brackets
    std::optional<std::uint16_t> port;
    std::string path;                    // "/" for an empty path of a URL with an authority
    std::optional<std::string> query;    // without the "?"
    std::optional<std::string> fragment; // without the "#"
    friend bool operator==(const Url&, const Url&) = default;
};

// Only absolute URLs. Spaces, control bytes and bytes outside ASCII are rejected, as are
// "http" and "https" URLs without a host.
Expected<Url, std::string> parseUrl(std::string_view text);
std::string toString(const Url& url);

// "scheme://host[:port]" with the scheme's default port left out; nothing for URLs without a
// host or with user information (such URLs never belong to the application origin).
std::optional<std::string> originOf(const Url& url);

// True when text parses as a URL whose origin is exactly `origin`.
bool isUrlOfOrigin(std::string_view text, std::string_view origin);

} // namespace tidewisp
