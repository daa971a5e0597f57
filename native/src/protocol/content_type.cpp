// The content-signature table. Order matters: specific formats before the generic containers
// they are built on (office documents before ZIP, Debian packages before "ar"), text last.
// No signature here may match a front-end file other than as its content type says: scripts,
// stylesheets and page payloads must fall through to their extension.
#include "protocol/content_type.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace tidewisp {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The size check comes before the compare, so short or empty input gives false and nothing past
// the end is read: a form at offset 8 needs at least 12 bytes. A signature that contains a zero
// byte must be passed as a string_view with its length, because the conversion from a plain
// literal stops at the first zero.
bool hasAt(Bytes b, std::size_t offset, std::string_view text) {
    return b.size() >= offset + text.size() &&
           std::memcmp(b.data() + offset, text.data(), text.size()) == 0;
}

// Every byte of the text has to be present, so a file cut off inside its signature does not match.
bool startsWith(Bytes b, std::string_view text) {
    return hasAt(b, 0, text);
}

// Bytes 4 to 7 hold the chunk size, which differs from file to file, so they are skipped. WebP,
// AVI and WAVE share "RIFF" and differ only in the form at offset 8.
bool isRiff(Bytes b, std::string_view form) {
    return startsWith(b, "RIFF") && hasAt(b, 8, form);
}

// ISO base media files ("ftyp" box) carry their kind as the major brand at offset 8.
bool hasBrand(Bytes b, std::initializer_list<std::string_view> brands) {
    // The 12 bytes cover box size, "ftyp" and the complete four-byte brand, even where a listed
    // brand is shorter.
    if (!hasAt(b, 4, "ftyp") || b.size() < 12) {
        return false;
    }
    for (std::string_view brand : brands) {
        // A brand shorter than four bytes works as a prefix: "3gp" matches both "3gp4" and "3gp5".
        // The compatible brands that follow in the box are not consulted.
        if (hasAt(b, 8, brand)) {
            return true;
        }
    }
    return false;
}

// Entry names stand uncompressed in a ZIP file's local headers, so a plain text search finds them
// without unpacking anything.
bool zipContains(Bytes b, std::string_view text) {
    if (!startsWith(b, "PK\x03\x04")) {
        return false;
    }
    // The search is limited to the first 8192 bytes to keep its cost fixed for large archives. A
    // name that first appears later is not found, and the file then falls through to the plain ZIP
    // row.
    const std::size_t window = std::min<std::size_t>(b.size(), 8192);
    const std::string_view head(reinterpret_cast<const char*>(b.data()), window);
    return head.find(text) != std::string_view::npos;
}

// A ZIP local header has 30 fixed bytes, then the entry name. With "mimetype" (8 bytes) as first
// entry, stored and without an extra field, its content starts at 30 + 8 = 38. The temporary
// string lives until the whole expression ends, so the view that hasAt receives stays valid.
bool isOpenDocument(Bytes b, std::string_view kind) {
    return startsWith(b, "PK\x03\x04") && hasAt(b, 30, "mimetype") &&
           hasAt(b, 38, std::string("application/vnd.oasis.opendocument.").append(kind));
}

// These four bytes open any EBML file, WebM included, so the table must ask for the "webm"
// document type before it uses this test alone.
bool isMatroska(Bytes b) {
    return startsWith(b, "\x1A\x45\xDF\xA3");
}

// The EBML elements are not parsed; the document type is simply searched for in the first 64
// bytes, where the file header normally has it. A WebM file that names it later is reported as
// Matroska.
bool hasMatroskaDocType(Bytes b, std::string_view doc_type) {
    if (!isMatroska(b)) {
        return false;
    }
    const std::size_t window = std::min<std::size_t>(b.size(), 64);
    const std::string_view head(reinterpret_cast<const char*>(b.data()), window);
    return head.find(doc_type) != std::string_view::npos;
}

// Covers MP3 data that starts directly with an audio frame, without an ID3 tag. The second bytes
// accepted here and in isAdtsAac are disjoint, so the order of those two rows does not matter.
bool isMp3Frame(Bytes b) {
    return b.size() >= 3 && b[0] == 0xFF && (b[1] == 0xFB || b[1] == 0xF3 || b[1] == 0xF2);
}

// An ADTS stream starts with sync bits much like an MP3 frame; the second byte, 0xF1 or 0xF9,
// tells them apart.
bool isAdtsAac(Bytes b) {
    return b.size() >= 3 && b[0] == 0xFF && (b[1] == 0xF1 || b[1] == 0xF9);
}

