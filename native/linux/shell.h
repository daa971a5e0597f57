// The Linux window shell: GTK 3 window, WebKitGTK view, GTK main loop.
#pragma once

#include "app/run_application.h"

namespace tidewisp {

// Plans the shell from the descriptor, creates the window, navigates it to the start page and
// runs the main loop. Returns 0 once the window has closed, or an error when anything before
// the loop failed.
Expected<int, std::string> runShell(ShellBuilder builder, AppDescriptor descriptor);

} // namespace tidewisp
