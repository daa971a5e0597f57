// The asset protocol over the fixture bundle: which file a request gets, its type, and the
// fallback line on standard error.
#include "protocol/asset_protocol.h"
#include "test_support.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <optional>

namespace tidewisp {
namespace {

using testing::fixtureFile;

// The line names the path plus ".html" even when a later candidate is the one served: "docs" is
// answered from docs/index.html, yet the line says docs.html.
std::string fallbackLine(const std::string& path) {
    return "Asset `" + path + "` not found; fallback to " + path + ".html\n";
}

// Keeps the answer together with what was written while it was made, so that a test can check both
// from one call.
struct Served {
    Expected<AssetResponse, AssetNotFound> result;
    std::string standard_error;
};

// Leaves the protocol's other settings at their defaults, so ranges are not answered and the
// fallback line goes to standard error. A body may point into the bundle's stream bytes, which
// therefore have to outlive the returned value.
Served serve(const AssetBundle& bundle, const std::string& uri, HeaderList headers = {}) {
    const AssetProtocol protocol{std::string(kLinuxOrigin), &bundle};
    ::testing::internal::CaptureStderr();
    // Capture has to start before this call and be collected after it, or the fallback line would
    // be lost to the test. GoogleTest allows one capture at a time, so each start needs its
    // matching read.
    auto result = serveAsset(protocol, AssetRequest{uri, "GET", std::move(headers), {}});
    return {std::move(result), ::testing::internal::GetCapturedStderr()};
}

// One row of the table: the request, the path it resolves to and the answer expected. The lookup
// path and the served file differ wherever a fallback took place.
struct RequestCase {
    const char* path;        // appended to "tidewisp://localhost" unless it has a scheme
    const char* lookup_path; // P
    const char* served_file; // fixture file whose bytes make the body
    const char* content_type;
    const char* message_path; // nullptr: no fallback line
};

// GoogleTest finds this through the argument's namespace and uses it to show the parameter;
// without it a failing row would be printed as the raw bytes of its pointers.
void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << '"' << c.path << '"';
}

class TellingRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(TellingRequests, AreAnsweredAsDocumented) {
    const RequestCase& c = GetParam();
    const std::string path = c.path;
    const std::string uri =
        path.find("://") != std::string::npos ? path : std::string(kLinuxOrigin) + path;
    // Checked apart from serving, so a failure shows whether the path was resolved wrongly or the
    // wrong file was picked for it.
    EXPECT_EQ(resolveAssetPath(uri), c.lookup_path);
    const Served served = serve(testing::fixtureBundle(), uri);
    ASSERT_TRUE(served.result) << served.result.error().path;
    const AssetResponse& response = *served.result;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.content_type, c.content_type);
    // This has to stop the test on failure, since the next check reads headers[0].
    ASSERT_EQ(response.headers.size(), 1u);
    EXPECT_EQ(response.headers[0], (std::pair<std::string, std::string>{
                                       "Access-Control-Allow-Origin", std::string(kLinuxOrigin)}));
    EXPECT_EQ(flatBody(response.body), fixtureFile(c.served_file));
    // Without a message path the captured text must be empty, so any stray output fails the row
    // too.
    EXPECT_EQ(served.standard_error, c.message_path ? fallbackLine(c.message_path) : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, TellingRequests,
    ::testing::Values(
        RequestCase{"", "index.html", "index.html", "text/html", nullptr},
        RequestCase{"/", "index.html", "index.html", "text/html", nullptr},
        RequestCase{"/index.html", "index.html", "index.html", "text/html", nullptr},
        RequestCase{"/about", "about", "about.html", "text/html", "about"},
        RequestCase{"/about/", "about", "about.html", "text/html", "about"},
        RequestCase{"/about.html", "about.html", "about.html", "text/html", nullptr},
        RequestCase{"/about#team", "about", "about.html", "text/html", "about"},
        RequestCase{"/about?x=1", "about", "about.html", "text/html", "about"},
        RequestCase{"/about.txt?v=1q2w3", "about.txt", "about.txt", "text/plain", nullptr},
        RequestCase{"/404", "404", "404.html", "text/html", "404"},
        RequestCase{"/nonexistent", "nonexistent", "index.html", "text/html", "nonexistent"},
        RequestCase{"/icon.png?882b0f357342ff94", "icon.png", "icon.png", "image/png", nullptr},
        RequestCase{"/_quarn/static/chunks/app/page-ec897eab47a4d432.js",
                    "_quarn/static/chunks/app/page-ec897eab47a4d432.js",
                    "_quarn/static/chunks/app/page-ec897eab47a4d432.js", "text/javascript",
                    nullptr},
        RequestCase{"/_quarn/static/chunks/missing.js", "_quarn/static/chunks/missing.js",
                    "index.html", "text/html", "_quarn/static/chunks/missing.js"},
        RequestCase{"/brooksong.mp3", "brooksong.mp3", "brooksong.mp3", "audio/mpeg", nullptr},
        RequestCase{"/cherry.gif", "cherry.gif", "cherry.gif", "image/gif", nullptr},
        RequestCase{"/quarn.svg", "quarn.svg", "quarn.svg", "image/svg+xml", nullptr},
        RequestCase{"/_quarn/static/css/site.css", "_quarn/static/css/site.css",
                    "_quarn/static/css/site.css", "text/css", nullptr},
        RequestCase{"/_quarn/static/media/inter-latin.woff2",
                    "_quarn/static/media/inter-latin.woff2",
                    "_quarn/static/media/inter-latin.woff2", "application/font-woff", nullptr},
        RequestCase{"/docs", "docs", "docs/index.html", "text/html", "docs"},
        // Both a page and a folder of that name: the page comes first.
        RequestCase{"/guide", "guide", "guide.html", "text/html", "guide"},
        RequestCase{"/guide/", "guide", "guide.html", "text/html", "guide"},
        // Case, percent-decoding and odd paths
        RequestCase{"/ABOUT", "ABOUT", "index.html", "text/html", "ABOUT"},
        RequestCase{"/a%20b.txt", "a b.txt", "a b.txt", "text/plain", nullptr},
        RequestCase{"/%61bout", "about", "about.html", "text/html", "about"},
        RequestCase{"/about%2F", "about/", "index.html", "text/html", "about/"},
        RequestCase{"/about%2f%", "about/%", "index.html", "text/html", "about/%"},
        RequestCase{"//about", "/about", "about.html", "text/html", "/about"},
        RequestCase{"/about.html/", "about.html", "about.html", "text/html", nullptr},
        RequestCase{"/_quarn/static/css/../css/site.css", "_quarn/static/css/../css/site.css",
                    "index.html", "text/html", "_quarn/static/css/../css/site.css"},
        RequestCase{"/missing.svg", "missing.svg", "index.html", "image/svg+xml", "missing.svg"},
        RequestCase{"/missing.png", "missing.png", "index.html", "text/html", "missing.png"},
        // Other hosts under the scheme get the home page
        RequestCase{"tidewisp://example/about", "index.html", "index.html", "text/html", nullptr},
        RequestCase{"tidewisp://localhost.example/about", "index.html", "index.html", "text/html",
                    nullptr},
        RequestCase{"tidewisp://localhost:8080/about", "index.html", "index.html", "text/html",
                    nullptr}));

// serve leaves answers_ranges at its default, so the whole file comes back with status 200 and no
// Content-Range header.
TEST(ServeAsset, IgnoresRangeAndEveryOtherRequestHeaderUnlessAskedToAnswerRanges) {
    const Served served = serve(testing::fixtureBundle(), "tidewisp://localhost/brooksong.mp3",
                                {{"Range", "bytes=0-3"}, {"Accept-Encoding", "br"}});
    ASSERT_TRUE(served.result);
    EXPECT_EQ(served.result->status, 200);
    EXPECT_EQ(served.result->content_type, "audio/mpeg");
    EXPECT_EQ(flatBody(served.result->body), fixtureFile("brooksong.mp3"));
    EXPECT_EQ(served.result->headers.size(), 1u);
}

// With ranges answered: the part asked for, its place in the file, and the type of the whole,
// for a stored file (the fixture's music) and a compressed one alike; documents stay whole.
TEST(ServeAsset, AnswersOneByteRangeWhenAskedTo) {
    AssetProtocol protocol{std::string(kLinuxOrigin), &testing::fixtureBundle()};
    protocol.answers_ranges = true;
    // Sends the header name in lower case, while the streaming test further down writes "Range";
    // both spellings have to be recognised. Standard error is captured only to keep it out of the
    // test's output.
    const auto request = [&](const char* path, const char* range) {
        ::testing::internal::CaptureStderr();
        auto result = serveAsset(protocol, AssetRequest{std::string("tidewisp://localhost") + path,
                                                        "GET",
                                                        {{"range", range}},
                                                        {}});
        ::testing::internal::GetCapturedStderr();
        return result;
    };
    const auto song = fixtureFile("brooksong.mp3");
    const auto text = fixtureFile("about.txt");
    // Both ends are inclusive, as in a byte range, hence last + 1 for the end iterator: part(song,
    // 0, 3) is four bytes.
    const auto part = [](const std::vector<std::uint8_t>& bytes, std::size_t first,
                         std::size_t last) {
        return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(last + 1));
    };
    const std::string song_size = std::to_string(song.size());
    const auto sniff = request("/brooksong.mp3", "bytes=0-3");
    ASSERT_TRUE(sniff);
    EXPECT_EQ(sniff->status, 206);
    EXPECT_EQ(sniff->content_type, "audio/mpeg");
    EXPECT_EQ(flatBody(sniff->body), part(song, 0, 3));
    const HeaderList sniff_headers = {{"Access-Control-Allow-Origin", std::string(kLinuxOrigin)},
                                      {"Content-Range", "bytes 0-3/" + song_size}};
    EXPECT_EQ(sniff->headers, sniff_headers);
    // A suffix range counts from the end, so "-5" means the last five bytes, from size - 5 to size
    // - 1.
    const auto tail = request("/brooksong.mp3", "bytes=-5");
    ASSERT_TRUE(tail);
    EXPECT_EQ(flatBody(tail->body), part(song, song.size() - 5, song.size() - 1));
    // An open end runs to the last byte. The type still has to be text/plain although the body
    // starts at the third byte.
    const auto middle = request("/about.txt", "bytes=2-");
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->status, 206);
    EXPECT_EQ(middle->content_type, "text/plain");
    EXPECT_EQ(flatBody(middle->body), part(text, 2, text.size() - 1));
    const auto document = request("/index.html", "bytes=0-3");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->status, 200);
    EXPECT_EQ(flatBody(document->body), fixtureFile("index.html"));
    // Offsets start at 0, so an offset equal to the size is one past the last byte. Such a range
    // is ignored and the whole file is sent with status 200, not an error.
    const auto past_end =
        request("/about.txt", ("bytes=" + std::to_string(text.size()) + "-").c_str());
    ASSERT_TRUE(past_end);
    EXPECT_EQ(past_end->status, 200);
    EXPECT_EQ(flatBody(past_end->body), text);
}

