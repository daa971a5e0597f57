// Key normalisation: one rule for the generator's file paths and for every looked-up path.
#include "bundle/asset_key.h"

namespace tidewisp {

AssetKey assetKeyFrom(std::string_view path) {
    AssetKey key;
    key.text.reserve(path.size() + 1);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view segment = path.substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            key.text += '/';
            key.text += segment;
        }
        start = end + 1;
    }
    if (key.text.empty()) {
        key.text.push_back('/');
    }
    return key;
}

} // namespace tidewisp
