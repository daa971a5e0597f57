// Classifies the service's answer to the model look-up: 2xx with a model description means the
// key works; 404 that the model does not exist for this key; 400, 401, 403 and 429 that the
// service refused the key (its message says why); anything else that it could not be reached.
#include "app/api_key_check.h"

#include "base/json_reader.h"
#include "base/utf8.h"

namespace tidewisp {
namespace {

// Shown as a space: they part words.
bool isLineBreakOrTab(char32_t c) {
    return c == '\t' || c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Left out: controls, and the marks that reorder or hide text around them, with which a
// message could make the dialog say something it does not.
bool isControlOrBidiMark(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The service's text made fit for one line of a dialog: valid UTF-8, no control characters or
// bidirectional marks, at most kApiKeyCheckDetailLimit bytes and an ellipsis.
std::string shownDetail(std::string_view text) {
    constexpr std::string_view kEllipsis = "\u2026";
    constexpr std::string_view kReplacement = "\uFFFD";
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = decodeUtf8(text, at);
        std::string_view piece = sequence.valid ? text.substr(at, sequence.length) : kReplacement;
        at += sequence.length;
        if (isLineBreakOrTab(sequence.code_point)) {
            piece = " ";
        } else if (isControlOrBidiMark(sequence.code_point)) {
            continue;
        }
        if (out.size() + piece.size() > kApiKeyCheckDetailLimit) {
            out += kEllipsis;
            break;
        }
        out += piece;
    }
    return out;
}

std::string serviceMessage(std::string_view body) {
    return shownDetail(jsonStringAt(body, {"error", "message"}).value_or(""));
}

} // namespace

bool apiKeyFitsHeader(std::string_view key) {
    for (char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            return false;
        }
    }
    return true;
}

std::string apiKeyCheckUrl(std::string_view base, std::string_view model) {
    return std::string(base) + "/v1beta/models/" + std::string(model);
}

std::string apiKeyCheckTimedOut() {
    return "no answer within " + std::to_string(kApiKeyCheckTimeoutSeconds) + " seconds";
}

ApiKeyCheckResult classifyApiKeyCheck(const ApiKeyCheckAnswer& answer) {
    if (!answer.status) {
        return {ApiKeyCheckOutcome::Unreachable, shownDetail(answer.transport_error)};
    }
    const int status = *answer.status;
    if (status >= 200 && status <= 299) {
        // A portal or proxy answering in the service's place does not describe a model.
        const auto name = jsonStringAt(answer.body, {"name"});
        if (name && name->starts_with("models/")) {
            return {ApiKeyCheckOutcome::Works, ""};
        }
        return {ApiKeyCheckOutcome::Unreachable, "the answer did not come from the service"};
    }
    if (status == 404) {
        return {ApiKeyCheckOutcome::ModelUnknown, serviceMessage(answer.body)};
    }
    if (status == 400 || status == 401 || status == 403 || status == 429) {
        return {ApiKeyCheckOutcome::KeyRefused, serviceMessage(answer.body)};
    }
    return {ApiKeyCheckOutcome::Unreachable,
            "the service answered with status " + std::to_string(status)};
}

std::string apiKeyCheckSentence(const ApiKeyCheckResult& result, std::string_view model) {
    const std::string model_text(model);
    switch (result.outcome) {
    case ApiKeyCheckOutcome::Works:
        return "The key works with the model " + model_text + ".";
    case ApiKeyCheckOutcome::KeyRefused:
        return "The service refused the key: " +
               (result.detail.empty() ? std::string("it gave no reason.") : result.detail);
    case ApiKeyCheckOutcome::ModelUnknown:
        return "The model " + model_text + " does not exist for this key.";
    case ApiKeyCheckOutcome::Unreachable:
        break;
    }
    return "The service could not be reached" +
           (result.detail.empty() ? std::string() : " (" + result.detail + ")") +
           ". Check the connection and try again.";
}

} // namespace tidewisp
