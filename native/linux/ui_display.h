// Opens the UI process's display, keeping GL out of this process where nothing in it draws with
// GL. With WebKit's shared-memory renderer the UI process only blends the frames it is sent, on
// the CPU; yet GTK probes GLX when it opens the display and WebKit's UI side opens an EGL display
// while it sets up the web process. On a machine without a GPU either loads Mesa's software
// driver with LLVM: about 20 MiB of this process and a slower start of the web process, for
// nothing. The web process does need EGL, so its environment is left as the user has it.
#pragma once

namespace tidewisp {

// gtk_init_check; false when the display does not open. `ui_draws_with_gl`: false keeps GL out.
bool openUiDisplay(bool ui_draws_with_gl);

} // namespace tidewisp