TEST(ByteRangeFor, OneSatisfiableRangeOrNothing) {
    struct Case {
        const char* header;
        // First and last byte, both inclusive; nullopt means that the header is to be ignored.
        std::optional<std::pair<std::size_t, std::size_t>> range; // of a 100-byte file
    };
    // Worked for 100 bytes: "-10" gives 100 - 10 = 90 to 99, and "-500" asks for more than there
    // is and gets everything. "100-" starts past the last byte, 99. The twenty-digit number does
    // not fit in 64 bits and must be turned down, not wrapped round to a small offset.
    const Case cases[] = {
        {"bytes=0-1445", std::pair{0, 99}}, // the media sniffer's, past the end: clipped
        {"bytes=0-0", std::pair{0, 0}},
        {"bytes=10-19", std::pair{10, 19}},
        {"bytes=90-", std::pair{90, 99}},
        {"bytes=-10", std::pair{90, 99}},
        {"bytes=-500", std::pair{0, 99}},
        {"bytes=100-", std::nullopt},
        {"bytes=20-10", std::nullopt},
        {"bytes=-0", std::nullopt},
        {"bytes=-", std::nullopt},
        {"bytes=0-1,5-6", std::nullopt},
        {"bytes=1x-2", std::nullopt},
        {"bytes= 1-2", std::nullopt},
        {"bytes=99999999999999999999-", std::nullopt},
        {"items=0-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto range = byteRangeFor(c.header, 100);
        // Stops at the first disagreement, because the checks below read c.range whenever range
        // has a value.
        ASSERT_EQ(range.has_value(), c.range.has_value()) << c.header;
        if (range) {
            EXPECT_EQ(range->first, c.range->first) << c.header;
            EXPECT_EQ(range->last, c.range->second) << c.header;
        }
    }
    // An empty file has no byte 0, so even the smallest range cannot be met.
    EXPECT_FALSE(byteRangeFor("bytes=0-0", 0));
}

// An entry that cannot be decoded counts as missing: the search goes on to the home page and the
// fallback line is written, although the path is in the bundle.
TEST(ServeAsset, DamagedEntriesFallThroughToTheNextCandidate) {
    const auto& bundle = testing::damagedFixtureBundle();
    const Served about = serve(bundle, "tidewisp://localhost/about");
    ASSERT_TRUE(about.result);
    EXPECT_EQ(flatBody(about.result->body), fixtureFile("index.html"));
    EXPECT_EQ(about.standard_error, fallbackLine("about"));
    const Served song = serve(bundle, "tidewisp://localhost/brooksong.mp3");
    ASSERT_TRUE(song.result);
    EXPECT_EQ(flatBody(song.result->body), fixtureFile("index.html"));
    // The type belongs to the bytes really sent, so the song's path does not make the home page
    // audio/mpeg.
    EXPECT_EQ(song.result->content_type, "text/html");
    EXPECT_EQ(song.standard_error, fallbackLine("brooksong.mp3"));
}

// With the last candidate gone, the error carries the resolved lookup path, not the name of a
// fallback that was tried: "nowhere", and "index.html" for the root.
TEST(ServeAsset, WithoutAHomePageNothingIsFound) {
    const auto& bundle = testing::homelessFixtureBundle();
    const Served missing = serve(bundle, "tidewisp://localhost/nowhere");
    ASSERT_FALSE(missing.result);
    EXPECT_EQ(missing.result.error().path, "nowhere");
    EXPECT_EQ(missing.standard_error, fallbackLine("nowhere"));
    const Served root = serve(bundle, "tidewisp://localhost/");
    ASSERT_FALSE(root.result);
    EXPECT_EQ(root.result.error().path, "index.html");
    // A file that is present is still served; only the final fallback depends on the home page.
    EXPECT_TRUE(serve(bundle, "tidewisp://localhost/static/chunks/home.js").result);
    // A null bundle is a permitted state and gives the same not-found result as an empty search.
    const AssetProtocol no_bundle{std::string(kLinuxOrigin), nullptr};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(serveAsset(no_bundle, AssetRequest{"tidewisp://localhost/", "GET", {}, {}}));
    ::testing::internal::GetCapturedStderr();
}

TEST(ServeAsset, DocumentsAreSentAsValidUtf8) {
    const Served served = serve(testing::fixtureBundle(), "tidewisp://localhost/legacy.html");
    ASSERT_TRUE(served.result);
    EXPECT_EQ(testing::asText(flatBody(served.result->body)),
              "<!DOCTYPE html>\n<html><body>caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
              "ok</body></html>\n");

    // A cut-off four-byte sequence gives way to a replacement of the same length.
    const std::string_view cut = "<p>\xF0\x9F\x98</p>";
    // The broken text and its repaired form are both 10 bytes long (3 + 3 + 4), so comparing sizes
    // could not show that the body had changed.
    const std::vector<std::uint8_t> stream = storedStream(testing::bytesOf(cut));
    const AssetEntry entries[] = {{"/index.html", stream, static_cast<std::uint32_t>(cut.size())}};
    // With a single entry, one bucket with zero displacement is all the lookup needs to reach it.
    const Displacement one_bucket[] = {{0, 0}};
    const Served home = serve(AssetBundle{entries, 0, one_bucket, {}, {}}, "tidewisp://localhost/");
    ASSERT_TRUE(home.result);
    EXPECT_EQ(testing::asText(flatBody(home.result->body)), "<p>\xEF\xBF\xBD</p>");
}

// A large stored file is answered with the bundle's own pieces, nothing copied; its type still
// comes from its leading bytes.
TEST(ServeAsset, StoredFilesAreLentFromTheBundle) {
    // Two full blocks and five bytes over, so the stored stream holds three pieces and the body
    // must have three parts.
    std::vector<std::uint8_t> song(kStoredBlockSize * 2 + 5, 0x55);
    const std::string_view id3 = "ID3\x04";
    std::copy(id3.begin(), id3.end(), song.begin());
    const std::vector<std::uint8_t> stream = storedStream(song);
    // The entry borrows stream, and so does the lent body. The AssetBundle below is a temporary
    // that ends with its statement, so stream has to stay alive for the checks that follow.
    const AssetEntry entries[] = {{"/song.mp3", stream, static_cast<std::uint32_t>(song.size())}};
    const Displacement one_bucket[] = {{0, 0}};

    const Served served =
        serve(AssetBundle{entries, 0, one_bucket, {}, {}}, "tidewisp://localhost/song.mp3");
    ASSERT_TRUE(served.result);
    EXPECT_EQ(served.result->content_type, "audio/mpeg");
    const auto parts = bodyParts(served.result->body);
    ASSERT_EQ(parts.size(), 3u);
    // Every part must lie between the first and last byte of stream; a copied part would have its
    // address somewhere else.
    for (const auto part : parts) {
        EXPECT_GE(part.data(), stream.data());
        EXPECT_LE(part.data() + part.size(), stream.data() + stream.size());
    }
    EXPECT_EQ(bodySize(served.result->body), song.size());
    EXPECT_EQ(flatBody(served.result->body), song);
}

// Makes the compressed counterpart of storedStream, so that a test can build an entry that really
// has to be decoded.
std::vector<std::uint8_t> brotliOf(const std::vector<std::uint8_t>& content) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()));
    // Goes in as the buffer's capacity and comes back as the compressed length, to which the
    // buffer is then trimmed.
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, content.size(), content.data(),
                                      &size, out.data()));
    out.resize(size);
    return out;
}

