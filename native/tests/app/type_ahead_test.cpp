// Type-ahead: what is held before the page is ready, and the keys the page is handed.
#include "app/type_ahead.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewisp {
namespace {

// The keys the script types, as the JSON strings it lists.
std::string keysTyped(const std::string& script) {
    const std::string from = "for (const key of [";
    const std::size_t start = script.find(from);
    const std::size_t end = script.find("]) {", start);
    if (start == std::string::npos || end == std::string::npos)
        return "<no key list>";
    return script.substr(start + from.size(), end - start - from.size());
}

std::string typedThenReleased(std::u16string_view units) {
    TypeAhead typing;
    for (char16_t unit : units)
        EXPECT_TRUE(holdTypedUnit(typing, unit));
    const auto script = releaseTypeAhead(typing);
    return script ? keysTyped(*script) : "<none>";
}

TEST(TypeAhead, HandsTheFieldEveryKeyInTheOrderTyped) {
    const struct {
        std::u16string typed;
        std::string keys;
    } cases[] = {
        {u"early words", R"("early words")"},
        {u"hi\r", R"("hi", "\r")"},
        {u"ab\bc\rnext", R"("ab", "\u0008", "c", "\r", "next")"},
        {u"\b\b\r\r", R"("\u0008", "\u0008", "\r", "\r")"},
        // Tab, Escape and Ctrl+A do nothing in the field and are not replayed.
        {u"a\tb\x1B\x01"
         u"c",
         R"("abc")"},
        // A character beyond the BMP arrives as two units; a lone half is replaced.
        {u"\xD83D\xDE00!", "\"\xF0\x9F\x98\x80!\""},
        {u"x\xDE00y", "\"x\xEF\xBF\xBDy\""},
        // Nothing of the text can end the string or the script.
        {u"\"</script>\\", R"("\"\u003c/script\u003e\\")"},
        {u"", "<none>"},
        {u"\t", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typedThenReleased(c.typed), c.keys) << c.keys;
}

TEST(TypeAhead, OnceThePageIsReadyKeysGoToItAndNothingIsReplayedTwice) {
    TypeAhead typing;
    holdTypedUnit(typing, u'a');
    ASSERT_TRUE(releaseTypeAhead(typing));
    EXPECT_FALSE(holdTypedUnit(typing, u'b'));
    EXPECT_EQ(releaseTypeAhead(typing), std::nullopt);
}

TEST(TypeAhead, HoldsABoundedAmount) {
    TypeAhead typing;
    for (std::size_t i = 0; i < kTypeAheadLimit + 100; ++i)
        EXPECT_TRUE(holdTypedUnit(typing, u'x'));
    EXPECT_EQ(typing.held.size(), kTypeAheadLimit);
}

TEST(TypeAhead, TypesIntoTheChatFieldOnly) {
    const std::string script = typeAheadScript(u"a");
    EXPECT_NE(script.find(R"(document.getElementById("chatSubmit"))"), std::string::npos);
    EXPECT_NE(script.find("if (!field) return;"), std::string::npos);
}

} // namespace
} // namespace tidewisp
