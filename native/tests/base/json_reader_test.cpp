// Reading one string out of untrusted JSON: paths through nested objects, escapes, and texts
// that break off or are not JSON.
#include "base/json_reader.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

// Calls jsonStringAt with the path a, b on literal texts and compares the optional it returns with
// the string expected there. A repeated key gives its first value. A missing step, a value that is
// not a string or text broken before the path gives an empty optional. The second test adds
// nesting depth as a ground for refusal.
TEST(JsonStringAt, ReadsThePathOrNothing) {
    const struct {
        std::string_view text;
        std::optional<std::string> expected;
    } cases[] = {
        {R"({"a": {"b": "found"}})", "found"},
        {R"( { "x" : [1, {"b": "no"}, "]"], "a" : { "c": null, "b" : "found" } } )", "found"},
        {R"({"a": {"b": "first"}, "a": {"b": "second"}})", "first"},
        {R"({"a": {"b": "q\"\\\/\n\t\r\b\f"}})", "q\"\\/\n\t\r\b\f"},
        {R"({"a": {"b": "\u00e9\u20AC\ud83d\ude00"}})", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        // Unpaired surrogates become U+FFFD, and what follows them stays.
        {R"({"a": {"b": "\ud83dA\ude00\ud83d\u0041"}})", "\xEF\xBF\xBD"
                                                         "A\xEF\xBF\xBD\xEF\xBF\xBD"
                                                         "A"},
        {R"({"a": {"b": 12}})", std::nullopt},
        {R"({"a": {"c": "other"}})", std::nullopt},
        {R"({"a": "not an object"})", std::nullopt},
        {R"(["a", {"b": "in an array"}])", std::nullopt},
        {R"({"a": {"b": "cut)", std::nullopt},
        {R"({"a": {"b": "\u00e"}})", std::nullopt},
        {R"({"x": [1, 2 {"a": {"b": "after broken text"}})", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonStringAt(c.text, {"a", "b"}), c.expected) << c.text;
    }
}

TEST(JsonStringAt, DeepTextIsRefusedWithoutRecursingThroughIt) {
    // The brackets balance, so this text is valid JSON and the empty result comes from its depth
    // alone. A reader recursing once per bracket would go 100000 calls deep here.
    const std::string deep = R"({"x": )" + std::string(100000, '[') + std::string(100000, ']') +
                             R"(, "a": {"b": "late"}})";
    EXPECT_EQ(jsonStringAt(deep, {"a", "b"}), std::nullopt);
    // Modest nesting before the wanted key is skipped, and the later string is still found.
    const std::string shallow = R"({"x": [[[{"y": "z"}]]], "a": {"b": "late"}})";
    EXPECT_EQ(jsonStringAt(shallow, {"a", "b"}), "late");
}

} // namespace
} // namespace tidewisp
