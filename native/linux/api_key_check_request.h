// Sends the key check over libsoup 3 without blocking the GTK loop, and reports its outcome
// there, within a bounded time.
#pragma once

#include "app/api_key_check.h"

#include <functional>
#include <string>

namespace tidewisp {

// GET `url` with the key in the x-goog-api-key header only; redirects are not followed (the key
// would travel on), and at most kApiKeyCheckAnswerLimit bytes of the answer are read. With
// `without_proxy` no system proxy is asked. `done` runs exactly once, on the main loop.
void sendApiKeyCheck(const std::string& url, const std::string& key, bool without_proxy,
                     std::function<void(ApiKeyCheckResult)> done);

// The exchange behind it: the status and at most kApiKeyCheckAnswerLimit bytes of the body, or why
// there was none.
void fetchApiKeyCheckAnswer(const std::string& url, const std::string& key, bool without_proxy,
                            std::function<void(ApiKeyCheckAnswer)> done);

} // namespace tidewisp
