// Answers the web view's requests for the application origin from the asset bundle:
// request URI in, response (or not found) out. Pure apart from the fallback line on stderr.
#pragma once

#include "asset_bundle.h"
#include "expected.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tidewisp {

inline constexpr std::string_view kAppScheme = "tidewisp";
inline constexpr std::string_view kLinuxOrigin = "tidewisp://localhost";
inline constexpr std::string_view kWindowsOrigin = "https://tidewisp.localhost";

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct AssetProtocol {
    std::string origin; // the value of Access-Control-Allow-Origin
    const AssetBundle* bundle = nullptr;
    // Where the fallback line goes; null means standard error (tools that must stay quiet,
    // such as fuzzers, pass their own).
    void (*report_fallback)(std::string_view line) = nullptr;
};

struct AssetRequest {
    std::string uri; // internal form: "tidewisp://localhost" + path [+ query] [+ fragment]
    std::string method;
    HeaderList headers;             // passed along, never read
    std::vector<std::uint8_t> body; // passed along, never read
};

struct AssetResponse {
    std::uint16_t status = 200;
    std::string content_type;
    HeaderList headers; // exactly one: Access-Control-Allow-Origin
    std::vector<std::uint8_t> body;
};

struct AssetNotFound {
    std::string path; // the lookup path P
};

Expected<AssetResponse, AssetNotFound> serveAsset(const AssetProtocol& protocol,
                                                  const AssetRequest& request);
std::string resolveAssetPath(std::string_view request_uri);
std::string_view contentTypeFor(std::span<const std::uint8_t> body, std::string_view lookup_path);

// What a shell hands its web view: "content-type: ...\n" then each header "name: value\n",
// names in lower case, headers with values outside visible ASCII, space and tab left out.
std::string responseHeaderText(const AssetResponse& response);
std::string_view reasonPhraseFor(std::uint16_t status);

// The WebView2 side's request URL in internal form: nothing unless the URL begins with
// "https://{scheme}." ("http://" for a plain-HTTP origin); otherwise every occurrence of that
// prefix becomes "{scheme}://". "https://tidewisp.localhost/about?x=1" ->
// "tidewisp://localhost/about?x=1".
std::optional<std::string> internalUriFromWebViewUrl(std::string_view url,
                                                     std::string_view scheme = kAppScheme,
                                                     bool plain_http_origin = false);

// Bytes read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8Lossy(std::string_view bytes);

} // namespace tidewisp
