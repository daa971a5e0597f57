// Fuzz target: key normalisation never yields a malformed key, and is idempotent.
#include "bundle/asset_key.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

// Turns arbitrary bytes into a key and aborts, which the fuzzer reports as a crash, if the key
// breaks a rule. Normalising the key again must change nothing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const std::string key = tidewisp::assetKeyFrom(path).text;
    if (key.empty() || key[0] != '/' || key.find('\\') != std::string::npos) {
        std::abort();
    }
    if (key != "/" && key.back() == '/') {
        std::abort();
    }
    // Walks the segments between slashes; "/" alone has none. In "/a//b" the second segment starts
    // and ends at 3, so it is empty and aborts.
    for (std::size_t start = 1; key != "/" && start <= key.size();) {
        std::size_t end = key.find('/', start);
        if (end == std::string::npos) {
            end = key.size();
        }
        const std::string_view segment = std::string_view(key).substr(start, end - start);
        if (segment.empty() || segment == ".") {
            std::abort();
        }
        start = end + 1;
    }
    if (tidewisp::assetKeyFrom(key).text != key) {
        std::abort();
    }
    return 0;
}
