// The app's embedded bundle, whatever the front end put in out/: every file decodes to its
// recorded size and gets the content type its kind calls for, so no signature in our table
// claims a script, stylesheet or page payload by accident.
#include "bundle/embedded_bundle.h"
#include "protocol/asset_protocol.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tidewisp {
namespace {

TEST(EmbeddedBundle, EveryFileDecodesAndIsTypedByItsKind) {
    const std::map<std::string, std::string> type_of_extension = {
        {"html", "text/html"},
        {"txt", "text/plain"},
        {"js", "text/javascript"},
        {"css", "text/css"},
        {"woff2", "application/font-woff"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"mp3", "audio/mpeg"},
        {"svg", "image/svg+xml"}};
    const AssetBundle& bundle = embeddedAssetBundle();
    for (const AssetEntry& entry : bundle.entries) {
        const auto body = get(bundle, AssetKey{std::string(entry.key)});
        ASSERT_TRUE(body) << entry.key;
        EXPECT_EQ(body->size(), entry.decoded_size) << entry.key;
        const std::string key(entry.key);
        const auto extension = type_of_extension.find(key.substr(key.rfind('.') + 1));
        if (extension != type_of_extension.end()) {
            EXPECT_EQ(contentTypeFor(*body, key.substr(1)), extension->second) << entry.key;
        }
    }
}

} // namespace
} // namespace tidewisp
