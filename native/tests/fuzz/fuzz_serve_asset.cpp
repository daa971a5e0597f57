// Fuzz target: any request URI over the fixture bundle resolves to a lookup path and is answered
// with status 200 and exactly two header lines (the fixture has a home page, so never not found).
#include "protocol/asset_protocol.h"
#include "protocol/response_headers.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace tidewisp::testing {
const AssetBundle& fixtureBundle();
}

namespace {
std::size_t fallback_lines = 0;
void countFallback(std::string_view line) {
    if (line.find('\n') != line.size() - 1) {
        std::abort(); // one line, whatever the path held
    }
    ++fallback_lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the form: under the application origin, or a raw URI.
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string uri = (data[0] & 1) ? std::string(tidewisp::kLinuxOrigin) + rest : rest;
    tidewisp::resolveAssetPath(uri);

    const tidewisp::AssetProtocol protocol{std::string(tidewisp::kLinuxOrigin),
                                           &tidewisp::testing::fixtureBundle(), countFallback};
    fallback_lines = 0;
    const auto answer = tidewisp::serveAsset(protocol, tidewisp::AssetRequest{uri, "GET", {}, {}});
    if (!answer || answer->status != 200 || answer->headers.size() != 1 ||
        answer->content_type.empty() || fallback_lines > 1) {
        std::abort();
    }
    const std::string text = tidewisp::headerLines(tidewisp::webViewHeaders(*answer));
    std::size_t lines = 0;
    for (const char c : text) {
        lines += c == '\n';
    }
    if (lines != 2 || text.rfind("content-type: ", 0) != 0) {
        std::abort();
    }
    return 0;
}
