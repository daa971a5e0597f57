// The key check: whether a key can use a model, asked of the service with one
// GET {base}/v1beta/models/{model} carrying the key in x-goog-api-key only, and its answer in
// the plain words the key dialog shows. The shells do the HTTP; this decides what it means.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

inline constexpr int kKeyCheckTimeoutSeconds = 15;
// The shells read at most this much of an answer; a model description is far smaller.
inline constexpr std::size_t kKeyCheckAnswerLimit = 64 * 1024;

// `base` without trailing slash (effectiveServiceBase), `model` a valid model id.
std::string keyCheckUrl(std::string_view base, std::string_view model);

enum class KeyCheckOutcome { Works, KeyRefused, ModelUnknown, Unreachable };

struct KeyCheckAnswer {
    std::optional<int> status; // none: no HTTP answer at all
    std::string body;
    std::string transport_error; // why there was no answer, when there was none
};

struct KeyCheckResult {
    KeyCheckOutcome outcome = KeyCheckOutcome::Unreachable;
    std::string detail; // the service's own message, or what went wrong on the way
};

KeyCheckResult classifyKeyCheck(const KeyCheckAnswer& answer);

// One or two sentences for the dialog.
std::string keyCheckSentence(const KeyCheckResult& result, std::string_view model);

} // namespace tidewisp
