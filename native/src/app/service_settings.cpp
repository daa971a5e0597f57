// Reads the model, the base address and the key source from their raw values.
#include "app/service_settings.h"

#include "base/url.h"

#include <algorithm>

namespace tidewisp {
namespace {

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") {
        return true;
    }
    // 127.0.0.0/8 as a dotted quad of decimal numbers up to 255.
    if (!host.starts_with("127.")) {
        return false;
    }
    int parts = 0;
    std::size_t start = 0;
    // The bound includes the end so that a trailing dot is seen: "127.0.0.1." has length 10, start
    // reaches 10, and the empty last part is refused. Without that dot, start ends at size + 1 and
    // the loop stops.
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view part = host.substr(start, dot - start);
        // At most three digits keeps value at 999 or less, so the sum below cannot overflow.
        if (part.empty() || part.size() > 3) {
            return false;
        }
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        if (value > 255) {
            return false;
        }
        ++parts;
        start = dot + 1;
    }
    return parts == 4;
}

} // namespace

bool isValidModelId(std::string_view model) {
    if (model.empty() || model.size() > 64) {
        return false;
    }
    for (char c : model) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) {
            return false;
        }
    }
    return true;
}

ModelChoice chooseModel(std::optional<std::string_view> configured) {
    // A variable that is set but empty is not treated as unset here: it fails the check and yields
    // the default model together with a problem text.
    if (!configured || isValidModelId(*configured)) {
        return {std::string(configured.value_or(kDefaultModel)), std::nullopt};
    }
    return {std::string(kDefaultModel),
            "a model id is 1 to 64 characters from a-z, 0-9, \".\" and \"-\""};
}

ServiceBase chooseServiceBase(std::optional<std::string_view> configured) {
    if (!configured || configured->empty()) {
        return {};
    }
    const auto refuse = [](std::string why) {
        // The empty url is what makes effectiveServiceBase fall back to the public endpoint after
        // a refusal.
        return ServiceBase{"", std::move(why)};
    };
    const auto url = parseUrl(*configured);
    if (!url || !url->has_authority || url->query || url->fragment || !url->userinfo.empty()) {
        return refuse("not an http(s) address of the form scheme://host[:port][/path]");
    }
    if (url->scheme == "http" && !isLoopbackHost(url->host)) {
        return refuse("plain http:// to a host other than this machine would carry the key "
                      "unencrypted");
    }
    if (url->scheme != "http" && url->scheme != "https") {
        return refuse("only https:// (or http:// to this machine) can carry the key");
    }
    // The address is kept as written, trailing slashes included. The loopback flag is also set for
    // https, because planShell turns it into service_without_proxy for either scheme.
    return {std::string(*configured), std::nullopt, isLoopbackHost(url->host)};
}

std::string effectiveServiceBase(const ServiceBase& base) {
    std::string url = base.url.empty() ? std::string(kPublicEndpoint) : base.url;
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

ApiKeyChoice chooseApiKey(std::optional<std::string_view> environment_value,
                          const std::function<std::optional<std::string>()>& look_up_store) {
    // Returns even for an empty or unusable value, so the store is not asked and source is
    // Environment. planShell offers the key dialog only when source is None.
    if (environment_value) {
        return usableApiKey(*environment_value, ApiKeySource::Environment);
    }
    if (std::optional<std::string> stored = look_up_store(); stored && !stored->empty()) {
        return usableApiKey(*stored, ApiKeySource::SecretStore);
    }
    return {};
}

ApiKeyChoice usableApiKey(std::string_view value, ApiKeySource source) {
    std::string key = trimmedApiKeyInput(value);
    // Must come before apiKeyInputProblem, which reports an empty key as a problem; here it is a
    // valid way to say "no key".
    if (key.empty()) {
        return {"", source, std::nullopt}; // an empty variable: no key, on purpose
    }
    if (auto problem = apiKeyInputProblem(key)) {
        return {"", source, std::move(problem)};
    }
    return {std::move(key), source, std::nullopt};
}

std::string trimmedApiKeyInput(std::string_view typed) {
    const auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!typed.empty() && is_space(typed.front())) {
        typed.remove_prefix(1);
    }
    while (!typed.empty() && is_space(typed.back())) {
        typed.remove_suffix(1);
    }
    return std::string(typed);
}

std::optional<std::string> apiKeyInputProblem(std::string_view trimmed) {
    if (trimmed.empty()) {
        return "Enter a key first.";
    }
    if (trimmed.size() > 256) {
        return "This is too long to be a key.";
    }
    for (char c : trimmed) {
        // Allowed bytes are 0x21 to 0x7E. In UTF-8 each byte of a non-ASCII character is 0x80 or
        // above, so such a character fails at its first byte.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            return "A key has no spaces or special characters; check what was pasted.";
        }
    }
    return std::nullopt;
}

} // namespace tidewisp
