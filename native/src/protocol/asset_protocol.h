// Answers the web view's requests for the application origin from the asset bundle:
// request URI in, response (or not found) out. Pure apart from the fallback line on stderr.
// Each shell turns the response into its engine's form (response_headers.h, reason_phrase.h).
#pragma once

#include "base/expected.h"
#include "bundle/asset_bundle.h"

#include <cstddef>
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

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct AssetProtocol {
    std::string origin; // the value of Access-Control-Allow-Origin
    const AssetBundle* bundle = nullptr;
    // Where the fallback line goes; null means standard error (tools that must stay quiet,
    // such as fuzzers, pass their own).
    void (*report_fallback)(std::string_view line) = nullptr;
    // A request for one byte range of a file gets that part (206) instead of the whole file.
    bool answers_ranges = false;
    // A file at least this large asked for whole (not a document, not in stored form) is
    // decoded as it is read (AssetBody::rest), only for a shell whose stream does that; else
    // whole before the answer, where damage anywhere still makes it a miss.
    std::size_t streams_from = SIZE_MAX;
};

struct AssetRequest {
    std::string uri; // internal form: "tidewisp://localhost" + path [+ query] [+ fragment]
    std::string method;
    HeaderList headers;             // passed along, never read
    std::vector<std::uint8_t> body; // passed along, never read
};

// An answer's bytes. A file kept in stored form (pictures, music, fonts that barely shrink) is
// handed out as the executable's own read-only pieces of it, neither decoded nor copied; any
// other file is decoded, a large one possibly only its first bytes, the rest by `rest`.
struct AssetBody {
    std::vector<std::uint8_t> decoded;
    std::vector<std::span<const std::uint8_t>> stored; // live as long as the bundle
    // The file's stream in the executable: clean pages a shell may drop from memory once the
    // answer has been read, since a later read maps them again.
    std::span<const std::uint8_t> source;
    // The bytes after `decoded`, decoded as they are read; a damaged stream found there can only
    // end the answer with a read error.
    std::optional<AssetDecoder> rest;
};

// The pieces in hand, in order: `stored` when it holds the file, else `decoded` as one piece.
std::vector<std::span<const std::uint8_t>> bodyParts(const AssetBody& body);
// The whole answer's length, `rest` included.
std::size_t bodySize(const AssetBody& body);
// One buffer of the pieces in hand, for the shells and tools that hand over a copy anyway (they
// never ask for `rest`).
std::vector<std::uint8_t> flatBody(const AssetBody& body);

struct AssetResponse {
    std::uint16_t status = 200;
    std::string content_type;
    HeaderList headers; // exactly one: Access-Control-Allow-Origin
    AssetBody body;
};

struct AssetNotFound {
    std::string path; // the lookup path P
};

// One satisfiable range of a file of `size` bytes, both ends included.
struct ByteRange {
    std::size_t first = 0;
    std::size_t last = 0;
};

// The range a Range header asks for ("bytes=F-L", "bytes=F-" or "bytes=-N"), or nothing for
// any other value, several ranges, or one that lies past the end: then the whole file.
std::optional<ByteRange> byteRangeFor(std::string_view header, std::size_t size);

Expected<AssetResponse, AssetNotFound> serveAsset(const AssetProtocol& protocol,
                                                  const AssetRequest& request);
std::string resolveAssetPath(std::string_view request_uri);
std::string_view contentTypeFor(std::span<const std::uint8_t> body, std::string_view lookup_path);

} // namespace tidewisp
