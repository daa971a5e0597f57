// Where the running executable is: its folder holds what ships beside it (the WebView2 loader,
// a fixed runtime), and loader policies are keyed by its file name.
#pragma once

#include <string>

namespace tidewisp::windows {

// The executable's full path, however long; "" when the system cannot tell.
std::wstring exePath();

// Its folder, without a trailing separator.
std::wstring exeFolder();

// Its file name ("tidewisp.exe").
std::wstring exeFileName();

} // namespace tidewisp::windows
