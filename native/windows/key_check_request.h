// Sends the key check over WinHTTP: blocking, with time-outs on every step, so it runs on a
// worker thread (the dialog's) and never on the window's thread.
#pragma once

#include "key_check.h"

#include <string>

namespace tidewisp::windows {

// GET `url` with the key in the x-goog-api-key header only; redirects are not followed (the key
// would travel on).
KeyCheckResult sendKeyCheck(const std::string& url, const std::string& key);

} // namespace tidewisp::windows
