// The service key in the Windows Credential Manager: one generic credential, target
// com.brookfold.tidewisp/gemini-api-key, persisted for this user on this machine.
#pragma once

#include <optional>
#include <string>

namespace tidewisp::windows {

// The stored key, or nothing when none is stored (or the store cannot be read).
std::optional<std::string> lookUpStoredKey();

// Both return an error text, or nothing on success. Forgetting a key that is not stored
// succeeds.
std::optional<std::string> storeKey(const std::string& key);
std::optional<std::string> forgetStoredKey();

} // namespace tidewisp::windows
