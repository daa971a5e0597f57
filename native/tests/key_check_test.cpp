// The key check's reading of the service's answers, in the four outcomes the dialog names.
#include "key_check.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

// The message sits among line breaks, a number and a nested array, so the reader has to find it by
// structure and not by its position.
constexpr std::string_view kInvalidKeyBody = R"({
  "error": {
    "code": 400,
    "message": "API key not valid. Please pass a valid API key.",
    "status": "INVALID_ARGUMENT",
    "details": [{"@type": "type.googleapis.com/google.rpc.ErrorInfo", "reason": "API_KEY_INVALID"}]
  }
})";

// Comparing the whole URL means that an added query parameter, such as one holding a key, would
// fail here.
TEST(KeyCheck, UrlCarriesNoKey) {
    EXPECT_EQ(keyCheckUrl("http://127.0.0.1:9", "gemini-flash-latest"),
              "http://127.0.0.1:9/v1beta/models/gemini-flash-latest");
}

TEST(KeyCheck, AnswersAreClassified) {
    const struct {
        KeyCheckAnswer answer;
        KeyCheckOutcome outcome;
        // Expected text for the user; it stays empty when the key works or when a refusal's body
        // has no readable message.
        std::string_view detail;
    } cases[] = {
        {{200, R"({"name": "models/gemini-flash-latest", "version": "001"})", ""},
         KeyCheckOutcome::Works,
         ""},
        // Members in any order, nested values skipped on the way.
        {{200, R"({"x": {"a": [1, {"b": "}"}]}, "name": "models/m"})", ""},
         KeyCheckOutcome::Works,
         ""},
        {{200, "<html>Sign in to the hotel Wi-Fi</html>", ""},
         KeyCheckOutcome::Unreachable,
         "the answer did not come from the service"},
        {{400, std::string(kInvalidKeyBody), ""},
         KeyCheckOutcome::KeyRefused,
         "API key not valid. Please pass a valid API key."},
        {{403, R"({"error": {"message": "Method doesn't allow \"unregistered\" callers"}})", ""},
         KeyCheckOutcome::KeyRefused,
         "Method doesn't allow \"unregistered\" callers"},
        {{429, R"({"error": {"message": "Quota\nexceeded \u00e9"}})", ""},
         KeyCheckOutcome::KeyRefused,
         "Quota exceeded \xc3\xa9"},
        // C0 and C1 controls and the marks that reorder text are left out; line breaks part
        // words.
        {{403,
          R"({"error": {"message": "\u202eevil\u2066x\u2069\u0085next\u0007bell\u009b\u200f\u2028end"}})",
          ""},
         KeyCheckOutcome::KeyRefused,
         "evilx nextbell end"},
        {{400, "not json", ""}, KeyCheckOutcome::KeyRefused, ""},
        {{404, R"({"error": {"code": 404, "message": "models/x is not found"}})", ""},
         KeyCheckOutcome::ModelUnknown,
         "models/x is not found"},
        {{500, "Internal Server Error", ""},
         KeyCheckOutcome::Unreachable,
         "the service answered with status 500"},
        {{302, "", ""}, KeyCheckOutcome::Unreachable, "the service answered with status 302"},
        {{std::nullopt, "", "Could not connect: Connection refused"},
         KeyCheckOutcome::Unreachable,
         "Could not connect: Connection refused"},
    };
    // Each row goes through classifyKeyCheck alone, with no network. The body is printed on a
    // mismatch because the rows have no label.
    for (const auto& c : cases) {
        const KeyCheckResult result = classifyKeyCheck(c.answer);
        EXPECT_EQ(result.outcome, c.outcome) << c.answer.body;
        EXPECT_EQ(result.detail, c.detail) << c.answer.body;
    }
}

TEST(KeyCheck, HostileBodiesStayBounded) {
    // A reader that recursed once per bracket would go 100000 calls deep here and could run out of
    // stack; the expected result is simply no detail.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(classifyKeyCheck({400, deep, ""}).detail, "");
    // These 5000 objects are opened and never closed. The outcome still follows from status 400,
    // whether or not the body can be read.
    const std::string nested = R"({"error": )" + std::string(5000, '{');
    EXPECT_EQ(classifyKeyCheck({400, nested, ""}).outcome, KeyCheckOutcome::KeyRefused);
    // The message is 299 bytes of x and a two-byte é, 301 in all. A cut at 300 bytes would split
    // the é, so it is dropped whole and the ellipsis follows the last x.
    const std::string long_message =
        R"({"error": {"message": ")" + std::string(299, 'x') + "\xc3\xa9" + R"("}})";
    const std::string detail = classifyKeyCheck({400, long_message, ""}).detail;
    EXPECT_EQ(detail, std::string(299, 'x') + "…");
    // The string and both objects are unfinished, and the half-read text "cut" must not be shown
    // as if it were the message.
    EXPECT_EQ(classifyKeyCheck({400, R"({"error": {"message": "cut)", ""}).detail, "");
    // Raw bytes that are not UTF-8 never reach a label as such.
    EXPECT_EQ(classifyKeyCheck({403, "{\"error\": {\"message\": \"bad \xff byte\"}}", ""}).detail,
              "bad \xef\xbf\xbd byte");
}

// The detail appears in the sentences for a refused key and an unreachable service, the model's
// name in the other two.
TEST(KeyCheck, SentencesNameTheOutcome) {
    EXPECT_EQ(keyCheckSentence({KeyCheckOutcome::Works, ""}, "gemini-flash-latest"),
              "The key works with the model gemini-flash-latest.");
    EXPECT_EQ(keyCheckSentence({KeyCheckOutcome::KeyRefused, "API key not valid."}, "m"),
              "The service refused the key: API key not valid.");
    // The detail "x" is passed in but must not turn up in the sentence.
    EXPECT_EQ(keyCheckSentence({KeyCheckOutcome::ModelUnknown, "x"}, "gemini-0"),
              "The model gemini-0 does not exist for this key.");
    EXPECT_EQ(keyCheckSentence({KeyCheckOutcome::Unreachable, "timed out"}, "m"),
              "The service could not be reached (timed out). Check the connection and try again.");
}

} // namespace
} // namespace tidewisp
