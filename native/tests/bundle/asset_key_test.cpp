// Key normalisation: the one rule shared by the generator and every lookup.
#include "bundle/asset_key.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tidewisp {
namespace {

// Pairs a path as written with the key assetKeyFrom must make of it, and runs one parameterised
// test per pair. Empty and single-dot segments vanish, backslashes count as slashes, and case,
// spaces, percent signs and dot-dot stay.
struct KeyCase {
    const char* path;
    const char* key;
};

// GoogleTest finds this by argument lookup and names a failing case by its path.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << '"' << c.path << '"';
}

class AssetKeyFrom : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AssetKeyFrom, Normalises) {
    EXPECT_EQ(assetKeyFrom(GetParam().path).text, GetParam().key);
}

// For example, a//b/./c/ loses its empty and dot segments and becomes /a/b/c, while ././/\. has
// nothing left and becomes a single slash.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetKeyFrom,
    ::testing::Values(KeyCase{"about", "/about"}, KeyCase{"/index.html", "/index.html"},
                      KeyCase{"index.html", "/index.html"}, KeyCase{"\\index.html", "/index.html"},
                      KeyCase{"\\css\\site.css", "/css/site.css"}, KeyCase{"a//b/./c/", "/a/b/c"},
                      KeyCase{"../x", "/../x"}, KeyCase{"/a/../b", "/a/../b"},
                      KeyCase{"/about.html/", "/about.html"},
                      KeyCase{"//about.html", "/about.html"}, KeyCase{"", "/"}, KeyCase{"/", "/"},
                      KeyCase{"././/\\.", "/"}, KeyCase{"/Index.html", "/Index.html"},
                      KeyCase{"/a b/%20", "/a b/%20"}, KeyCase{"/.../..", "/.../.."},
                      KeyCase{"a\\/b", "/a/b"}));

} // namespace
} // namespace tidewisp
