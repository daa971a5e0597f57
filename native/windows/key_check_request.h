// Sends the key check over WinHTTP: blocking, with time-outs on every step, so it runs on a
// worker thread (the dialog's) and never on the window's thread.
#pragma once

#include "key_check.h"

#include <string>

namespace tidewisp::windows {

// GET `url` with the key in the x-goog-api-key header only; redirects are not followed (the key
// would travel on). A plain-http (loopback) address is asked without a proxy.
KeyCheckResult sendKeyCheck(const std::string& url, const std::string& key);

// The exchange behind it: the status and the first 64 KiB of the body, or why there was none.
KeyCheckAnswer fetchKeyCheckAnswer(const std::string& url, const std::string& key);

} // namespace tidewisp::windows
