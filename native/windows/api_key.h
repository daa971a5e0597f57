// The API key in the running Windows shell: the core's flow run against the Win32 dialog, the
// Credential Manager, the WinHTTP key check and the page; the dialog's one automatic opening
// after the home page has loaded; and the chat field's keyboard focus then and whenever the
// dialog closes.
#pragma once

#include "api_key_dialog.h"
#include "app/api_key_flow.h"
#include "app/shell_plan.h"
#include "base/expected.h"
#include "com_object.h"
#include "page_scripts.h"
#include "webview2_api.h"

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

namespace tidewisp::windows {

struct ApiKeyShell {
    ApiKeyFlow flow;
    HWND window = nullptr; // the main window: the dialog's owner
    ComRef<webview2::ICoreWebView2Controller> controller;
    PageScripts* page = nullptr;     // the key's way into the page
    const ShellPlan* plan = nullptr; // the service and the variables kept out
    bool offer_dialog = false;       // open the dialog once, after the home page has loaded
    // The environment as the app found it, for programs started for the user (the link's browser).
    std::vector<std::string> original_environment;

    ApiKeyDialog* dialog = nullptr; // the open dialog; at most one
    HWND answers = nullptr;         // gets the check's answers and what waits for the loop
    std::string question;           // Forget's question, asked from the loop
    std::deque<ApiKeyEvent> pending;
    bool dispatching = false;
};

// The process's environment, "NAME=value" entries in UTF-8.
std::vector<std::string> processEnvironment();

// Gets `shell` ready for answers and for opening the dialog; it must stay where it is until
// stopApiKey.
Expected<void, std::string> startApiKey(ApiKeyShell& shell);
// Follows the web view's loads: the first one offers the dialog, every one focuses the page.
Expected<void, std::string> followApiKey(ApiKeyShell& shell, webview2::ICoreWebView2& web_view);
void stopApiKey(ApiKeyShell& shell);

// The page sent a prompt without a key: the flow may offer the dialog.
void promptSentWithoutKey(ApiKeyShell& shell);

// Opens the dialog from the message loop (never inside a web view event), or brings the open
// one to the front.
void showApiKeyDialogLater(ApiKeyShell& shell);

// The open dialog's window, which the message loop passes to IsDialogMessage; nullptr for none.
HWND apiKeyDialogWindow(const ApiKeyShell& shell);

} // namespace tidewisp::windows
