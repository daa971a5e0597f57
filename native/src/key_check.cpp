// Classifies the service's answer to the model look-up: 2xx with a model description means the
// key works; 404 that the model does not exist for this key; 400, 401, 403 and 429 that the
// service refused the key (its message says why); anything else that it could not be reached.
#include "key_check.h"

#include "utf8.h"

#include <cstdint>

namespace tidewisp {
namespace {

// Just enough JSON to read one string member by path; nothing in the body is trusted.
class JsonCursor {
public:
    // Keeps only a view, so the text must outlive the cursor. The position moves forward only,
    // which is why each look-up starts with a new cursor.
    explicit JsonCursor(std::string_view text) : text_(text) {}

    // The string at `path` (object members only) within the value at the cursor.
    std::optional<std::string> stringAt(std::initializer_list<std::string_view> path) {
        return find(path.begin(), path.end(), 0);
    }

private:
    // Bounds the recursion of skipValue and find, so a body of thousands of nested brackets cannot
    // exhaust the stack.
    static constexpr int kMaxDepth = 32;

    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\t')) {
            ++pos_;
        }
    }
    // Leading white space is consumed even when the character does not match; callers can
    // therefore try one character after another.
    bool take(char c) {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::optional<std::uint32_t> hex4() {
        if (pos_ + 4 > text_.size()) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        return value;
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
                // Bytes are copied without a UTF-8 check; shownDetail repairs them before a
                // message is shown.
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
                auto unit = hex4();
                if (!unit) {
                    return std::nullopt;
                }
                std::uint32_t cp = *unit;
                // Characters above U+FFFF arrive as two escapes, and the six characters of the
                // second must still be there. For D83D DE00 the sum is 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                if (cp >= 0xD800 && cp <= 0xDBFF && pos_ + 6 <= text_.size() &&
                    text_[pos_] == '\\' && text_[pos_ + 1] == 'u') {
                    pos_ += 2;
                    auto low = hex4();
                    if (!low) {
                        return std::nullopt;
                    }
                    // When the second escape is no low half, both are used up and one replacement
                    // character stands for them.
                    cp = (*low >= 0xDC00 && *low <= 0xDFFF)
                             ? 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00)
                             : 0xFFFD;
                } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                    // Half a pair on its own is not a code point and has no valid UTF-8 form.
                    cp = 0xFFFD;
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                // Covers the quote, backslash and slash, which stand for themselves; an unknown
                // escape also keeps its character.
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
            // An empty container is settled here because the loop below expects at least one
            // value.
            if (take(close)) {
                return true;
            }
            do {
                // Only objects have a name and colon before each value; for arrays this test is
                // passed over.
                if (c == '{' && (!string() || !take(':'))) {
                    return false;
                }
                if (!skipValue(depth + 1)) {
                    return false;
                }
            } while (take(','));
            return take(close);
        }
        // Numbers, true, false and null are passed over up to a delimiter without checking their
        // spelling. Nothing to pass over, as in {"a":}, counts as a failure.
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' &&
               text_[pos_] != ']' && text_[pos_] != ' ' && text_[pos_] != '\n') {
            ++pos_;
        }
        return pos_ > start;
    }

    using PathIt = std::initializer_list<std::string_view>::const_iterator;

    // Walks one object per path element. For {"error", "message"} it skips members until "error",
    // enters that value and repeats the search for "message"; with the path used up, the value at
    // the cursor must be a string.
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
                // The first member of that name decides: if its value does not lead to a string,
                // later duplicates are not tried.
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

