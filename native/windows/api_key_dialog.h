// The Win32 key dialog, "Tidewisp: Gemini API key": where to get a key, whether one is saved, a
// masked entry with "Show the key", the answer line, and Check, Forget, Cancel and Save (the
// default). It is not modal (the main window keeps working) and only shows what the flow
// decided and reports what the user does.
#pragma once

#include "app/api_key_flow.h"

#include <windows.h>

#include <functional>
#include <string>

namespace tidewisp::windows {

struct ApiKeyDialogHooks {
    std::function<void(const ApiKeyEvent&)> event; // presses, edits, closing
    std::function<void()> open_key_page;           // the button to where keys are made
};

struct ApiKeyDialog; // lives until the window is destroyed; then `event` gets DialogClosed

// Opens the dialog over `owner`, focused on the entry; nullptr when it cannot be made. The
// message loop must pass the dialog's messages through IsDialogMessage (apiKeyDialogWindow).
ApiKeyDialog* openApiKeyDialog(HWND owner, ApiKeyDialogHooks hooks);
HWND apiKeyDialogWindow(const ApiKeyDialog& dialog);
void presentApiKeyDialog(ApiKeyDialog& dialog);
void showApiKeyDialogView(ApiKeyDialog& dialog, const ApiKeyDialogView& view);
// Asks `question` over the dialog with Forget and Cancel (modal to the dialog only); true for
// Forget.
bool askToForget(ApiKeyDialog& dialog, const std::string& question);
void closeApiKeyDialog(ApiKeyDialog& dialog);

} // namespace tidewisp::windows
