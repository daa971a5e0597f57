// The document start-up script that hands the page its settings: a frozen global
// `tidewispSettings`, defined on documents of the application origin only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tidewisp::windows {

// `api_base_url` is left out of the object when absent.
std::string settingsScript(std::string_view origin, std::string_view api_key,
                           const std::optional<std::string>& api_base_url);

// A JSON string literal: quotes, backslashes and control characters escaped, as are U+2028
// and U+2029 so the text stays one script token anywhere.
std::string jsonStringLiteral(std::string_view utf8);

} // namespace tidewisp::windows
