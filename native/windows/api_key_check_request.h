// Sends the API key check over WinHTTP: blocking, for kApiKeyCheckTimeoutSeconds at most as a
// whole, so it runs on a worker thread (the dialog's) and never on the window's thread.
#pragma once

#include "app/api_key_check.h"

#include <string>

namespace tidewisp::windows {

// GET `url` with the key in the x-goog-api-key header only; redirects are not followed (the key
// would travel on). `without_proxy` (a service on this machine) bypasses the system proxy.
ApiKeyCheckResult sendApiKeyCheck(const std::string& url, const std::string& key,
                                  bool without_proxy);

// The exchange behind it: the status and at most kApiKeyCheckAnswerLimit bytes of the body, or why
// there was none (also when the whole of it took longer than the time limit).
ApiKeyCheckAnswer fetchApiKeyCheckAnswer(const std::string& url, const std::string& key,
                                         bool without_proxy);

} // namespace tidewisp::windows
