// UTF-8 repair: where one sequence ends, what it decodes to, and whole texts made valid; and
// code points encoded.
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

TEST(DecodeUtf8, TakesOneSequenceOrOneInvalidPiece) {
    const struct {
        std::string_view bytes;
        char32_t code_point; // kReplacementCharacter: invalid
        std::size_t length;
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xE2\x82x", kReplacementCharacter, 2},        // interrupted: the valid prefix goes
        {"\xF0\x9F\x98", kReplacementCharacter, 3},     // cut off at the end
        {"\xED\xA0\x80", kReplacementCharacter, 1},     // a surrogate: the lead byte alone
        {"\xC0\xAF", kReplacementCharacter, 1},         // overlong
        {"\xF4\x90\x80\x80", kReplacementCharacter, 1}, // above U+10FFFF
        {"\xBF", kReplacementCharacter, 1},             // a lone continuation byte
        {"\xFF", kReplacementCharacter, 1},
    };
    for (const auto& c : cases) {
        const Utf8Sequence sequence = decodeUtf8(c.bytes, 0);
        EXPECT_EQ(sequence.code_point, c.code_point) << c.bytes;
        EXPECT_EQ(sequence.length, c.length) << c.bytes;
        EXPECT_EQ(sequence.valid, c.code_point != kReplacementCharacter) << c.bytes;
    }
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidPiece) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"\x80", "\xEF\xBF\xBD"},
        {"\xE2\x82", "\xEF\xBF\xBD"},             // truncated sequence: one replacement
        {"\xE2\x82x", "\xEF\xBF\xBDx"},           // interrupted sequence
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong lead bytes are never valid
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                 // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // above U+10FFFF
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(utf8Lossy(input), expected);
    }
}

TEST(AppendUtf8, EncodesEachLengthAndReplacesWhatHasNoForm) {
    const std::pair<char32_t, std::string_view> cases[] = {
        {0x00, std::string_view("\0", 1)},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"}, // surrogates have no UTF-8 form
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& [code_point, expected] : cases) {
        std::string out = "x";
        appendUtf8(out, code_point);
        EXPECT_EQ(out, "x" + std::string(expected)) << static_cast<unsigned>(code_point);
    }
}

} // namespace
} // namespace tidewisp
