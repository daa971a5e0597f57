// Entry point of the Windows program: the invoke key from BCryptGenRandom, then the shared
// life cycle. Command-line arguments are not read.
#include "embedded_bundle.h"
#include "run_application.h"
#include "shell.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdio>

#include <fcntl.h>
#include <io.h>

namespace {

tidewisp::Expected<tidewisp::InvokeKey, std::string> drawInvokeKey() {
    tidewisp::InvokeKey key{};
    const NTSTATUS status = BCryptGenRandom(nullptr, key.data(), static_cast<ULONG>(key.size()),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
        char text[48];
        std::snprintf(text, sizeof text, "BCryptGenRandom failed (0x%08lX)",
                      static_cast<unsigned long>(status));
        return tidewisp::Unexpected{std::string(text)};
    }
    return key;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Lines end in a bare line feed, as on Linux; text mode would write CR LF.
    _setmode(_fileno(stderr), _O_BINARY);
    const tidewisp::ShellHooks hooks{drawInvokeKey, tidewisp::windows::runShell};
    return tidewisp::runApplication(hooks, tidewisp::embeddedAssetBundle(), stderr);
}
