// Fuzz target: contentTypeFor always names a type, and ".svg" paths are always SVG.
#include "protocol/asset_protocol.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte says how much of the rest is the path; the remainder is the body.
    const std::size_t path_size = std::min<std::size_t>(data[0], size - 1);
    const std::string_view path(reinterpret_cast<const char*>(data + 1), path_size);
    const std::span<const std::uint8_t> body(data + 1 + path_size, size - 1 - path_size);
    const std::string_view type = tidewisp::contentTypeFor(body, path);
    if (type.empty() || type.find('/') == std::string_view::npos) {
        std::abort();
    }
    for (const char c : type) {
        if (c <= ' ' || c > '~') {
            std::abort();
        }
    }
    if (path.ends_with(".svg") && type != "image/svg+xml") {
        std::abort();
    }
    return 0;
}
