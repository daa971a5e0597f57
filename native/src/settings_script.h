// The page start-up script that hands the pages their settings: a frozen global
// `tidewispSettings` = {apiKey, model, apiBaseUrl?}. Values are embedded as JSON strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

// A missing key gives apiKey ""; a missing or empty base URL leaves apiBaseUrl out.
std::string settingsScript(std::optional<std::string_view> api_key,
                           std::optional<std::string_view> api_base_url, std::string_view model);

// The JSON string literal of text (quotes included). Invalid UTF-8 becomes U+FFFD; control
// characters, "<", ">", "&", U+2028 and U+2029 are escaped so the literal is safe anywhere.
std::string jsonStringLiteral(std::string_view text);

} // namespace tidewisp
