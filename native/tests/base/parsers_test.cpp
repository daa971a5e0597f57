// The two literal parsers (semantic version, URL) and the origin check the navigation policy
// relies on.
#include "base/semantic_version.h"
#include "base/url.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

// Runs tables of literal texts through parseSemanticVersion, parseUrl and isUrlOfOrigin. Accepted
// forms are compared part by part, and rejected ones must give no value. The origin test sets
// lookalike addresses against the application's own origin, where scheme, host, port and userinfo
// each decide the answer.
TEST(SemanticVersion, ParsesValidForms) {
    const struct {
        const char* text;
        SemanticVersion expected;
    } cases[] = {
        {"0.1.0", {0, 1, 0, "", ""}},
        {"10.20.30", {10, 20, 30, "", ""}},
        {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
        {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
        {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
        {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
        {"1.0.0+001", {1, 0, 0, "", "001"}},
        {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
    };
    for (const auto& c : cases) {
        const auto parsed = parseSemanticVersion(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
        EXPECT_EQ(*parsed, c.expected) << c.text;
        // Writing the version back must give the same text, so the build part 001 keeps its
        // leading zeros.
        EXPECT_EQ(toString(*parsed), c.text);
    }
}

TEST(SemanticVersion, RejectsInvalidForms) {
    // 18446744073709551616 is one more than the largest 64-bit number accepted above, so it must
    // be refused and not wrap round to 0.
    for (const char* text : {"", "0.1", "0.1.0.0", "01.1.0", "0.01.0", "0.1.00", "v0.1.0", "0.1.0-",
                             "0.1.0+", "0.1.0-a..b", "0.1.0-01", "0.1.0-a_b", " 0.1.0", "0.1.0 ",
                             "-1.0.0", "0..0", "18446744073709551616.0.0", "a.b.c"}) {
        EXPECT_FALSE(parseSemanticVersion(text).has_value()) << '"' << text << '"';
    }
}

TEST(Url, ParsesAbsoluteUrls) {
    const auto dev = parseUrl("http://localhost:3000");
    ASSERT_TRUE(dev.has_value());
    EXPECT_EQ(dev->scheme, "http");
    EXPECT_EQ(dev->host, "localhost");
    EXPECT_EQ(dev->port, 3000);
    EXPECT_EQ(dev->path, "/");
    EXPECT_FALSE(dev->query || dev->fragment);

    // Scheme and host come back in lower case while userinfo keeps its capitals. The fragment
    // begins at the #, so the question mark after it belongs to the fragment and starts no second
    // query.
    const auto full = parseUrl("HTTPS://User:pw@Example.COM:8443/a/b?x=1&y#frag?");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->scheme, "https");
    EXPECT_EQ(full->userinfo, "User:pw");
    EXPECT_EQ(full->host, "example.com");
    EXPECT_EQ(full->port, 8443);
    EXPECT_EQ(full->path, "/a/b");
    EXPECT_EQ(full->query, "x=1&y");
    EXPECT_EQ(full->fragment, "frag?");

    const auto ipv6 = parseUrl("http://[::1]:80/");
    ASSERT_TRUE(ipv6.has_value());
    // The brackets stay part of the host, which keeps the address's own colons apart from the one
    // before the port.
    EXPECT_EQ(ipv6->host, "[::1]");

    const auto blank = parseUrl("about:blank");
    ASSERT_TRUE(blank.has_value());
    EXPECT_FALSE(blank->has_authority);
    EXPECT_EQ(blank->path, "blank");
}

TEST(Url, RejectsMalformedUrls) {
    // Port 99999 has digits only but exceeds 65535, the highest port number.
    for (const char* text :
         {"", "localhost", ":3000", "//localhost", "http://", "http:///x", "http://host:99999/",
          "http://host:3a/", "http://ho st/", "http://[::1/", "1http://x", "http://h\xC3\xA9/",
          "http://a\tb/", "http://host/\x7F"}) {
        EXPECT_FALSE(parseUrl(text).has_value()) << '"' << text << '"';
    }
}

TEST(Url, OriginOfTheApplication) {
    const std::string_view origin = "tidewisp://localhost";
    for (const char* same : {"tidewisp://localhost/", "tidewisp://localhost",
                             "tidewisp://localhost/about?x=1#t", "TIDEWISP://LOCALHOST/x"}) {
        EXPECT_TRUE(isUrlOfOrigin(same, origin)) << same;
    }
    // Userinfo or a port makes the origin differ even when the host is localhost, and a blob URL
    // does not count as the origin written inside it.
    for (const char* other :
         {"tidewisp://localhost.evil/", "tidewisp://localhost@evil/", "tidewisp://evil@localhost/",
          "tidewisp://localhost:1/", "tidewisp://other/", "https://localhost/",
          "http://127.0.0.1:3000/", "file:///etc/passwd", "about:blank",
          "blob:tidewisp://localhost/x", "data:text/html,hi", "javascript:alert(1)", "",
          "tidewisp:localhost/"}) {
        EXPECT_FALSE(isUrlOfOrigin(other, origin)) << other;
    }
    // 443 is the default port of https, so naming it leaves the origin the same.
    EXPECT_TRUE(isUrlOfOrigin("https://tidewisp.localhost:443/x", "https://tidewisp.localhost"));
}

} // namespace
} // namespace tidewisp
