// The shell's scripts in the page, each limited to the application origin: the start-up script
// that hands every later document its settings (replaced when the key changes), and scripts run
// once in the document as it is (the new key, the chat field's focus).
#pragma once

#include "base/expected.h"
#include "com_object.h"
#include "webview2_api.h"

#include <cstdint>
#include <string>

namespace tidewisp::windows {

struct PageScripts {
    ComRef<webview2::ICoreWebView2> web_view;
    std::string origin;
    std::wstring settings_id;      // the runtime's id for the start-up script in force
    std::uint64_t settings_at = 0; // counts the start-up scripts given, the last one in force
};

// Puts `script` in place of the start-up script given before (if any), from the next document
// on. `scripts` must stay where it is while the web view lives.
Expected<void, std::string> setStartUpScript(PageScripts& scripts, const std::string& script);

// Runs `script` in the current document, if it is one of the origin's.
void runInPage(PageScripts& scripts, const std::string& script);

} // namespace tidewisp::windows
