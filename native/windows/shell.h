// The Windows window shell: one host window with a WebView2 controller whose requests for the
// application origin are answered from the bundle, and the message loop that runs it.
#pragma once

#include "asset_protocol.h"
#include "host_window.h"

#include <string>

namespace tidewisp::windows {

struct WebViewShellSettings {
    HostWindowSpec window;
    std::wstring data_folder_name; // under the local application-data folder
    std::wstring additional_browser_arguments;
    std::string origin;                   // "https://tidewisp.localhost"
    std::string start_url;                // where the first navigation goes
    std::wstring document_created_script; // runs before every document's own scripts
    AssetProtocol protocol;
};

// On success the process ends inside (ExitProcess(0) once the loop stops) and this never
// returns; it returns the diagnostic text of the first start-up failure otherwise.
std::string runWebViewShell(const WebViewShellSettings& settings);

} // namespace tidewisp::windows
