// The Windows shell's hooks for the shared life cycle: the invoke key from the system's
// random source, and the run that turns the descriptor into the WebView2 window.
#pragma once

#include "run_application.h"

#include <string>

namespace tidewisp::windows {

// 16 bytes from BCryptGenRandom (the system-preferred generator).
Expected<InvokeKey, std::string> drawInvokeKey();

// Takes the descriptor for the rest of the process. On success the process ends inside, with
// exit code 0 once the message loop stops; only start-up failures return.
Expected<int, std::string> runWindowsShell(ShellBuilder builder, AppDescriptor descriptor);

} // namespace tidewisp::windows
