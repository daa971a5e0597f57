// The page start-up script that hands the pages their settings, and the calls a shell makes
// into a running page. Values are embedded as JSON strings.
//
// What a page of the origin finds, the same on every shell:
// - `tidewispSettings`: a frozen global {apiKey, model, apiBaseUrl?}. `apiKey` is a getter over a
//   variable in the script's closure, so the model client reads the current key at each request.
// - `tidewispSetApiKey(key)`: replaces that key for the page as it is (no reload, the
//   conversation stays). Neither global can be replaced or deleted.
// - the chat field (#chatSubmit) takes the focus once the document's tree is built.
// A shell that changes the key runs `apiKeyUpdateScript` in the page (WebKitGTK
// evaluate_javascript, WebView2 ExecuteScript) and replaces its document start-up script with a
// new `settingsScript` for later loads. The key is only ever in these scripts' text, never in a
// URL, the DOM or a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

// A missing key gives apiKey ""; a missing or empty base URL leaves apiBaseUrl out.
std::string settingsScript(std::optional<std::string_view> api_key,
                           std::optional<std::string_view> api_base_url, std::string_view model);

// Hands the running page a new key ("" for none); does nothing on a page without settings.
std::string apiKeyUpdateScript(std::string_view api_key);

// Puts the keyboard focus into the chat field, where there is one.
std::string focusPromptScript();

// Starts the home page's music where the page held it back (less motion asked for); does nothing
// where it plays already or on a page without music.
std::string startMusicScript();

// `script` run only in a document of `origin`, for a web view that cannot limit scripts to an
// origin itself (WebView2 runs start-up scripts in every document).
std::string originGuardedScript(std::string_view origin, std::string_view script);

// The JSON string literal of text (quotes included). Invalid UTF-8 becomes U+FFFD; control
// characters, "<", ">", "&", U+2028 and U+2029 are escaped so the literal is safe anywhere.
std::string jsonStringLiteral(std::string_view text);

} // namespace tidewisp
