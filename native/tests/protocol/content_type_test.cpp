// contentTypeFor: signatures first (except for ".svg" paths), then the extension table.
#include "protocol/asset_protocol.h"
#include "protocol/content_type.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewisp {
namespace {

// The span only points into the text, so the string must outlive it. The length comes from the
// view, so zero bytes inside the text count.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The body is a std::string because some cases hold zero bytes, at which a plain C string would
// end.
struct TypeCase {
    std::string body;
    const char* path;
    const char* type;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a parameter; without it
// the struct would be dumped as raw bytes.
void PrintTo(const TypeCase& c, std::ostream* out) {
    *out << c.path << " -> " << c.type;
}

class ContentTypeFor : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentTypeFor, PicksTheDocumentedType) {
    EXPECT_EQ(contentTypeFor(bytesOf(GetParam().body), GetParam().path), GetParam().type)
        << GetParam().path;
}

using namespace std::string_literals;

// Bodies with zero bytes need the "s" suffix: without it "wOFF\x00\x01..." would shrink to its
// first four characters. After a "wOF2" tag the bytes 00 01 00 00 give a font, while 00 02 00 00
// do not, and since "woff2" is not in the extension table the result is the default text/html. The
// extension is what follows the last ".", or the whole path without one: "js" is a script, but
// "v1.2/readme" yields "2/readme" and gets the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTypeFor,
    ::testing::Values(
        // The front end's own kinds
        TypeCase{"\x89PNG\r\n\x1A\n...", "icon.png", "image/png"},
        TypeCase{"\x89PNG", "x", "image/png"}, TypeCase{"GIF89a", "cherry.gif", "image/gif"},
        TypeCase{"ID3\x04", "brooksong.mp3", "audio/mpeg"},
        TypeCase{"\xFF\xFB\x90\x00", "song", "audio/mpeg"},
        TypeCase{"wOF2\x00\x01\x00\x00rest"s, "f.woff2", "application/font-woff"},
        TypeCase{"wOFF\x00\x01\x00\x00rest"s, "f.woff", "application/font-woff"},
        TypeCase{"<!DOCTYPE html><html>", "about", "text/html"},
        TypeCase{"\n\t <!doctype HTML>", "x.txt", "text/html"},
        TypeCase{"<p>hi", "index.txt", "text/html"}, TypeCase{"<!-- note -->", "x.js", "text/html"},
        TypeCase{"<?xml version=\"1.0\"?>", "feed", "text/xml"},
        TypeCase{"\xEF\xBB\xBF  <?XML ", "feed.txt", "text/xml"},
        TypeCase{"#!/bin/sh\n", "run.txt", "text/x-shellscript"},
        // Signatures that need their full length, or their delimiter
        TypeCase{"GI", "x.txt", "text/plain"}, TypeCase{"#!", "x.js", "text/javascript"},
        TypeCase{"<html", "x.css", "text/css"}, TypeCase{"<header>", "x.txt", "text/plain"},
        TypeCase{"<bx", "x.txt", "text/plain"},
        TypeCase{"wOF2\x00\x02\x00\x00"s, "f.woff2", "text/html"},
        // ".svg" is typed by its extension only, even over a PNG signature
        TypeCase{"<!DOCTYPE html>", "missing.svg", "image/svg+xml"},
        TypeCase{"\x89PNG", "logo.svg", "image/svg+xml"},
        // The signature wins over the extension
        TypeCase{"<!DOCTYPE html>", "missing.png", "text/html"},
        TypeCase{"GIF89a", "x.js", "image/gif"},
        // The extension table, case-sensitive, on the text after the last "."
        TypeCase{"body{}", "_quarn/static/css/site.css", "text/css"},
        TypeCase{"a", "x.less", "text/css"}, TypeCase{"a", "x.sass", "text/css"},
        TypeCase{"a", "x.styl", "text/css"}, TypeCase{"a,b", "x.csv", "text/csv"},
        TypeCase{"a", "x.html", "text/html"},
        TypeCase{"a", "favicon.ico", "image/vnd.microsoft.icon"},
        TypeCase{"export {}", "chunks/home.js", "text/javascript"},
        TypeCase{"export {}", "x.mjs", "text/javascript"},
        TypeCase{"{}", "x.json", "application/json"},
        TypeCase{"{}", "x.jsonld", "application/ld+json"}, TypeCase{"a", "x.mp4", "video/mp4"},
        TypeCase{"a", "x.rtf", "application/rtf"},
        TypeCase{"a", "x.bin", "application/octet-stream"},
        TypeCase{"1:[\"payload\"]", "about.txt", "text/plain"}, TypeCase{"a", "x.JS", "text/html"},
        TypeCase{"a", "x.tar.gz", "text/html"}, TypeCase{"a", "about", "text/html"},
        TypeCase{"a", "js", "text/javascript"}, TypeCase{"a", "v1.2/readme", "text/html"},
        TypeCase{"", "x.css", "text/css"}, TypeCase{"", "x", "text/html"}));

