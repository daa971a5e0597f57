// Entry point of the Linux program: the invoke key from getrandom, then the shared life cycle.
#include "app/run_application.h"
#include "bundle/embedded_bundle.h"
#include "shell.h"

#include <cerrno>
#include <cstring>

#include <sys/random.h>

namespace {

tidewisp::Expected<tidewisp::InvokeKey, std::string> drawInvokeKey() {
    tidewisp::InvokeKey key{};
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked. If 10 arrive, the next call writes from offset
    // 10 and asks for the rest.
    while (filled < key.size()) {
        const ssize_t got = getrandom(key.data() + filled, key.size() - filled, 0);
        if (got < 0) {
            // A signal interrupted the call before any byte came, so `filled` still holds and the
            // same request is repeated; other errors end the draw.
            if (errno == EINTR) {
                continue;
            }
            return tidewisp::Unexpected{std::string("getrandom: ") + std::strerror(errno)};
        }
        filled += static_cast<std::size_t>(got);
    }
    return key;
}

} // namespace

int main() {
    const tidewisp::ShellHooks hooks{drawInvokeKey, tidewisp::runShell};
    return tidewisp::runApplication(hooks, tidewisp::embeddedAssetBundle(), stderr);
}
