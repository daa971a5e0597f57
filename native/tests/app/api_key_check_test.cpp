// The key check's reading of the service's answers, in the four outcomes the dialog names.
#include "app/api_key_check.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

constexpr std::string_view kInvalidKeyBody = R"({
  "error": {
    "code": 400,
    "message": "API key not valid. Please pass a valid API key.",
    "status": "INVALID_ARGUMENT",
    "details": [{"@type": "type.googleapis.com/google.rpc.ErrorInfo", "reason": "API_KEY_INVALID"}]
  }
})";

TEST(ApiKeyCheck, UrlCarriesNoKey) {
    EXPECT_EQ(apiKeyCheckUrl("http://127.0.0.1:9", "gemini-flash-latest"),
              "http://127.0.0.1:9/v1beta/models/gemini-flash-latest");
}

TEST(ApiKeyCheck, OnlyPrintableKeysFitAHeader) {
    EXPECT_TRUE(apiKeyFitsHeader("AIzaSy-made_up-0123456789"));
    using namespace std::string_view_literals;
    for (std::string_view bad :
         {"AIza\r\nX-Injected: 1"sv, "AIza\n"sv, "AI\0za"sv, "k\xc3\xa9y"sv, "tab\tkey"sv}) {
        EXPECT_FALSE(apiKeyFitsHeader(bad)) << bad;
    }
}

TEST(ApiKeyCheck, AnswersAreClassified) {
    const struct {
        ApiKeyCheckAnswer answer;
        ApiKeyCheckOutcome outcome;
        std::string_view detail;
    } cases[] = {
        {{200, R"({"name": "models/gemini-flash-latest", "version": "001"})", ""},
         ApiKeyCheckOutcome::Works,
         ""},
        // Members in any order, nested values skipped on the way.
        {{200, R"({"x": {"a": [1, {"b": "}"}]}, "name": "models/m"})", ""},
         ApiKeyCheckOutcome::Works,
         ""},
        {{200, "<html>Sign in to the hotel Wi-Fi</html>", ""},
         ApiKeyCheckOutcome::Unreachable,
         "the answer did not come from the service"},
        {{400, std::string(kInvalidKeyBody), ""},
         ApiKeyCheckOutcome::KeyRefused,
         "API key not valid. Please pass a valid API key."},
        {{403, R"({"error": {"message": "Method doesn't allow \"unregistered\" callers"}})", ""},
         ApiKeyCheckOutcome::KeyRefused,
         "Method doesn't allow \"unregistered\" callers"},
        {{429, R"({"error": {"message": "Quota\nexceeded \u00e9"}})", ""},
         ApiKeyCheckOutcome::KeyRefused,
         "Quota exceeded \xc3\xa9"},
        // C0 and C1 controls and the marks that reorder text are left out; line breaks part
        // words.
        {{403,
          R"({"error": {"message": "\u202eevil\u2066x\u2069\u0085next\u0007bell\u009b\u200f\u2028end"}})",
          ""},
         ApiKeyCheckOutcome::KeyRefused,
         "evilx nextbell end"},
        {{400, "not json", ""}, ApiKeyCheckOutcome::KeyRefused, ""},
        {{404, R"({"error": {"code": 404, "message": "models/x is not found"}})", ""},
         ApiKeyCheckOutcome::ModelUnknown,
         "models/x is not found"},
        {{500, "Internal Server Error", ""},
         ApiKeyCheckOutcome::Unreachable,
         "the service answered with status 500"},
        {{302, "", ""}, ApiKeyCheckOutcome::Unreachable, "the service answered with status 302"},
        {{std::nullopt, "", "Could not connect: Connection refused"},
         ApiKeyCheckOutcome::Unreachable,
         "Could not connect: Connection refused"},
    };
    for (const auto& c : cases) {
        const ApiKeyCheckResult result = classifyApiKeyCheck(c.answer);
        EXPECT_EQ(result.outcome, c.outcome) << c.answer.body;
        EXPECT_EQ(result.detail, c.detail) << c.answer.body;
    }
}

TEST(ApiKeyCheck, HostileBodiesStayBounded) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(classifyApiKeyCheck({400, deep, ""}).detail, "");
    const std::string nested = R"({"error": )" + std::string(5000, '{');
    EXPECT_EQ(classifyApiKeyCheck({400, nested, ""}).outcome, ApiKeyCheckOutcome::KeyRefused);
    const std::string long_message =
        R"({"error": {"message": ")" + std::string(299, 'x') + "\xc3\xa9" + R"("}})";
    const std::string detail = classifyApiKeyCheck({400, long_message, ""}).detail;
    EXPECT_EQ(detail, std::string(299, 'x') + "…");
    EXPECT_EQ(classifyApiKeyCheck({400, R"({"error": {"message": "cut)", ""}).detail, "");
    // Raw bytes that are not UTF-8 never reach a label as such.
    EXPECT_EQ(
        classifyApiKeyCheck({403, "{\"error\": {\"message\": \"bad \xff byte\"}}", ""}).detail,
        "bad \xef\xbf\xbd byte");
}

TEST(ApiKeyCheck, SentencesNameTheOutcome) {
    EXPECT_EQ(apiKeyCheckSentence({ApiKeyCheckOutcome::Works, ""}, "gemini-flash-latest"),
              "The key works with the model gemini-flash-latest.");
    EXPECT_EQ(apiKeyCheckSentence({ApiKeyCheckOutcome::KeyRefused, "API key not valid."}, "m"),
              "The service refused the key: API key not valid.");
    EXPECT_EQ(apiKeyCheckSentence({ApiKeyCheckOutcome::ModelUnknown, "x"}, "gemini-0"),
              "The model gemini-0 does not exist for this key.");
    EXPECT_EQ(apiKeyCheckSentence({ApiKeyCheckOutcome::Unreachable, "timed out"}, "m"),
              "The service could not be reached (timed out). Check the connection and try again.");
}

} // namespace
} // namespace tidewisp