// The rest of a streamed body, read in WebKit's piece size; nothing once the decode fails.
std::optional<std::vector<std::uint8_t>> readRest(AssetBody& body) {
    std::vector<std::uint8_t> rest;
    std::vector<std::uint8_t> piece(8192);
    // The limit ends the loop if the decoder never reports the end. 1000 pieces of 8192 bytes are
    // about 8 MB, far beyond the 200 kB used here; reaching the limit counts as a failure.
    for (int calls = 0; calls < 1000; ++calls) {
        // The caller must have checked that body.rest is set. Each call moves the decoder on, so a
        // body can be read through only once.
        const auto written = decodeNext(*body.rest, piece);
        if (!written) {
            return std::nullopt;
        }
        // Zero bytes written marks a proper end, as opposed to the missing value that marks
        // damage.
        if (*written == 0) {
            return rest;
        }
        rest.insert(rest.end(), piece.begin(),
                    piece.begin() + static_cast<std::ptrdiff_t>(*written));
    }
    return std::nullopt;
}

// A large compressed file is answered with its head decoded and the rest decoded as read, only
// when the protocol asks for it, the file is large enough and wanted whole. Damage past the head
// can only fail the read; damage in the head is a miss as before.
TEST(ServeAsset, StreamsALargeCompressedFileFromItsHead) {
    std::vector<std::uint8_t> text;
    for (int line = 0; text.size() < 200'000; ++line) {
        const std::string row = "line " + std::to_string(line * 7919 % 10007) + "\n";
        text.insert(text.end(), row.begin(), row.end());
    }
    const std::vector<std::uint8_t> stream = brotliOf(text);
    // The recorded size is that of the full text, and it stays the same for the shortened streams
    // below.
    const auto size = static_cast<std::uint32_t>(text.size());
    const Displacement one_bucket[] = {{0, 0}};
    // The entry array and the bundle end with this lambda, while the returned body is read
    // afterwards. It can therefore depend only on the bytes behind data, which the caller keeps
    // alive.
    const auto request = [&](std::span<const std::uint8_t> data, std::size_t streams_from,
                             HeaderList headers = {}) {
        const AssetEntry entries[] = {{"/big.txt", data, size}};
        const AssetBundle bundle{entries, 0, one_bucket, {}, {}};
        AssetProtocol protocol{std::string(kLinuxOrigin), &bundle};
        protocol.answers_ranges = true;
        protocol.streams_from = streams_from;
        ::testing::internal::CaptureStderr();
        auto result = serveAsset(
            protocol, AssetRequest{"tidewisp://localhost/big.txt", "GET", std::move(headers), {}});
        ::testing::internal::GetCapturedStderr();
        return result;
    };

    auto streamed = request(stream, 64 * 1024);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->status, 200);
    EXPECT_EQ(streamed->content_type, "text/plain");
    // The full length is known before the rest has been decoded, because it comes from the
    // recorded size.
    EXPECT_EQ(bodySize(streamed->body), text.size());
    ASSERT_TRUE(streamed->body.rest);
    // Makes sure that something is left to stream; otherwise the joined comparison below would
    // prove nothing about the rest.
    ASSERT_LT(streamed->body.decoded.size(), text.size());
    std::vector<std::uint8_t> joined = streamed->body.decoded;
    const auto rest = readRest(streamed->body);
    ASSERT_TRUE(rest);
    joined.insert(joined.end(), rest->begin(), rest->end());
    EXPECT_EQ(joined, text);

    const auto expectWhole = [&](const Expected<AssetResponse, AssetNotFound>& whole) {
        ASSERT_TRUE(whole);
        EXPECT_FALSE(whole->body.rest);
        EXPECT_EQ(flatBody(whole->body), text);
    };
    // The threshold is one byte above the file's size, so the file counts as too small to stream.
    expectWhole(request(stream, text.size() + 1));
    // Even a range that covers the whole file turns streaming off, and the body arrives fully
    // decoded.
    expectWhole(request(stream, 64 * 1024, {{"Range", "bytes=0-"}}));

    // Only the last byte is missing, so the head decodes and an answer is given; the damage comes
    // to light when the rest is read.
    auto cut = request(std::span(stream).first(stream.size() - 1), 64 * 1024);
    ASSERT_TRUE(cut);
    ASSERT_TRUE(cut->body.rest);
    EXPECT_FALSE(readRest(cut->body));
    // 100 bytes are too few to fill the head, so the entry is a miss, and this bundle has no home
    // page to fall back on.
    EXPECT_FALSE(request(std::span(stream).first(100), 64 * 1024));
}

