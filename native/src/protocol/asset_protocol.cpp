// The asset protocol's pure core: request URI -> lookup path -> first key that decodes -> answer.
#include "protocol/asset_protocol.h"

#include "base/hex_digits.h"
#include "base/utf8.h"
#include "protocol/content_type.h"

#include <algorithm>
#include <cstdio>

namespace tidewisp {
namespace {

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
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
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            const auto code = c1 ? static_cast<unsigned char>(text[++i]) : byte;
            out += "\\x";
            out += hexDigit(code >> 4);
            out += hexDigit(code);
        } else {
            out += text[i];
        }
    }
    return out;
}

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
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The files a lookup path may mean, in the order they are tried: the file itself, the page of
// that name, the folder's index page, and last the home page, so that every path gets a page.
// A damaged entry counts as missing, so its request goes on to the next candidate.
struct Candidate {
    std::string_view suffix; // appended to the lookup path
    bool whole_path;         // the suffix alone is the path: the home page
    bool reported;           // the fallback line goes out just before this try
};

constexpr Candidate kCandidates[] = {
    {"", false, false},
    {".html", false, true},
    {"/index.html", false, false},
    {"index.html", true, false},
};

AssetKey candidateKey(const Candidate& candidate, const std::string& lookup_path) {
    if (candidate.whole_path) {
        return assetKeyFrom(candidate.suffix);
    }
    if (candidate.suffix.empty()) {
        return assetKeyFrom(lookup_path);
    }
    return assetKeyFrom(lookup_path + std::string(candidate.suffix));
}

// A streamed file's first piece is decoded before the answer: a stream damaged at its start is
// still a miss, and the type is sniffed from it (no sniffer reads further).
constexpr std::size_t kStreamedHead = 8192;

// The file behind `entry` up to byte `end` (exclusive), pieces borrowed from the bundle where
// it is stored whole, or only its head with the decode kept going when `streamed`; nothing when
// its stream is damaged.
std::optional<AssetBody> readBody(const AssetEntry& entry, std::size_t end, bool streamed) {
    if (auto stored = storedContent(entry)) {
        return AssetBody{{}, std::move(*stored), entry.data, std::nullopt};
    }
    if (streamed) {
        AssetDecoder decoder = startDecoding(entry);
        std::vector<std::uint8_t> head(std::min<std::size_t>(kStreamedHead, entry.decoded_size));
        const auto written = decodeNext(decoder, head);
        if (!written || *written != head.size()) {
            return std::nullopt;
        }
        return AssetBody{std::move(head), {}, entry.data, std::move(decoder)};
    }
    if (auto decoded = decodeAssetPrefix(entry, end)) {
        return AssetBody{std::move(*decoded), {}, entry.data, std::nullopt};
    }
    return std::nullopt;
}

// Only the bytes of `range` stay in the body.
void keepRange(AssetBody& body, ByteRange range) {
    if (body.stored.empty()) {
        body.decoded.resize(range.last + 1);
        body.decoded.erase(body.decoded.begin(),
                           body.decoded.begin() + static_cast<std::ptrdiff_t>(range.first));
        return;
    }
    std::vector<std::span<const std::uint8_t>> kept;
    std::size_t at = 0;
    for (const auto part : body.stored) {
        const std::size_t begin = std::max(at, range.first);
        const std::size_t end = std::min(at + part.size(), range.last + 1);
        if (begin < end) {
            kept.push_back(part.subspan(begin - at, end - begin));
        }
        at += part.size();
    }
    body.stored = std::move(kept);
}

// The answer becomes the part `range` of a file of `size` bytes.
void keepPart(AssetResponse& response, ByteRange range, std::size_t size) {
    keepRange(response.body, range);
    response.status = 206;
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                       std::to_string(range.last) + "/" +
                                                       std::to_string(size));
}

std::optional<std::string_view> rangeHeader(const HeaderList& headers) {
    for (const auto& [name, value] : headers) {
        if (name.size() == 5 && std::equal(name.begin(), name.end(), "range", [](char a, char b) {
                return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
            })) {
            return value;
        }
    }
    return std::nullopt;
}

AssetResponse answer(const AssetProtocol& protocol, const AssetKey& served,
                     std::string_view lookup_path, AssetBody body) {
    if (endsWith(served.text, ".html")) {
        if (!body.stored.empty()) {
            body = AssetBody{flatBody(body), {}, body.source, std::nullopt};
        }
        const std::string_view raw(reinterpret_cast<const char*>(body.decoded.data()),
                                   body.decoded.size());
        // Compared whole: a cut-off four-byte sequence is replaced by three bytes.
        if (std::string text = utf8Lossy(raw); text != raw) {
            body.decoded.assign(text.begin(), text.end());
        }
    }
    // Signatures sit in the first bytes; a stored piece is a whole MiB unless it is the file.
    const auto parts = bodyParts(body);
    const std::span<const std::uint8_t> head =
        parts.empty() ? std::span<const std::uint8_t>{} : parts.front();
    AssetResponse response;
    response.status = 200;
    response.content_type = std::string(contentTypeFor(head, lookup_path));
    response.headers.emplace_back("Access-Control-Allow-Origin", protocol.origin);
    response.body = std::move(body);
    return response;
}

} // namespace

