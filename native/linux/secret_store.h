// The service key in the desktop's secret store (the Secret Service, through libsecret):
// schema com.brookfold.tidewisp.ServiceKey, attribute service = generativelanguage.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tidewisp {

// The stored key, or nothing when there is none, the store is locked or missing, or it does
// not answer within `bound`. Never prompts, never blocks longer than `bound`.
std::optional<std::string> lookUpStoredKey(std::chrono::milliseconds bound);

// Both run on the GTK main loop and report there: an error text, or nothing on success.
// Storing may make the desktop ask to unlock or create a keyring.
using StoreDone = std::function<void(std::optional<std::string> error)>;
void storeKey(const std::string& key, StoreDone done);
void forgetStoredKey(StoreDone done);

} // namespace tidewisp