TEST(ServeAsset, ControlCharactersInTheFallbackLineAreEscaped) {
    // %C2%9B is the UTF-8 form of the single control character U+009B, so it is escaped once as
    // \x9b and not as two bytes.
    const Served served = serve(testing::fixtureBundle(), "tidewisp://localhost/x%0Ay%1B%C2%9B");
    EXPECT_EQ(served.standard_error, fallbackLine("x\\x0ay\\x1b\\x9b"));
}

TEST(ResolveAssetPath, DecodesPercentEscapesIntoValidUtf8) {
    EXPECT_EQ(resolveAssetPath("tidewisp://localhost/caf%C3%A9"), "caf\xC3\xA9");
    // Each lone E9 byte is invalid UTF-8 and becomes its own replacement character, while the "t"
    // between them survives.
    EXPECT_EQ(resolveAssetPath("tidewisp://localhost/%E9t%E9"), "\xEF\xBF\xBDt\xEF\xBF\xBD");
    EXPECT_EQ(resolveAssetPath("tidewisp://localhost/100%"), "100%");
    // Incomplete or non-hexadecimal escapes are kept as typed and do not make the request fail.
    EXPECT_EQ(resolveAssetPath("tidewisp://localhost/%zz%4"), "%zz%4");
    // Two slashes leave an empty lookup path, unlike the single slash in the table, which becomes
    // index.html.
    EXPECT_EQ(resolveAssetPath("tidewisp://localhost//"), "");
    EXPECT_EQ(resolveAssetPath("tidewisp://localhost?x"), "index.html");
    EXPECT_EQ(resolveAssetPath("https://tidewisp.localhost/about"), "index.html");
}

} // namespace
} // namespace tidewisp
