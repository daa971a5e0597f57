// The Windows shell's plan: the shared plan (app/shell_plan.h) with WebView2's origin and what
// only the Windows shell decides: the request filter, the browser arguments, the fixed runtime
// and the runtime's debugging variables.
#pragma once

#include "app/shell_plan.h"

#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

// The WebView2 runtime's counterparts of WebKit's inspector variables: extra switches for the
// browser process (such as a remote-debugging port left set by someone who debugged another
// app) and the script debugger's pipe. Dropped unless automation is on. The same switches given
// as a `--edge-webview-switches` argument never reach the runtime: the Windows entry point cuts
// the process's command line after the program name.
inline constexpr std::string_view kWebView2DebugVariables[] = {
    "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER"};

// The shell's additional browser arguments when the window names no switches.
inline constexpr std::string_view kDefaultWindowsBrowserArguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
// Added to them under automation: Microsoft's WebView2 driver attaches to the web view through
// this debugging port, which the browser opens on the loopback address only.
inline constexpr std::string_view kWindowsAutomationBrowserArgument =
    "--remote-debugging-port=9222";

struct WindowsShellPlan : ShellPlan {
    // WebView2 serves the application scheme as a host under http(s). The filter that hands the
    // shell every request for it ("https://tidewisp.*"), and whether that is plain http, for
    // mapping its URLs back (webview_url.h).
    std::string web_resource_filter;
    bool plain_http_origin = false;
    // The web view environment's additional browser arguments (automation opens its port here).
    std::string browser_arguments;
    // Fixed-runtime installs: the runtime's folder relative to the executable's.
    std::optional<std::string> fixed_runtime_folder;
};

Expected<WindowsShellPlan, std::string> planWindowsShell(const AppDescriptor& descriptor,
                                                         const ShellPlatform& platform);

} // namespace tidewisp
