// What reaches a web view's headers: content type first, names in lower case, unsafe values
// left out; and WebView2's text form of the list.
#include "protocol/response_headers.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

TEST(WebViewHeaders, ContentTypeFirstThenLowerCasedSafeHeaders) {
    AssetResponse response;
    response.content_type = "text/html";
    response.headers = {{"Access-Control-Allow-Origin", "https://tidewisp.localhost"},
                        {"X-Bad", "line\nbreak"},
                        {"X-Tab", "a\tb"},
                        {"X-Latin", "caf\xC3\xA9"},
                        {"X-Delete", "a\x7F"}};
    const HeaderList headers = webViewHeaders(response);
    EXPECT_EQ(headers, (HeaderList{{"content-type", "text/html"},
                                   {"access-control-allow-origin", "https://tidewisp.localhost"},
                                   {"x-tab", "a\tb"}}));
    EXPECT_EQ(headerLines(headers),
              "content-type: text/html\naccess-control-allow-origin: https://tidewisp.localhost\n"
              "x-tab: a\tb\n");
}

} // namespace
} // namespace tidewisp
