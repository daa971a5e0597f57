// The model service's settings as the shells read them at start: the model id, the base
// address (plain http only to this machine, since the key travels with every request) and
// where the key comes from.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

// The service's alias for its current Flash model, so a retirement does not break the app.
inline constexpr std::string_view kDefaultModel = "gemini-flash-latest";
inline constexpr std::string_view kPublicEndpoint = "https://generativelanguage.googleapis.com";

// 1 to 64 characters from [a-z0-9.-]: safe in a URL path without escaping.
bool isValidModelId(std::string_view model);

struct ModelChoice {
    std::string model;
    std::optional<std::string> problem; // why a configured value was not used
};
ModelChoice chooseModel(std::optional<std::string_view> configured);

struct ServiceBase {
    std::string url;                    // empty: the public endpoint
    std::optional<std::string> refusal; // why a configured value was refused
    bool on_this_machine = false;       // the host is a loopback address
};
// Accepts https URLs, and http URLs whose host is a loopback address ("localhost", 127.0.0.0/8,
// [::1]); anything else is refused in favour of the public endpoint.
ServiceBase chooseServiceBase(std::optional<std::string_view> configured);

// The base address requests go to: `base.url`, or the public endpoint when that is empty,
// without trailing slashes.
std::string effectiveServiceBase(const ServiceBase& base);

enum class ApiKeySource { Environment, SecretStore, None };
struct ApiKeyChoice {
    std::string value;
    ApiKeySource source = ApiKeySource::None;
    // What the source held cannot be a key (apiKeyInputProblem): then `value` is empty and the
    // key is never sent.
    std::optional<std::string> problem;
};
// The variable wins whenever it is set, even empty (an empty value means "no key" and asks
// nothing); only then is the store asked. Either value passes the rule for typed keys first.
ApiKeyChoice chooseApiKey(std::optional<std::string_view> environment_value,
                          const std::function<std::optional<std::string>()>& look_up_store);

// What a user typed or pasted, without surrounding white space; an error text when it cannot
// be a key (empty, inner white space, control or non-ASCII characters, over 256 characters).
std::optional<std::string> apiKeyInputProblem(std::string_view trimmed);
std::string trimmedApiKeyInput(std::string_view typed);
// A key from the variable or the store under the same rule: trimmed, or none with the problem.
ApiKeyChoice usableApiKey(std::string_view value, ApiKeySource source);

} // namespace tidewisp
