// The API key in the running Linux shell: the core's driver of the key flow given the GTK
// dialog, the Secret Service, the libsoup key check, the page's scripts and the browser.
#pragma once

#include "api_key_dialog.h"
#include "app/api_key_driver.h"
#include "page_scripts.h"

#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace tidewisp {

struct ApiKeyShell {
    ApiKeyDriver driver;
    GtkWindow* window = nullptr;
    PageScripts* page = nullptr; // the key's way into the page
    std::string app_id;          // names the app's items in the secret store
    // The environment as the app found it, for programs started for the user (the link's
    // browser), and the variables they never get.
    std::vector<std::string> original_environment;
    std::vector<std::string> dropped_variables;

    ApiKeyDialog* dialog = nullptr; // the open dialog; at most one
};

// Gives `shell` its driver and follows the page's loads. `shell` must live as long as the view.
void startApiKey(ApiKeyShell& shell, const ShellPlan& plan);

// The page sent a prompt without a key: the flow may offer the dialog.
void promptSentWithoutKey(ApiKeyShell& shell);

} // namespace tidewisp
