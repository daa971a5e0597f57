// Start-up order and the single fatal path.
#include "app/run_application.h"

namespace tidewisp {
namespace {

// Runs start-up as three steps, each needing the one before: the invoke key goes into the builder,
// then the descriptor is built, then the shell takes both. The first step to fail ends the run
// through one shared exit that writes and flushes a single line.
int failStartup(std::FILE* diagnostics, std::string_view fatal_text, std::string_view diagnostic) {
    const std::string line = formatFatalLine(fatal_text, diagnostic);
    std::fwrite(line.data(), 1, line.size(), diagnostics);
    std::fflush(diagnostics);
    return kExitStartupFailure;
}

} // namespace

std::string formatFatalLine(std::string_view fatal_text, std::string_view diagnostic) {
    std::string line;
    line.reserve(fatal_text.size() + diagnostic.size() + 3);
    line += fatal_text;
    line += ": ";
    for (char c : diagnostic) {
        // Unsigned, because a signed char would make UTF-8 bytes negative and blank them as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        line += (byte < 0x20 || byte == 0x7F) ? ' ' : c;
    }
    line += '\n';
    return line;
}

int runApplication(const ShellHooks& hooks, const AssetBundle& assets, std::FILE* diagnostics) {
    auto key = hooks.draw_invoke_key();
    if (!key) {
        return failStartup(diagnostics, kFatalInvokeKey, key.error());
    }
    ShellBuilder builder{*key};

    auto descriptor = buildAppDescriptor(assets);
    if (!descriptor) {
        return failStartup(diagnostics, kFatalDescriptor, descriptor.error().diagnostic);
    }

    auto exit_code = hooks.run_shell(builder, std::move(*descriptor));
    // Tests for an error, not for a zero code: any code the shell returns passes through
    // unchanged.
    if (!exit_code) {
        return failStartup(diagnostics, kFatalRunShell, exit_code.error());
    }
    return *exit_code;
}

} // namespace tidewisp
