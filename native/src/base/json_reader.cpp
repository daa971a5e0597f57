// A cursor over the text that skips what the path does not name, value by value, so that no
// tree is built and a deep or long text costs no more than one pass over it.
#include "base/json_reader.h"

#include "base/hex_digits.h"
#include "base/utf8.h"

#include <cstdint>

namespace tidewisp {
namespace {

class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : text_(text) {}

    // The string at `path` (object members only) within the value at the cursor.
    std::optional<std::string> stringAt(std::initializer_list<std::string_view> path) {
        return find(path.begin(), path.end(), 0);
    }

private:
    static constexpr int kMaxDepth = 32;

    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\t')) {
            ++pos_;
        }
    }
    bool take(char c) {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // The four hex digits at `at`, if there are four.
    std::optional<std::uint32_t> hex4(std::size_t at) const {
        if (at + 4 > text_.size()) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            const int digit = hexDigitValue(text_[i]);
            if (digit < 0) {
                return std::nullopt;
            }
            value = (value << 4) | static_cast<std::uint32_t>(digit);
        }
        return value;
    }

    // The code point of a \u escape whose "\u" is taken; a high surrogate takes the low one
    // that follows it, and is left unpaired (U+FFFD) when none does.
    std::optional<char32_t> unicodeEscape() {
        const auto unit = hex4(pos_);
        if (!unit) {
            return std::nullopt;
        }
        pos_ += 4;
        if (*unit >= 0xD800 && *unit <= 0xDBFF && pos_ + 2 <= text_.size() && text_[pos_] == '\\' &&
            text_[pos_ + 1] == 'u') {
            const auto low = hex4(pos_ + 2);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                pos_ += 6;
                return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
            }
        }
        return *unit; // a lone surrogate: appendUtf8 makes it U+FFFD
    }

    std::optional<std::string> string() {
        if (!take('"')) {
            return std::nullopt;
        }
        std::string out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') {
                return out;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) {
                return std::nullopt;
            }
            const char escaped = text_[pos_++];
            switch (escaped) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                const auto code_point = unicodeEscape();
                if (!code_point) {
                    return std::nullopt;
                }
                appendUtf8(out, *code_point);
                break;
            }
            default:
                out += escaped;
            }
        }
        return std::nullopt;
    }

    // Skips one value of any kind; false when the text is not JSON.
    bool skipValue(int depth) {
        skipSpace();
        if (pos_ >= text_.size() || depth > kMaxDepth) {
            return false;
        }
        const char c = text_[pos_];
        if (c == '"') {
            return string().has_value();
        }
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++pos_;
            if (take(close)) {
                return true;
            }
            do {
                if (c == '{' && (!string() || !take(':'))) {
                    return false;
                }
                if (!skipValue(depth + 1)) {
                    return false;
                }
            } while (take(','));
            return take(close);
        }
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' &&
               text_[pos_] != ']' && text_[pos_] != ' ' && text_[pos_] != '\n') {
            ++pos_;
        }
        return pos_ > start;
    }

    using PathIt = std::initializer_list<std::string_view>::const_iterator;

    std::optional<std::string> find(PathIt first, PathIt last, int depth) {
        if (first == last) {
            skipSpace();
            return pos_ < text_.size() && text_[pos_] == '"' ? string() : std::nullopt;
        }
        if (depth > kMaxDepth || !take('{')) {
            return std::nullopt;
        }
        if (take('}')) {
            return std::nullopt;
        }
        do {
            const auto name = string();
            if (!name || !take(':')) {
                return std::nullopt;
            }
            if (*name == *first) {
                return find(first + 1, last, depth + 1);
            }
            if (!skipValue(depth + 1)) {
                return std::nullopt;
            }
        } while (take(','));
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<std::string> jsonStringAt(std::string_view text,
                                        std::initializer_list<std::string_view> path) {
    return JsonCursor(text).stringAt(path);
}

} // namespace tidewisp
