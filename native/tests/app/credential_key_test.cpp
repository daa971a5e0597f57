// Keys as generic credentials hold them: the app's UTF-8, cmdkey's and Control Panel's UTF-16LE.
#include "app/credential_key.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

// Splits each unit into two bytes, low byte first whatever the host's byte order: 'A' (0x41) gives
// 41 00 and U+00E9 gives E9 00. No terminator is added, so the case that wants one appends two
// zero bytes itself.
std::string utf16le(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

TEST(CredentialKey, BothEncodingsGiveTheKeyAndOnlyAKeyPasses) {
    // The one answer for all accepted rows. The pasted row has a space before it and CR LF after
    // it, so that row passes only if both ends are trimmed.
    const std::string key = "AIzaSyMadeUp-key_0123456789";
    const struct {
        const char* label;
        std::string blob;
        std::optional<std::string> expected;
    } cases[] = {
        {"UTF-8, as the app writes it", key, key},
        {"UTF-16LE, as cmdkey writes it", utf16le(u"AIzaSyMadeUp-key_0123456789"), key},
        {"UTF-16LE with its terminator", utf16le(u"AIzaSyMadeUp-key_0123456789") + '\0' + '\0',
         key},
        {"UTF-16LE, pasted with a line end", utf16le(u" AIzaSyMadeUp-key_0123456789\r\n"), key},
        {"UTF-16LE beyond ASCII", utf16le(u"AIza\u00e9key"), std::nullopt},
        {"UTF-16LE with a line break inside", utf16le(u"AIza\nkey"), std::nullopt},
        {"an odd number of bytes with a zero", std::string("AIza\0", 5), std::nullopt},
        {"UTF-8 with a header break inside", "AIza\r\nX-Other: 1", std::nullopt},
        {"empty", "", std::nullopt},
    };
    // A failed row doesn't stop the loop; its label tells which one it was.
    for (const auto& c : cases) {
        EXPECT_EQ(apiKeyFromCredentialBlob(c.blob), c.expected) << c.label;
    }
}

} // namespace
} // namespace tidewisp
