// The settings script: which fields appear, and that no value escapes its string literal.
#include "settings_script.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

// Pins the exact text that settingsScript returns and the escaping that jsonStringLiteral applies.
// The first test compares whole scripts, so a change of field order, spacing or property flags
// fails it. The second runs a table of raw texts against the literals they must become.
TEST(SettingsScript, FieldsFollowTheEnvironment) {
    const std::string prefix = "Object.defineProperty(globalThis, \"tidewispSettings\", "
                               "{value: Object.freeze(";
    const std::string suffix = "), writable: false, configurable: false, enumerable: true});\n";
    const std::string model = ", model: \"gemini-flash-latest\"";
    // A missing key still gives an apiKey field holding an empty string, whereas a missing base
    // URL, or an empty one as in the third check, drops its field altogether.
    EXPECT_EQ(settingsScript(std::nullopt, std::nullopt, "gemini-flash-latest"),
              prefix + "{apiKey: \"\"" + model + "}" + suffix);
    EXPECT_EQ(settingsScript("k-123", std::nullopt, "gemini-flash-latest"),
              prefix + "{apiKey: \"k-123\"" + model + "}" + suffix);
    EXPECT_EQ(settingsScript("k", "", "gemini-flash-latest"),
              prefix + "{apiKey: \"k\"" + model + "}" + suffix);
    EXPECT_EQ(settingsScript("k", "http://127.0.0.1:4000/v1beta", "gemini-flash-latest"),
              prefix + "{apiKey: \"k\"" + model +
                  ", apiBaseUrl: \"http://127.0.0.1:4000/v1beta\"}" + suffix);
}

TEST(SettingsScript, StringLiteralsAreEscaped) {
    const struct {
        // A string_view, so that the row with an embedded NUL can state its length of 5; a plain C
        // string would end after "nul".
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
