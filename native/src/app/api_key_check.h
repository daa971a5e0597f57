// The key check: whether a key can use a model, asked of the service with one
// GET {base}/v1beta/models/{model} carrying the key in x-goog-api-key only, and its answer in
// the plain words the key dialog shows. The shells do the HTTP; this decides what it means.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

inline constexpr int kApiKeyCheckTimeoutSeconds = 15;
// The shells read at most this much of an answer; a model description is far smaller.
inline constexpr std::size_t kApiKeyCheckAnswerLimit = 64 * 1024;

// Whether `key` can travel as a header value: no control characters (a CR or LF would start
// headers of its own), nothing outside printable ASCII. The shells send nothing otherwise.
bool apiKeyFitsHeader(std::string_view key);
// What the shells answer for a key that does not fit, without sending anything.
inline constexpr std::string_view kKeyUnfitForHeader =
    "the key holds characters a request header cannot carry";

// `base` without trailing slash (effectiveServiceBase), `model` a valid model id.
std::string apiKeyCheckUrl(std::string_view base, std::string_view model);

// Why a check got no answer, in the words the dialog shows.
inline constexpr std::string_view kServiceAddressUnusable = "the service address is not usable";
std::string apiKeyCheckTimedOut(); // the whole exchange took longer than the time limit

enum class ApiKeyCheckOutcome { Works, KeyRefused, ModelUnknown, Unreachable };

struct ApiKeyCheckAnswer {
    std::optional<int> status; // none: no HTTP answer at all
    std::string body;
    std::string transport_error; // why there was no answer, when there was none
};

// The most bytes of a result's detail before its ellipsis: one line of the dialog.
inline constexpr std::size_t kApiKeyCheckDetailLimit = 300;

struct ApiKeyCheckResult {
    ApiKeyCheckOutcome outcome = ApiKeyCheckOutcome::Unreachable;
    // The service's own message, or what went wrong on the way: valid UTF-8, without control
    // characters or bidirectional marks, at most kApiKeyCheckDetailLimit bytes and an ellipsis.
    std::string detail;
};

ApiKeyCheckResult classifyApiKeyCheck(const ApiKeyCheckAnswer& answer);

// One or two sentences for the dialog.
std::string apiKeyCheckSentence(const ApiKeyCheckResult& result, std::string_view model);

} // namespace tidewisp
