// The Linux window shell: GTK 3 window, WebKitGTK view, GTK main loop.
#pragma once

#include "run_application.h"

namespace tidewisp {

// Creates the descriptor's window, navigates it to the start page and runs the main loop.
// Returns 0 once the window has closed, or an error when anything before the loop failed.
Expected<int, std::string> runGtkShell(ShellBuilder builder, AppDescriptor descriptor);

} // namespace tidewisp
