// Sends the key check over libsoup 3 without blocking the GTK loop, and reports its outcome
// there, within a bounded time; the core reads what it means.
#pragma once

#include "app/api_key_driver.h"

#include <functional>
#include <string>

namespace tidewisp {

// Sends `request` (no redirects followed: the key would travel on) and reports the status and
// at most kApiKeyCheckAnswerLimit bytes of the body, or why there was none. `done` runs exactly
// once, on the main loop, within kApiKeyCheckTimeoutSeconds.
void fetchApiKeyCheckAnswer(const ApiKeyCheckRequest& request,
                            std::function<void(ApiKeyCheckAnswer)> done);

} // namespace tidewisp
