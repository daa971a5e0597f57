// The Gemini API key in the Windows Credential Manager: one generic credential, target
// com.brookfold.tidewisp/gemini-api-key, persisted for this user on this machine. The Credential
// Manager answers at once (no service to start, nothing to wait for), so the calls block.
#pragma once

#include "app/api_key_flow.h"
#include "base/expected.h"

#include <optional>
#include <string>

namespace tidewisp::windows {

// Each call fails with NoStore (this logon session has no credential set) or Failed.

// The stored key, or none when nothing is stored.
Expected<std::optional<std::string>, SecretStoreAnswer> readStoredApiKey();

Expected<void, SecretStoreAnswer> storeApiKey(const std::string& key);

// Forgetting a key that is not stored succeeds.
Expected<void, SecretStoreAnswer> forgetStoredApiKey();

} // namespace tidewisp::windows
