// The Windows window shell: Win32 host window, WebView2 controller, Windows message loop.
#pragma once

#include "app/run_application.h"

namespace tidewisp::windows {

// Plans the shell from the descriptor, creates the window and its web view, navigates it to
// the start page and runs the message loop. Returns the loop's exit code (0 once the window
// has closed or a quit message arrived), or an error when anything before the first
// navigation failed.
Expected<int, std::string> runShell(ShellBuilder builder, AppDescriptor descriptor);

} // namespace tidewisp::windows
