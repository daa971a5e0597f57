// The API key as a Windows generic credential holds it. The app writes the key's UTF-8 bytes;
// `cmdkey /generic` and Control Panel's "Add a generic credential" write the password as
// UTF-16LE. Either way the key then meets the rule a typed key meets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

// The key in `blob`, trimmed; none when the blob is neither encoding of a key's form.
std::optional<std::string> apiKeyFromCredentialBlob(std::string_view blob);

} // namespace tidewisp
