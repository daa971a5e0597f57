// Draws the bridge key with BCryptGenRandom and the system-preferred generator.
#include "bridge_key.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>

namespace tidewisp::windows {

Expected<BridgeKey, std::string> drawBridgeKey() {
    BridgeKey key{};
    // The null algorithm handle goes with the system-preferred flag, which lets the call work
    // without opening a provider first.
    const NTSTATUS status = BCryptGenRandom(nullptr, key.data(), static_cast<ULONG>(key.size()),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // Negative NTSTATUS values are the failures. The zeroed key is then dropped and only the error
    // text is returned.
    if (status < 0) {
        char text[64];
        std::snprintf(text, sizeof text, "BCryptGenRandom failed (0x%08lX)", static_cast<unsigned long>(status));
        return Unexpected{std::string(text)};
    }
    return key;
}

} // namespace tidewisp::windows
