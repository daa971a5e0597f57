// Windows-only: the texts failures are reported in. A failed COM or WebView2 call names its
// HRESULT, a failed Win32 call its last error, and a machine without a WebView2 runtime gets one
// sentence wherever that is found out.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tidewisp::windows {

inline constexpr std::string_view kNoWebView2Runtime =
    "no WebView2 runtime was found (install the Microsoft Edge WebView2 Runtime)";

// "{what} (0x80070002)".
std::string failedTo(std::string_view what, HRESULT result);

// "{what} (error 1407)" with this thread's last error; `code_name` replaces "error" for the
// errors of one library ("WinHTTP error").
std::string lastErrorText(std::string_view what, std::string_view code_name = "error");

} // namespace tidewisp::windows