// The magic lies at offset 257 of the first header block, in its POSIX and its GNU spelling. The
// explicit lengths keep the closing zero byte in the comparison. Archives without this magic are
// not recognised.
bool isTar(Bytes b) {
    return hasAt(b, 257, std::string_view("ustar\0", 6)) ||
           hasAt(b, 257, std::string_view("ustar  \0", 8));
}

// The fourth byte is the block size digit. Requiring 1 to 9 lets "BZh9" match while a text that
// starts with "BZhello" does not.
bool isBzip2(Bytes b) {
    return startsWith(b, "BZh") && b.size() >= 4 && b[3] >= '1' && b[3] <= '9';
}

// Fourteen bytes is the length of the BMP file header, so the reserved bytes 6 to 9 can be read
// once the size is checked.
bool isBmp(Bytes b) {
    // "BM" alone is too weak for text that happens to start with it: the reserved words are zero.
    return startsWith(b, "BM") && b.size() >= 14 && b[6] == 0 && b[7] == 0 && b[8] == 0 &&
           b[9] == 0;
}

// "II" marks little-endian and "MM" big-endian files, and the number 42 follows in that byte
// order. Canon CR2 files begin the same way, which is why their row must stay above the TIFF row.
bool isTiff(Bytes b) {
    return startsWith(b, std::string_view("II\x2A\x00", 4)) ||
           startsWith(b, std::string_view("MM\x00\x2A", 4));
}

// Icons and cursors share one header: a zero word, the kind (1 or 2), then the image count. An
// icon with two images starts 00 00 01 00 02 00. The zero required in b[3] keeps out MPEG video,
// which starts 00 00 01 BA or 00 00 01 B3.
bool isIcon(Bytes b, std::uint8_t kind) {
    return b.size() >= 6 && b[0] == 0 && b[1] == 0 && b[2] == kind && b[3] == 0 && b[4] != 0;
}

// Bytes 4 to 7 name the font format wrapped inside, TrueType or "OTTO". Checking them as well
// makes the match eight bytes long instead of four.
bool isWoff(Bytes b, std::string_view magic) {
    return startsWith(b, magic) &&
           (hasAt(b, 4, std::string_view("\x00\x01\x00\x00", 4)) || hasAt(b, 4, "OTTO"));
}

