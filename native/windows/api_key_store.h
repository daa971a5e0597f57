// The service key in the Windows Credential Manager: one generic credential, target
// com.brookfold.tidewisp/gemini-api-key, persisted for this user on this machine. The Credential
// Manager answers at once (no service to start, nothing to wait for), so the calls block.
#pragma once

#include "api_key_flow.h"

#include <optional>
#include <string>

namespace tidewisp::windows {

struct StoredKeyLookup {
    SecretStoreAnswer answer = SecretStoreAnswer::Failed;
    std::optional<std::string> key; // Done: the key, none when nothing is stored
};

StoredKeyLookup readStoredKey();

// The stored key, or nothing when none is stored (or the store cannot be read).
std::optional<std::string> lookUpStoredKey();

// Forgetting a key that is not stored is Done.
SecretStoreAnswer storeKey(const std::string& key);
SecretStoreAnswer forgetStoredKey();

} // namespace tidewisp::windows
