// The service key in the running Linux shell: the key dialog's context, its one automatic
// opening after the home page loaded, and putting a newly saved key to use in the page.
#pragma once

#include "key_dialog.h"

#include <string>

#include <webkit2/webkit2.h>

namespace tidewisp {

struct ServiceKeyState {
    KeyDialogContext dialog; // model, service base, key source, whether a key is stored
    WebKitWebView* view = nullptr;
    std::string origin;        // the settings script reaches only this origin's pages
    std::string settings_base; // the accepted base address for the settings script, or ""
    std::string key;           // the key the pages hold now
    bool offer_dialog = false; // open the dialog once, after the home page has loaded
    bool prompted = false;     // the current page has sent a prompt
};

// Wires `state` to its view and window. `state` must live as long as the view.
void followServiceKey(ServiceKeyState& state);

// What the context menu's "Gemini API key…" item calls.
inline void openKeyDialog(ServiceKeyState& state) {
    showKeyDialog(state.dialog);
}

} // namespace tidewisp