// Vertical tab is not in the set, and the result does not depend on the locale, unlike
// std::isspace.
bool isAsciiSpace(std::uint8_t c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Changes ASCII letters only; bytes from 0x80 up pass unchanged, so UTF-8 text is not altered
// before a comparison.
std::uint8_t upper(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// Only the file's bytes are folded, so the text must be given in upper case: "<HTML" matches
// "<html", but a lower-case text with letters in it would match nothing.
bool hasAtIgnoringCase(Bytes b, std::size_t offset, std::string_view text) {
    if (b.size() < offset + text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (upper(b[offset + i]) != static_cast<std::uint8_t>(text[i])) {
            return false;
        }
    }
    return true;
}

// Leading white space is skipped, then each tag is tried at that one place; tags further into the
// file do not count.
bool isHtml(Bytes b) {
    static constexpr std::array<std::string_view, 17> kTags = {"<!DOCTYPE HTML",
                                                               "<HTML",
                                                               "<HEAD",
                                                               "<SCRIPT",
                                                               "<IFRAME",
                                                               "<H1",
                                                               "<DIV",
                                                               "<FONT",
                                                               "<TABLE",
                                                               "<A",
                                                               "<STYLE",
                                                               "<TITLE",
                                                               "<B",
                                                               "<BODY",
                                                               "<BR",
                                                               "<P",
                                                               "<!--"};
    std::size_t start = 0;
    while (start < b.size() && isAsciiSpace(b[start])) {
        ++start;
    }
    for (std::string_view tag : kTags) {
        // The byte after the tag must exist and be a space or ">", or short tags would claim
        // longer names. "<path>" is not taken for "<P" because "a" follows, and "<body>" fails at
        // "<B" but matches at "<BODY". A file that ends right after the tag does not match.
        if (hasAtIgnoringCase(b, start, tag) && b.size() > start + tag.size()) {
            const std::uint8_t next = b[start + tag.size()];
            if (next == ' ' || next == '>') {
                return true;
            }
        }
    }
    return false;
}

// Skips white space and byte order marks in any order and number before it looks for the
// declaration. Each pass moves forward and both tests fail at the end of the data, so the loop
// ends for any input. An SVG file that opens with an XML declaration matches here too.
bool isXml(Bytes b) {
    std::size_t start = 0;
    for (;;) {
        if (start < b.size() && isAsciiSpace(b[start])) {
            ++start;
        } else if (hasAt(b, start, "\xEF\xBB\xBF")) {
            start += 3;
        } else {
            break;
        }
    }
    return hasAtIgnoringCase(b, start, "<?XML");
}

// One row of the table. The matcher is a plain function pointer, so named helpers and lambdas
// without captures both fit and the table can be constexpr.
struct Signature {
    std::string_view type;
    bool (*matches)(Bytes);
};

// clang-format off
constexpr Signature kSignatures[] = {
    // Executables, libraries and object formats
    {"application/wasm", [](Bytes b) { return startsWith(b, std::string_view("\0asm", 4)); }},
    {"application/x-executable", [](Bytes b) { return startsWith(b, "\x7F" "ELF"); }},
    {"application/vnd.microsoft.portable-executable", [](Bytes b) { return startsWith(b, "MZ"); }},
    {"application/x-mach-binary", [](Bytes b) {
        // The 32-bit and 64-bit magics, each in both byte orders, then that of universal binaries.
        return startsWith(b, "\xFE\xED\xFA\xCE") || startsWith(b, "\xFE\xED\xFA\xCF") ||
               startsWith(b, "\xCE\xFA\xED\xFE") || startsWith(b, "\xCF\xFA\xED\xFE") ||
               startsWith(b, "\xCA\xFE\xBA\xBE");
    }},
    {"application/vnd.android.dex", [](Bytes b) { return startsWith(b, "dex\n") && b.size() >= 36; }},
    {"application/vnd.android.dey", [](Bytes b) { return startsWith(b, "dey\n") && b.size() >= 100; }},
    {"application/x-lua-bytecode", [](Bytes b) { return startsWith(b, "\x1BLua"); }},
    {"application/x-llvm", [](Bytes b) { return startsWith(b, "BC\xC0\xDE"); }},
    {"application/vnd.debian.binary-package", [](Bytes b) { return startsWith(b, "!<arch>\ndebian"); }},
    {"application/x-unix-archive", [](Bytes b) { return startsWith(b, "!<arch>\n"); }},
    {"application/x-nintendo-nes-rom", [](Bytes b) { return startsWith(b, "NES\x1A"); }},
    {"application/x-google-chrome-extension", [](Bytes b) { return startsWith(b, "Cr24"); }},
    // E-books
    {"application/epub+zip", [](Bytes b) {
        // The stored content follows the entry name directly, so name and content are compared as
        // one text from offset 30. This row has to come before the ZIP row, which would match the
        // same file.
        return startsWith(b, "PK\x03\x04") && hasAt(b, 30, "mimetypeapplication/epub+zip");
    }},
    {"application/x-mobipocket-ebook", [](Bytes b) { return hasAt(b, 60, "BOOKMOBI"); }},
    // Images
    {"image/jpeg", [](Bytes b) { return startsWith(b, "\xFF\xD8\xFF"); }},
    {"image/jp2", [](Bytes b) { return startsWith(b, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)); }},
    {"image/jxl", [](Bytes b) {
        // JPEG XL comes as a bare codestream, known by two bytes, or inside a box container with a
        // 12-byte signature.
        return startsWith(b, "\xFF\x0A") || startsWith(b, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12));
    }},
    {"image/png", [](Bytes b) { return startsWith(b, "\x89PNG"); }},
    {"image/gif", [](Bytes b) { return startsWith(b, "GIF"); }},
    {"image/webp", [](Bytes b) { return isRiff(b, "WEBP"); }},
    {"image/x-canon-cr2", [](Bytes b) { return isTiff(b) && hasAt(b, 8, "CR"); }},
    {"image/tiff", isTiff},
    {"image/bmp", isBmp},
    {"image/vnd.ms-photo", [](Bytes b) { return startsWith(b, "II\xBC"); }},
    {"image/vnd.adobe.photoshop", [](Bytes b) { return startsWith(b, "8BPS"); }},
    {"image/vnd.microsoft.icon", [](Bytes b) { return isIcon(b, 1); }},
    {"image/x-win-bitmap", [](Bytes b) { return isIcon(b, 2); }},
    {"image/avif", [](Bytes b) { return hasBrand(b, {"avif", "avis"}); }},
    {"image/heif", [](Bytes b) { return hasBrand(b, {"heic", "heix", "hevc", "hevx", "mif1", "msf1"}); }},
    {"image/x-exr", [](Bytes b) { return startsWith(b, "\x76\x2F\x31\x01"); }},
    {"image/x-icns", [](Bytes b) { return startsWith(b, "icns"); }},
    // Video
    {"video/quicktime", [](Bytes b) { return hasBrand(b, {"qt  "}); }},
    {"video/3gpp", [](Bytes b) { return hasBrand(b, {"3gp"}); }},
    {"audio/mp4", [](Bytes b) { return hasBrand(b, {"M4A ", "M4B ", "F4A "}); }},
    {"video/x-m4v", [](Bytes b) { return hasBrand(b, {"M4V ", "M4VH", "M4VP"}); }},
    {"video/mp4", [](Bytes b) {
        // No brand is listed in two rows, so the order among the "ftyp" rows is free. A file with
        // an unlisted brand matches none of them and is left to its extension.
        return hasBrand(b, {"isom", "iso2", "iso4", "iso5", "iso6", "mp41", "mp42", "avc1", "dash",
                            "mmp4", "MSNV", "NDAS", "F4V ", "F4P "});
    }},
    {"video/webm", [](Bytes b) { return hasMatroskaDocType(b, "webm"); }},
    {"video/x-matroska", isMatroska},
    {"video/x-msvideo", [](Bytes b) { return isRiff(b, "AVI "); }},
    {"video/x-ms-wmv", [](Bytes b) { return startsWith(b, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"); }},
    {"video/x-flv", [](Bytes b) { return startsWith(b, "FLV\x01"); }},
    {"video/mpeg", [](Bytes b) {
        // The first start code opens a program stream, the second a bare video sequence.
        return startsWith(b, std::string_view("\0\0\x01\xBA", 4)) || startsWith(b, std::string_view("\0\0\x01\xB3", 4));
    }},
    // Audio
    {"audio/midi", [](Bytes b) { return startsWith(b, "MThd"); }},
    {"audio/mpeg", [](Bytes b) { return b.size() >= 3 && (startsWith(b, "ID3") || isMp3Frame(b)); }},
    {"audio/ogg", [](Bytes b) { return startsWith(b, "OggS"); }},
    {"audio/x-flac", [](Bytes b) { return startsWith(b, "fLaC"); }},
    {"audio/x-wav", [](Bytes b) { return isRiff(b, "WAVE"); }},
    {"audio/amr", [](Bytes b) { return startsWith(b, "#!AMR"); }},
    {"audio/aac", isAdtsAac},
    {"audio/x-aiff", [](Bytes b) { return startsWith(b, "FORM") && (hasAt(b, 8, "AIFF") || hasAt(b, 8, "AIFC")); }},
    {"audio/x-dsf", [](Bytes b) { return startsWith(b, "DSD "); }},
    // Fonts
    {"application/font-woff", [](Bytes b) { return isWoff(b, "wOFF"); }},
    {"application/font-woff", [](Bytes b) { return isWoff(b, "wOF2"); }},
    {"application/font-sfnt", [](Bytes b) {
        // The fifth byte is the high byte of the table count, zero for any font with fewer than
        // 256 tables; it makes the weak four-byte version number a little stronger.
        return startsWith(b, std::string_view("\x00\x01\x00\x00\x00", 5)) || startsWith(b, "OTTO");
    }},
    // Documents
    {"application/pdf", [](Bytes b) { return startsWith(b, "%PDF-"); }},
    {"application/rtf", [](Bytes b) { return startsWith(b, "{\\rtf"); }},
    {"application/postscript", [](Bytes b) { return startsWith(b, "%!PS"); }},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", [](Bytes b) {
        // The content type list is common to the three Office formats, and the folder name tells
        // them apart. Both names must lie within the window of zipContains, in either order.
        return zipContains(b, "[Content_Types].xml") && zipContains(b, "word/");
    }},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", [](Bytes b) {
        return zipContains(b, "[Content_Types].xml") && zipContains(b, "xl/");
    }},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", [](Bytes b) {
        return zipContains(b, "[Content_Types].xml") && zipContains(b, "ppt/");
    }},
    {"application/vnd.oasis.opendocument.text", [](Bytes b) { return isOpenDocument(b, "text"); }},
    {"application/vnd.oasis.opendocument.spreadsheet", [](Bytes b) { return isOpenDocument(b, "spreadsheet"); }},
    {"application/vnd.oasis.opendocument.presentation", [](Bytes b) { return isOpenDocument(b, "presentation"); }},
    {"application/x-ole-storage", [](Bytes b) { return startsWith(b, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }},
    // Archives and other application formats
    {"application/zip", [](Bytes b) {
        // An ordinary archive starts with a local file header, an empty one with its end record,
        // and a split one with the third marker. The formats built on ZIP must stay above this
        // row, since it matches them too.
        return startsWith(b, "PK\x03\x04") || startsWith(b, "PK\x05\x06") || startsWith(b, "PK\x07\x08");
    }},
    {"application/x-tar", isTar},
    {"application/vnd.rar", [](Bytes b) { return startsWith(b, "Rar!\x1A\x07"); }},
    {"application/gzip", [](Bytes b) { return startsWith(b, "\x1F\x8B\x08"); }},
    {"application/x-bzip2", isBzip2},
    {"application/x-7z-compressed", [](Bytes b) { return startsWith(b, "7z\xBC\xAF\x27\x1C"); }},
    {"application/x-xz", [](Bytes b) { return startsWith(b, std::string_view("\xFD" "7zXZ\0", 6)); }},
    {"application/zstd", [](Bytes b) { return startsWith(b, "\x28\xB5\x2F\xFD"); }},
    {"application/x-lz4", [](Bytes b) { return startsWith(b, "\x04\x22\x4D\x18"); }},
    {"application/x-lzip", [](Bytes b) { return startsWith(b, "LZIP"); }},
    {"application/x-compress", [](Bytes b) { return startsWith(b, "\x1F\x9D") || startsWith(b, "\x1F\xA0"); }},
    {"application/vnd.ms-cab-compressed", [](Bytes b) {
        // Microsoft cabinets have four zero bytes after "MSCF"; the second magic belongs to
        // InstallShield cabinets.
        return startsWith(b, std::string_view("MSCF\0\0\0\0", 8)) || startsWith(b, "ISc(");
    }},
    {"application/x-rpm", [](Bytes b) { return startsWith(b, "\xED\xAB\xEE\xDB") && b.size() >= 96; }},
    {"application/x-iso9660-image", [](Bytes b) { return hasAt(b, 0x8001, "CD001"); }},
    {"application/vnd.sqlite3", [](Bytes b) { return startsWith(b, std::string_view("SQLite format 3\0", 16)); }},
    {"application/x-blender", [](Bytes b) { return startsWith(b, "BLENDER"); }},
    {"application/x-java-keystore", [](Bytes b) { return startsWith(b, "\xFE\xED\xFE\xED"); }},
    // Text, last: only what no binary format claimed
    {"text/html", isHtml},
    {"text/xml", isXml},
    {"text/x-shellscript", [](Bytes b) { return startsWith(b, "#!") && b.size() >= 3; }},
};
// clang-format on

