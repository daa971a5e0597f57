// UTF-8 decoding with repair, for text that arrives from outside (request paths, documents,
// environment values): one sequence at a time, or a whole text made valid; and the encoding of
// one code point, for text that arrives as escapes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tidewisp {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Utf8Sequence {
    char32_t code_point; // kReplacementCharacter when the bytes are invalid
    std::size_t length;  // bytes taken, at least 1
    bool valid;
};

// The sequence that starts at bytes[at] (at < bytes.size()). An invalid one takes the longest
// prefix of a valid sequence found there, or else the one bad byte, so that each such piece
// becomes a single U+FFFD, as in the browser's decoder. Overlong forms, surrogates and code
// points above U+10FFFF are invalid.
Utf8Sequence decodeUtf8(std::string_view bytes, std::size_t at);

// Bytes read as UTF-8, each invalid piece (as decodeUtf8 delimits it) replaced by U+FFFD.
std::string utf8Lossy(std::string_view bytes);

// Appends the UTF-8 form of `code_point`; one that is a surrogate or above U+10FFFF has none,
// and appends U+FFFD instead.
void appendUtf8(std::string& out, char32_t code_point);

} // namespace tidewisp
