// The Gemini API key in the Windows Credential Manager: one generic credential, target
// com.brookfold.tidewisp/gemini-api-key, persisted for this user on this machine. One made by
// hand at that target (cmdkey, Control Panel) is read too, but never removed.
#pragma once

#include "app/api_key_flow.h"
#include "base/expected.h"

#include <chrono>
#include <optional>
#include <string>

namespace tidewisp::windows {

// Each call fails with NoStore (this logon session has no credential set), Failed, or NoAnswer
// when the Credential Manager has not answered within the bound; none blocks longer.

// The stored key, or none when nothing is stored; Failed for a credential that holds no key.
Expected<std::optional<std::string>, SecretStoreAnswer>
readStoredApiKey(std::chrono::milliseconds bound = kSecretStoreTimeout);

Expected<void, SecretStoreAnswer> storeApiKey(const std::string& key);

// Removes the app's own credential; forgetting a key that is not stored, or one made by hand,
// succeeds and leaves it.
Expected<void, SecretStoreAnswer> forgetStoredApiKey();

} // namespace tidewisp::windows
