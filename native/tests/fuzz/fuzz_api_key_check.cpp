// Fuzz target: whatever the service (or anything in its place) answers, the detail the key
// dialog shows is valid UTF-8, bounded, and holds no control character or bidirectional mark.
#include "app/api_key_check.h"
#include "base/utf8.h"
#include "fuzz_input.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace {

bool shownSafely(std::string_view text) {
    if (text.size() > tidewisp::kApiKeyCheckDetailLimit + std::string_view("\u2026").size()) {
        return false;
    }
    for (std::size_t at = 0; at < text.size();) {
        const tidewisp::Utf8Sequence sequence = tidewisp::decodeUtf8(text, at);
        const char32_t c = sequence.code_point;
        if (!sequence.valid || c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E ||
            c == 0x200F || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
            (c >= 0x2066 && c <= 0x2069)) {
            return false;
        }
        at += sequence.length;
    }
    return true;
}

} // namespace

// Fields: status (decimal, or empty for no answer), body, transport error.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = tidewisp::fuzz::fields(data, size, 3);
    tidewisp::ApiKeyCheckAnswer answer;
    const std::string_view status = parts[0].value_or("");
    int code = 0;
    if (std::from_chars(status.data(), status.data() + status.size(), code).ec == std::errc{}) {
        answer.status = code;
    }
    answer.body = std::string(parts[1].value_or(""));
    answer.transport_error = std::string(parts[2].value_or(""));
    const tidewisp::ApiKeyCheckResult result = tidewisp::classifyApiKeyCheck(answer);
    if (!shownSafely(result.detail)) {
        std::abort();
    }
    return 0;
}
