// Sends the API key check over WinHTTP: blocking, for kApiKeyCheckTimeoutSeconds at most as a
// whole, so it runs on a worker thread (the dialog's) and never on the window's thread.
#pragma once

#include "app/api_key_driver.h"

#include <string>

namespace tidewisp::windows {

// Sends `request` (redirects are not followed: the key would travel on) and gives the status and
// at most kApiKeyCheckAnswerLimit bytes of the body, or why there was none (also when the whole
// of it took longer than the time limit).
ApiKeyCheckAnswer fetchApiKeyCheckAnswer(const ApiKeyCheckRequest& request);

} // namespace tidewisp::windows