struct ExtensionType {
    // Written in lower case and without the dot, because the lookup compares it exactly: "JS" does
    // not find "js".
    std::string_view extension;
    std::string_view type;
};

// Serves mainly formats with no reliable leading bytes, such as stylesheets, scripts and JSON. The
// extensions are distinct, so the order of the rows has no effect.
constexpr ExtensionType kExtensions[] = {
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
};

} // namespace

// Tries the rows from the top, so a row's position is part of its meaning: a WebM file matches
// "video/webm" and never reaches the Matroska row below. Empty input matches no row. The returned
// view points to a literal and stays valid for the whole run.
std::optional<std::string_view> sniffContentType(std::span<const std::uint8_t> bytes) {
    for (const Signature& signature : kSignatures) {
        if (signature.matches(bytes)) {
            return signature.type;
        }
    }
    return std::nullopt;
}

// Takes "js" from "/assets/app.min.js", which gives "text/javascript". Without a dot the whole
// path is looked up, so a page route such as "/about" finds nothing and becomes "text/html". A
// path that ends in a dot gives an empty extension, with the same result.
std::string_view contentTypeForExtension(std::string_view lookup_path) {
    const std::size_t dot = lookup_path.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? lookup_path : lookup_path.substr(dot + 1);
    for (const ExtensionType& known : kExtensions) {
        if (known.extension == extension) {
            return known.type;
        }
    }
    return "text/html";
}

} // namespace tidewisp