// Calls the signature step alone, with no path to fall back on. Some literals are split because a
// hex escape takes in all hex digits after it: "\x00asm" would read the "a" as part of the escape.
// The suffix on the last piece covers the joined literal. RIFF and ftyp files share their opening,
// so the type depends on the name at offset 8: "WEBP", "WAVE" or "AVI " in one, "isom", "avif" or
// "M4A " in the other.
TEST(SniffContentType, KnowsTheCommonFormats) {
    const std::pair<std::string, const char*> cases[] = {
        {"\xFF\xD8\xFF\xE0", "image/jpeg"},
        {"RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
        {"RIFF\x10\x00\x00\x00WAVEfmt "s, "audio/x-wav"},
        {"RIFF\x10\x00\x00\x00"
         "AVI LIST"s,
         "video/x-msvideo"},
        {"\x00\x00\x00\x18"
         "ftypisom\x00\x00\x00\x00"s,
         "video/mp4"},
        {"\x00\x00\x00\x18"
         "ftypavif\x00\x00\x00\x00"s,
         "image/avif"},
        {"\x00\x00\x00\x18"
         "ftypM4A \x00\x00\x00\x00"s,
         "audio/mp4"},
        {"\x1A\x45\xDF\xA3\x9F\x42\x82\x84webm", "video/webm"},
        {"OggS\x00\x02"s, "audio/ogg"},
        {"fLaC", "audio/x-flac"},
        {"%PDF-1.7", "application/pdf"},
        {"PK\x03\x04\x14\x00", "application/zip"},
        {"\x1F\x8B\x08\x00"s, "application/gzip"},
        {"\x7F"
         "ELF\x02\x01",
         "application/x-executable"},
        {"MZ\x90\x00"s, "application/vnd.microsoft.portable-executable"},
        {"\x00"
         "asm\x01\x00\x00\x00"s,
         "application/wasm"},
        {"\x00\x01\x00\x00\x00\x0F"s, "application/font-sfnt"},
        {"BZh91AY&SY", "application/x-bzip2"},
        {"{\\rtf1", "application/rtf"},
        {"II\x2A\x00\x08\x00"s, "image/tiff"},
        {"\x00\x00\x01\x00\x01\x00"s, "image/vnd.microsoft.icon"},
    };
    for (const auto& [body, type] : cases) {
        const auto sniffed = sniffContentType(bytesOf(body));
        // Must be an ASSERT: it leaves the test before the next line would dereference an empty
        // optional. The cases after a failing one are then not run.
        ASSERT_TRUE(sniffed) << type;
        EXPECT_EQ(*sniffed, type);
    }
}

// nullopt is what lets contentTypeFor go on to the extension, so a false match here would mislabel
// a script or stylesheet. Several texts are near misses: "BM" opens bitmaps, "ustar" marks a tar
// archive only further into the file, and "<header>" starts like "<head" but has no delimiter
// after it. Empty input has no signature either.
TEST(SniffContentType, LeavesPlainTextAlone) {
    // What scripts, stylesheets and page payloads typically begin with.
    const char* texts[] = {"// comment\n",
                           "/* banner */",
                           "import { x } from './x.js';",
                           "export function f",
                           "\"use strict\";",
                           "(function(){",
                           ":root { }",
                           "@font-face {",
                           "body{margin:0}",
                           "1:HL[\"/_quarn\"]",
                           "BM text",
                           "ustar",
                           "",
                           "<main id=\"siteGrid\">",
                           "<header>",
                           "<section>",
                           "<svg xmlns="};
    for (const char* text : texts) {
        // Comparing with nullopt, not just testing for a value, lets a failure print the type that
        // was wrongly found.
        EXPECT_EQ(sniffContentType(bytesOf(text)), std::nullopt) << text;
    }
}

} // namespace
} // namespace tidewisp
