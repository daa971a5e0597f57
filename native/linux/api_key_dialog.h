// The GTK key dialog, "Tidewisp: Gemini API key": where to get a key, whether one is saved, a
// masked entry with "Show the key", the answer line, and Check, Forget, Cancel and Save (the
// default). It only shows what the flow decided and reports what the user does.
#pragma once

#include "app/api_key_flow.h"

#include <functional>
#include <string>

#include <gtk/gtk.h>

namespace tidewisp {

struct ApiKeyDialogHooks {
    std::function<void(const ApiKeyEvent&)> event; // presses, edits, the forget answer, closing
    std::function<void()> open_key_page;           // the link to where keys are made
};

struct ApiKeyDialog; // lives until the dialog is destroyed; then `event` gets DialogClosed

// Opens the dialog over `parent`, focused on the entry.
ApiKeyDialog* openApiKeyDialog(GtkWindow* parent, ApiKeyDialogHooks hooks);
void presentApiKeyDialog(ApiKeyDialog& dialog);
void showApiKeyDialogView(ApiKeyDialog& dialog, const ApiKeyDialogView& view);
// Asks `question` over the dialog with Forget and Cancel; the answer comes as ForgetAnswered.
void askToForget(ApiKeyDialog& dialog, const std::string& question);
void closeApiKeyDialog(ApiKeyDialog& dialog);

} // namespace tidewisp
