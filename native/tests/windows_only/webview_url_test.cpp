// WebView2 URLs mapped back to the protocol's internal form.
#include "windows_only/webview_url.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

TEST(InternalUriFromWebViewUrl, RewritesOnlyTheApplicationOrigin) {
    EXPECT_EQ(internalUriFromWebViewUrl("https://tidewisp.localhost/about?x=1"),
              "tidewisp://localhost/about?x=1");
    // The rewriting does not stop at the front: the same origin inside the query is replaced as
    // well.
    EXPECT_EQ(
        internalUriFromWebViewUrl("https://tidewisp.localhost/?u=https://tidewisp.localhost/x"),
        "tidewisp://localhost/?u=tidewisp://localhost/x");
    EXPECT_EQ(internalUriFromWebViewUrl("https://tidewisp.localhost"), "tidewisp://localhost");
    // The URL must begin with the origin; finding it later in the query is not enough.
    EXPECT_EQ(internalUriFromWebViewUrl("https://example.com/?https://tidewisp.localhost/"),
              std::nullopt);
    EXPECT_EQ(internalUriFromWebViewUrl("http://tidewisp.localhost/"), std::nullopt);
    EXPECT_EQ(internalUriFromWebViewUrl("http://tidewisp.localhost/", "tidewisp", true),
              "tidewisp://localhost/");
    // The result must suit resolveAssetPath, which reads %61 as "a" and drops the trailing slash.
    const auto internal = internalUriFromWebViewUrl("https://tidewisp.localhost/%61bout/");
    ASSERT_TRUE(internal);
    EXPECT_EQ(resolveAssetPath(*internal), "about");
}

} // namespace
} // namespace tidewisp
