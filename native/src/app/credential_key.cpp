// A key is printable ASCII, so its UTF-8 bytes hold no zero byte while its UTF-16LE units
// always do: a zero byte tells the encodings apart.
#include "app/credential_key.h"

#include "app/service_settings.h"

namespace tidewisp {

std::optional<std::string> apiKeyFromCredentialBlob(std::string_view blob) {
    std::string text;
    if (blob.find('\0') == std::string_view::npos) {
        text = blob;
    } else {
        if (blob.size() % 2 != 0) {
            return std::nullopt;
        }
        for (std::size_t at = 0; at < blob.size(); at += 2) {
            const auto low = static_cast<unsigned char>(blob[at]);
            const auto high = static_cast<unsigned char>(blob[at + 1]);
            if (high != 0 || low >= 0x80) {
                return std::nullopt; // beyond ASCII: no key's character
            }
            text.push_back(static_cast<char>(low));
        }
        // A terminating zero, as some writers keep it.
        while (!text.empty() && text.back() == '\0') {
            text.pop_back();
        }
    }
    std::string key = trimmedApiKeyInput(text);
    if (apiKeyInputProblem(key)) {
        return std::nullopt;
    }
    return key;
}

} // namespace tidewisp
