// The shell's scripts in the page, each limited to the application origin: the start-up script
// that hands every later document its settings (replaced when the key changes), and scripts run
// once in the document as it is (the new key, the chat field's focus).
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace tidewisp {

struct PageScripts {
    WebKitWebView* view = nullptr;
    std::string origin;
};

// Puts `script` in place of the start-up script given before (if any), from the next document
// on: top-level documents of the origin, before their own scripts.
void setStartUpScript(PageScripts& scripts, const std::string& script);

// Runs `script` in the current document, if it is one of the origin's.
void runInPage(PageScripts& scripts, const std::string& script);

} // namespace tidewisp