std::string resolveAssetPath(std::string_view request_uri) {
    std::string_view uri = request_uri.substr(0, request_uri.find_first_of("?#"));
    const std::string prefix = std::string(kAppScheme) + "://localhost";
    std::string_view path;
    // Only "localhost" itself is the application host: "localhost.example" or a port after it
    // is another host, which gets the home page like any other.
    if (uri.starts_with(prefix) && (uri.size() == prefix.size() || uri[prefix.size()] == '/')) {
        path = uri.substr(prefix.size());
    }
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    std::string decoded = utf8Lossy(percentDecode(path));
    if (decoded.empty()) {
        return "index.html";
    }
    return decoded.substr(1);
}

Expected<AssetResponse, AssetNotFound> serveAsset(const AssetProtocol& protocol,
                                                  const AssetRequest& request) {
    const std::string lookup_path = resolveAssetPath(request.uri);
    const auto range_header = protocol.answers_ranges ? rangeHeader(request.headers) : std::nullopt;
    for (const Candidate& candidate : kCandidates) {
        if (candidate.reported) {
            reportFallback(protocol, lookup_path);
        }
        const AssetKey key = candidateKey(candidate, lookup_path);
        const AssetEntry* entry =
            protocol.bundle != nullptr ? findAssetEntry(*protocol.bundle, key.text) : nullptr;
        if (entry == nullptr) {
            continue;
        }
        // Documents are rewritten as text, which may change their length: always whole.
        const auto range = range_header && !endsWith(key.text, ".html")
                               ? byteRangeFor(*range_header, entry->decoded_size)
                               : std::nullopt;
        // The first bytes are decoded in any case: the content type comes from them.
        const bool streamed = !range_header && !endsWith(key.text, ".html") &&
                              entry->decoded_size >= protocol.streams_from;
        auto body = readBody(*entry, range ? range->last + 1 : entry->decoded_size, streamed);
        if (!body) {
            continue;
        }
        AssetResponse response = answer(protocol, key, lookup_path, std::move(*body));
        if (range) {
            keepPart(response, *range, entry->decoded_size);
        }
        return response;
    }
    return Unexpected{AssetNotFound{lookup_path}};
}

std::optional<ByteRange> byteRangeFor(std::string_view header, std::size_t size) {
    constexpr std::string_view kUnit = "bytes=";
    if (!header.starts_with(kUnit) || size == 0) {
        return std::nullopt;
    }
    const std::string_view spec = header.substr(kUnit.size());
    const std::size_t dash = spec.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    // Digits only, and no more than a size can hold; empty gives nothing.
    const auto number = [](std::string_view digits) -> std::optional<std::size_t> {
        if (digits.empty() || digits.size() > 15) {
            return std::nullopt;
        }
        std::size_t value = 0;
        for (const char digit : digits) {
            if (digit < '0' || digit > '9') {
                return std::nullopt;
            }
            value = value * 10 + static_cast<std::size_t>(digit - '0');
        }
        return value;
    };
    const auto first = number(spec.substr(0, dash));
    const auto last = number(spec.substr(dash + 1));
    if (!first) {
        // The last N bytes.
        if (!last || *last == 0 || dash != 0) {
            return std::nullopt;
        }
        return ByteRange{size - std::min(*last, size), size - 1};
    }
    if (*first >= size || (last && *last < *first) || (!last && dash + 1 != spec.size())) {
        return std::nullopt;
    }
    return ByteRange{*first, last ? std::min(*last, size - 1) : size - 1};
}

std::vector<std::span<const std::uint8_t>> bodyParts(const AssetBody& body) {
    if (!body.stored.empty()) {
        return body.stored;
    }
    return {std::span<const std::uint8_t>(body.decoded)};
}

std::size_t bodySize(const AssetBody& body) {
    std::size_t size =
        body.rest ? body.rest->entry.decoded_size - body.rest->produced : std::size_t{0};
    for (const auto part : bodyParts(body)) {
        size += part.size();
    }
    return size;
}

std::vector<std::uint8_t> flatBody(const AssetBody& body) {
    std::vector<std::uint8_t> flat;
    flat.reserve(bodySize(body));
    for (const auto part : bodyParts(body)) {
        flat.insert(flat.end(), part.begin(), part.end());
    }
    return flat;
}

std::string_view contentTypeFor(std::span<const std::uint8_t> body, std::string_view lookup_path) {
    if (!endsWith(lookup_path, ".svg")) {
        const auto sniffed = sniffContentType(body);
        if (sniffed && *sniffed != "text/plain") {
            return *sniffed;
        }
    }
    return contentTypeForExtension(lookup_path);
}

} // namespace tidewisp