// Shown as a space: they part words.
bool isLineBreakOrTab(char32_t c) {
    return c == '\t' || c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Left out: controls, and the marks that reorder or hide text around them, with which a
// message could make the dialog say something it does not.
bool isControlOrBidiMark(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The service's text made fit for one line of a dialog: valid UTF-8, no control characters or
// bidirectional marks, at most kKeyCheckDetailLimit bytes and an ellipsis.
std::string shownDetail(std::string_view text) {
    constexpr std::string_view kEllipsis = "\u2026";
    // Stands in for each sequence that decodeUtf8 reports as invalid, so the broken bytes never
    // reach the output.
    constexpr std::string_view kReplacement = "\uFFFD";
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = decodeUtf8(text, at);
        std::string_view piece = sequence.valid ? text.substr(at, sequence.length) : kReplacement;
        at += sequence.length;
        // This test must come before the next one: tab, line feed, carriage return and U+0085 are
        // also controls, and dropping them would run two words together.
        if (isLineBreakOrTab(sequence.code_point)) {
            piece = " ";
        } else if (isControlOrBidiMark(sequence.code_point)) {
            continue;
        }
        // Whole pieces are measured, so no character is cut in half. The ellipsis comes on top of
        // the limit and adds three bytes.
        if (out.size() + piece.size() > kKeyCheckDetailLimit) {
            out += kEllipsis;
            break;
        }
        out += piece;
    }
    return out;
}

std::string serviceMessage(std::string_view body) {
    // A body that is not JSON, or has no such string, gives an empty detail; keyCheckSentence has
    // its own words for that.
    return shownDetail(JsonCursor(body).stringAt({"error", "message"}).value_or(""));
}

} // namespace

std::string keyCheckUrl(std::string_view base, std::string_view model) {
    // Both parts are joined as they are, without percent-encoding, so `model` must already be fit
    // for a URL path.
    return std::string(base) + "/v1beta/models/" + std::string(model);
}

// Looks at the transport error only when there is no status, and at the body only for statuses
// where it can change the outcome or the detail.
KeyCheckResult classifyKeyCheck(const KeyCheckAnswer& answer) {
    if (!answer.status) {
        return {KeyCheckOutcome::Unreachable, shownDetail(answer.transport_error)};
    }
    const int status = *answer.status;
    if (status >= 200 && status <= 299) {
        // A portal or proxy answering in the service's place does not describe a model.
        const auto name = JsonCursor(answer.body).stringAt({"name"});
        // A sign-in page sent with status 200 is usually HTML, so it yields no name and the key is
        // not reported as working.
        if (name && name->starts_with("models/")) {
            return {KeyCheckOutcome::Works, ""};
        }
        return {KeyCheckOutcome::Unreachable, "the answer did not come from the service"};
    }
    if (status == 404) {
        return {KeyCheckOutcome::ModelUnknown, serviceMessage(answer.body)};
    }
    if (status == 400 || status == 401 || status == 403 || status == 429) {
        return {KeyCheckOutcome::KeyRefused, serviceMessage(answer.body)};
    }
    // Redirects and server errors such as 503 end here. They say nothing about the key, so only
    // the number is passed on.
    return {KeyCheckOutcome::Unreachable,
            "the service answered with status " + std::to_string(status)};
}

std::string keyCheckSentence(const KeyCheckResult& result, std::string_view model) {
    const std::string model_text(model);
    switch (result.outcome) {
    case KeyCheckOutcome::Works:
        return "The key works with the model " + model_text + ".";
    case KeyCheckOutcome::KeyRefused:
        return "The service refused the key: " +
               (result.detail.empty() ? std::string("it gave no reason.") : result.detail);
    case KeyCheckOutcome::ModelUnknown:
        // The service's message is left out here, though classifyKeyCheck keeps it in `detail`.
        return "The model " + model_text + " does not exist for this key.";
    case KeyCheckOutcome::Unreachable:
        break;
    }
    // For status 503 this reads "The service could not be reached (the service answered with
    // status 503). Check the connection and try again." Without a detail the brackets are dropped
    // too.
    return "The service could not be reached" +
           (result.detail.empty() ? std::string() : " (" + result.detail + ")") +
           ". Check the connection and try again.";
}

} // namespace tidewisp
