// The API key in the desktop's secret store (the Secret Service, through libsecret). The app's
// items carry service = generativelanguage and application = the app's id; a key stored by hand
// with `secret-tool store ... service generativelanguage` is found too, but never removed.
#pragma once

#include "app/api_key_flow.h"
#include "base/expected.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tidewisp {

// A call that did not get through: NoStore, Failed or NoAnswer, never Done.
using SecretStoreFailure = SecretStoreAnswer;
// The stored key, none when nothing is stored (or the items are locked).
using ApiKeyLookup = Expected<std::optional<std::string>, SecretStoreFailure>;

// Fails when the store is missing or fails, or does not answer within `bound` (NoAnswer).
// Never prompts, never blocks longer than `bound`. For the start.
ApiKeyLookup lookUpStoredApiKey(const std::string& app_id, std::chrono::milliseconds bound);

// These run on the GTK main loop and report there exactly once, within kSecretStoreTimeout
// (then as NoAnswer). A silent look-up or store is then cancelled, though a store the Secret
// Service already got may still land; a removal runs on to its end, unreported.
using SecretStoreDone = std::function<void(Expected<void, SecretStoreFailure>)>;
using StoredApiKeyFound = std::function<void(ApiKeyLookup)>;
void lookUpStoredApiKeyAsync(const std::string& app_id, StoredApiKeyFound done);
void storeApiKey(const std::string& app_id, const std::string& key, SecretStoreDone done);
void forgetStoredApiKey(const std::string& app_id, SecretStoreDone done);

} // namespace tidewisp
