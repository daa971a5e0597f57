// The key dialog, "Tidewisp: Gemini API key": a masked entry with a show toggle, where to get a
// key, and Check, Save, Forget (when a key is stored) and Cancel.
#pragma once

#include "service_settings.h"

#include <functional>
#include <string>

#include <gtk/gtk.h>

namespace tidewisp {

// What the dialog needs from the shell; lives in the shell's state as long as the window.
struct KeyDialogContext {
    GtkWindow* parent = nullptr;
    std::string model;
    std::string service_base; // effectiveServiceBase
    KeySource source = KeySource::None;
    bool key_stored = false; // the secret store holds a key
    // Puts a saved (or, with "", a forgotten) key to use; true when it applied at once, else
    // `when` says plainly when it will.
    std::function<bool(const std::string& key, std::string& when)> apply_key;
    GtkWidget* dialog = nullptr; // the open dialog; at most one
};

// Opens the dialog over the parent window, or brings the open one to the front.
void showKeyDialog(KeyDialogContext& context);

} // namespace tidewisp
