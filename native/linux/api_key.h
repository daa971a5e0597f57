// The API key in the running Linux shell: the core's flow run against the GTK dialog, the Secret
// Service, the key check and the page; the dialog's one automatic opening after the home page
// has loaded; and the chat field's keyboard focus then and whenever the dialog closes.
#pragma once

#include "api_key_dialog.h"
#include "app/api_key_flow.h"
#include "app/shell_plan.h"

#include <deque>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace tidewisp {

struct ApiKeyShell {
    ApiKeyFlow flow;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    const ShellPlan* plan = nullptr; // the origin, the service and the variables kept out
    std::string app_id;              // names the app's items in the secret store
    bool offer_dialog = false;       // open the dialog once, after the home page has loaded
    // The environment as the app found it, for programs started for the user (the link's browser).
    std::vector<std::string> original_environment;

    ApiKeyDialog* dialog = nullptr; // the open dialog; at most one
    std::deque<ApiKeyEvent> pending;
    bool dispatching = false;
};

// Wires `shell` to its view. `shell` must live as long as the view.
void followApiKey(ApiKeyShell& shell);

// Opens the dialog, or brings the open one to the front (the context menu's "Gemini API key…").
void showApiKeyDialog(ApiKeyShell& shell);

// The page sent a prompt without a key: the flow decides whether the dialog opens.
void promptSentWithoutKey(ApiKeyShell& shell);

} // namespace tidewisp
