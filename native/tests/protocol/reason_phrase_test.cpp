// Reason phrases: the table's ends and middle, and "OK" for codes without one.
#include "protocol/reason_phrase.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

TEST(ReasonPhraseFor, StandardPhrasesOrOk) {
    const std::pair<std::uint16_t, std::string_view> cases[] = {
        {100, "Continue"},
        {200, "OK"},
        {404, "Not Found"},
        {418, "I'm a teapot"},
        {500, "Internal Server Error"},
        {511, "Network Authentication Required"},
        {0, "OK"},
        {99, "OK"},
        {299, "OK"},
        {512, "OK"},
        {65535, "OK"},
    };
    for (const auto& [status, phrase] : cases) {
        EXPECT_EQ(reasonPhraseFor(status), phrase) << status;
    }
}

} // namespace
} // namespace tidewisp
