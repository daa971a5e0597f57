// The program's life cycle, shared by every platform's entry point: draw the invoke key,
// build the descriptor, run the shell; any start-up failure becomes one line on the
// diagnostics stream and exit code 101.
#pragma once

#include "app/app_descriptor.h"
#include "base/expected.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tidewisp {

inline constexpr int kExitStartupFailure = 101;

inline constexpr std::string_view kFatalInvokeKey = "failed to generate invoke key";
inline constexpr std::string_view kFatalDescriptor =
    "expected a value, but the result held an error";
inline constexpr std::string_view kFatalRunShell = "error while running the tidewisp application";

using InvokeKey = std::array<std::uint8_t, 16>;

// What the shell holds before the descriptor exists. The key is never printed or logged.
struct ShellBuilder {
    InvokeKey invoke_key{};
};

// Platform hooks. draw_invoke_key reads the operating system's random source; run_shell takes
// the descriptor, runs the event loop and returns its exit code once the last window closes,
// or an error when anything before the loop failed.
struct ShellHooks {
    Expected<InvokeKey, std::string> (*draw_invoke_key)() = nullptr;
    Expected<int, std::string> (*run_shell)(ShellBuilder builder,
                                            AppDescriptor descriptor) = nullptr;
};

// "{fatal text}: {diagnostic}\n", with line breaks and other control characters in the
// diagnostic turned into spaces so that it is always exactly one line.
std::string formatFatalLine(std::string_view fatal_text, std::string_view diagnostic);

// Returns the process exit code.
int runApplication(const ShellHooks& hooks, const AssetBundle& assets, std::FILE* diagnostics);

} // namespace tidewisp
