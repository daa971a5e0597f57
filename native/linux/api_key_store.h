// The API key in the desktop's secret store (the Secret Service, through libsecret). The app's
// items carry service = generativelanguage and application = the app's id; a key stored by hand
// with `secret-tool store ... service generativelanguage` is found too, but never removed.
#pragma once

#include "api_key_flow.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tidewisp {

// The stored key, or nothing when there is none, the store is locked or missing, or it does
// not answer within `bound`. Never prompts, never blocks longer than `bound`. For the start.
std::optional<std::string> lookUpStoredKey(const std::string& app_id,
                                           std::chrono::milliseconds bound);

// These run on the GTK main loop and report there exactly once, within kSecretStoreTimeout
// (then as NoAnswer; the call itself may still finish, unreported, so a keyring that asks the
// user to unlock it can still take the key).
using SecretStoreDone = std::function<void(SecretStoreAnswer)>;
using StoredKeyFound = std::function<void(SecretStoreAnswer, std::optional<std::string> key)>;
void lookUpStoredKeyAsync(const std::string& app_id, StoredKeyFound done);
void storeKey(const std::string& app_id, const std::string& key, SecretStoreDone done);
void forgetStoredKey(const std::string& app_id, SecretStoreDone done);

} // namespace tidewisp
