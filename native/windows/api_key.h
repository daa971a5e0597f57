// The API key in the running Windows shell: the core's driver of the key flow given the Win32
// dialog, the Credential Manager, the WinHTTP key check, the page's scripts and the browser.
#pragma once

#include "api_key_dialog.h"
#include "app/api_key_driver.h"
#include "base/expected.h"
#include "com_object.h"
#include "page_scripts.h"
#include "webview2_api.h"

#include <windows.h>

#include <string>
#include <vector>

namespace tidewisp::windows {

struct ApiKeyShell {
    ApiKeyDriver driver;
    HWND window = nullptr; // the main window: the dialog's owner
    ComRef<webview2::ICoreWebView2Controller> controller;
    PageScripts* page = nullptr; // the key's way into the page
    // The environment as the app found it, for programs started for the user (the link's
    // browser), and the variables they never get.
    std::vector<std::string> original_environment;
    std::vector<std::string> dropped_variables;

    ApiKeyDialog* dialog = nullptr; // the open dialog; at most one
    HWND answers = nullptr;         // gets the check's answers and what waits for the loop
    std::string question;           // Forget's question, asked from the loop
};

// Gives `shell` its driver and gets it ready for answers and for opening the dialog; it must
// stay where it is until stopApiKey.
Expected<void, std::string> startApiKey(ApiKeyShell& shell, const ShellPlan& plan);
// Follows the web view's loads, which the driver weighs.
Expected<void, std::string> followApiKey(ApiKeyShell& shell, webview2::ICoreWebView2& web_view);
void stopApiKey(ApiKeyShell& shell);

// The open dialog's window, which the message loop passes to IsDialogMessage; nullptr for none.
HWND apiKeyDialogWindow(const ApiKeyShell& shell);

// The page sent a prompt without a key: the flow may offer the dialog.
void promptSentWithoutKey(ApiKeyShell& shell);

} // namespace tidewisp::windows
