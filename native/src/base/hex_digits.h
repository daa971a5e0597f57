// Hex digits both ways, for the escapes and percent-encodings the core reads and writes.
#pragma once

namespace tidewisp {

// The value of one hex digit in either case, or -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The lower-case digit for the low four bits of `value`.
constexpr char hexDigit(unsigned value) {
    return "0123456789abcdef"[value & 0xF];
}

} // namespace tidewisp
