// Normalised paths of front-end files: the keys of the embedded asset bundle.
#pragma once

#include <string>
#include <string_view>

namespace tidewisp {

// Always starts with "/", has no empty or "." segments and no trailing "/" (except "/" itself).
// ".." segments are kept: nothing is resolved against a parent. Case and bytes are preserved.
struct AssetKey {
    std::string text;
    friend bool operator==(const AssetKey&, const AssetKey&) = default;
};

// Never fails: "about" -> "/about", "\css\site.css" -> "/css/site.css", "a//b/./c/" -> "/a/b/c".
AssetKey assetKeyFrom(std::string_view path);

} // namespace tidewisp
