// The page scripts: which fields appear, and that no value escapes its string literal. What they
// do in a page is checked in WebKit (native/linux/tests/web_view_check.cpp).
#include "app/settings_script.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

TEST(SettingsScript, FieldsFollowTheEnvironment) {
    // The key sits in the closure; the settings object reads it through its getter.
    const struct {
        std::optional<std::string_view> key;
        std::optional<std::string_view> base;
        std::string_view key_line;
        std::string_view settings;
    } cases[] = {
        {std::nullopt, std::nullopt, "let apiKey = \"\";\n",
         "{get apiKey() { return apiKey; }, model: \"m\"}"},
        {"k-123", std::nullopt, "let apiKey = \"k-123\";\n",
         "{get apiKey() { return apiKey; }, model: \"m\"}"},
        {"k", "", "let apiKey = \"k\";\n", "{get apiKey() { return apiKey; }, model: \"m\"}"},
        {"k\"", "http://127.0.0.1:4000/v1beta", "let apiKey = \"k\\\"\";\n",
         "{get apiKey() { return apiKey; }, model: \"m\", apiBaseUrl: "
         "\"http://127.0.0.1:4000/v1beta\"}"},
    };
    for (const auto& c : cases) {
        const std::string script = settingsScript(c.key, c.base, "m");
        EXPECT_NE(script.find(c.key_line), std::string::npos) << script;
        EXPECT_NE(script.find("define(\"tidewispSettings\", Object.freeze(" +
                              std::string(c.settings) + "), true);"),
                  std::string::npos)
            << script;
    }
    EXPECT_EQ(apiKeyUpdateScript("k\"</script>"),
              "globalThis.tidewispSetApiKey?.(\"k\\\"\\u003c/script\\u003e\"); undefined;");
}

TEST(SettingsScript, StringLiteralsAreEscaped) {
    const struct {
        std::string_view text;
        const char* literal;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\"});alert(1);//", "\"\\\"});alert(1);//\""},
        {"</script><b>&", "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026\""},
        {"l1\nl2\r\t\x01\x7f", "\"l1\\nl2\\r\\t\\u0001\\u007f\""},
        {std::string_view("nul\0x", 5), "\"nul\\u0000x\""},
        {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
        {"caf\xC3\xA9 \xF0\x9F\x90\x9F", "\"caf\xC3\xA9 \xF0\x9F\x90\x9F\""},
        {"bad\xFF\xC3", "\"bad\\ufffd\\ufffd\""},
        {"\xE2\x82x", "\"\\ufffdx\""},                 // a cut-off sequence is one replacement
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""}, // an encoded surrogate
        {"\xC0\xAF", "\"\\ufffd\\ufffd\""},            // an overlong "/"
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonStringLiteral(c.text), c.literal) << c.text;
    }
}

} // namespace
} // namespace tidewisp
