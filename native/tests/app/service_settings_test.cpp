// The model id rule, the base-address safety rule and the key's source order.
#include "app/service_settings.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

// Checks the functions that turn raw configuration into a model id, a service address and an API
// key. Each takes an optional value, where unset and empty can mean different things, and returns
// its choice along with any problem or refusal. Rejected input does not stop anything: the model
// and the address fall back to their defaults, and the key comes back empty with a problem set.
TEST(ServiceSettings, ModelIdsOutsideTheRuleGiveTheDefault) {
    EXPECT_EQ(chooseModel(std::nullopt).model, "gemini-flash-latest");
    EXPECT_FALSE(chooseModel(std::nullopt).problem);
    for (std::string_view good : {"gemini-3.5-flash-lite", "a", "gemini-2.0-flash-001"}) {
        EXPECT_EQ(chooseModel(good).model, good);
        EXPECT_FALSE(chooseModel(good).problem);
    }
    // 64 characters is the longest id accepted; the 65 below fall back to the default.
    EXPECT_EQ(chooseModel(std::string(64, 'x')).model, std::string(64, 'x'));
    // A named string, because the list below holds views that need its characters alive throughout
    // the loop.
    const std::string too_long(65, 'x');
    for (std::string_view bad :
         {std::string_view(""), std::string_view("Gemini-Pro"), std::string_view("models/x"),
          std::string_view("../x"), std::string_view("a b"), std::string_view("x:generate"),
          std::string_view("x?key=1"), std::string_view(too_long)}) {
        const ModelChoice choice = chooseModel(bad);
        EXPECT_EQ(choice.model, "gemini-flash-latest") << bad;
        EXPECT_TRUE(choice.problem) << bad;
    }
}

TEST(ServiceSettings, PlainHttpOnlyToThisMachine) {
    const struct {
        std::optional<std::string_view> configured;
        std::string_view url; // "" = the public endpoint
        bool refused;
    } cases[] = {
        {std::nullopt, "", false},
        {"", "", false},
        {"https://proxy.example/gemini/", "https://proxy.example/gemini/", false},
        {"http://127.0.0.1:8089", "http://127.0.0.1:8089", false},
        {"http://127.3.4.5/", "http://127.3.4.5/", false},
        {"http://localhost:9/x", "http://localhost:9/x", false},
        {"http://LOCALHOST:9", "http://LOCALHOST:9", false},
        {"http://[::1]:8089", "http://[::1]:8089", false},
        {"http://192.168.1.2:8089", "", true},
        {"http://example.com", "", true},
        {"http://127.0.0.1.example.com", "", true},
        {"http://127.0.0.256", "", true},
        {"http://localhost.example.com", "", true},
        {"http://user@127.0.0.1", "", true},
        {"https://proxy.example/?a=1", "", true},
        {"ftp://127.0.0.1", "", true},
        {"not a url", "", true},
    };
    for (const auto& c : cases) {
        const ServiceBase base = chooseServiceBase(c.configured);
        const std::string label(c.configured.value_or("(unset)"));
        EXPECT_EQ(base.url, c.url) << label;
        // The url is empty both for an unset and for a refused address, so the refusal is what
        // tells them apart.
        EXPECT_EQ(base.refusal.has_value(), c.refused) << label;
    }
    // The host decides, not the scheme: https to localhost counts as this machine too.
    for (std::string_view here :
         {"http://127.3.4.5/", "https://localhost:9", "http://[::1]:8089"}) {
        EXPECT_TRUE(chooseServiceBase(here).on_this_machine) << here;
    }
    for (std::string_view away : {"", "https://proxy.example", "http://10.0.0.1"}) {
        EXPECT_FALSE(chooseServiceBase(away).on_this_machine) << away;
    }
    // Both trailing slashes go here, while url keeps the text as configured, as the rows above
    // show.
    EXPECT_EQ(effectiveServiceBase(chooseServiceBase("http://127.0.0.1:9//")),
              "http://127.0.0.1:9");
    // A refused address ends at the public endpoint instead of the host that was asked for.
    EXPECT_EQ(effectiveServiceBase(chooseServiceBase("http://10.0.0.1")),
              "https://generativelanguage.googleapis.com");
}

TEST(ServiceSettings, TheVariableWinsEvenEmptyThenTheStore) {
    int asked = 0;
    const auto store = [&](std::optional<std::string> held) {
        // The returned reader copies held, a parameter that is gone by the time it runs, but
        // shares the counter by reference.
        return [&asked, held] {
            ++asked;
            return held;
        };
    };
    ApiKeyChoice key = chooseApiKey("env-key", store("stored-key"));
    EXPECT_EQ(key.value, "env-key");
    EXPECT_EQ(key.source, ApiKeySource::Environment);
    key = chooseApiKey("", store("stored-key"));
    EXPECT_EQ(key.value, "");
    EXPECT_EQ(key.source, ApiKeySource::Environment);
    // Neither call above reached the store: a variable that is set, even to nothing, settles the
    // matter.
    EXPECT_EQ(asked, 0);

    key = chooseApiKey(std::nullopt, store("stored-key"));
    EXPECT_EQ(key.value, "stored-key");
    EXPECT_EQ(key.source, ApiKeySource::SecretStore);
    key = chooseApiKey(std::nullopt, store(std::nullopt));
    EXPECT_EQ(key.source, ApiKeySource::None);
    // An empty stored key counts as no key, unlike an empty variable, which keeps Environment as
    // its source.
    key = chooseApiKey(std::nullopt, store(""));
    EXPECT_EQ(key.source, ApiKeySource::None);

    // Both sources pass the rule for typed keys: a header break or a space is never sent.
    for (auto [variable, stored] :
         {std::pair<std::optional<std::string>, std::optional<std::string>>{"AIza\r\nX-A: b",
                                                                            std::nullopt},
          {std::nullopt, "two words"}}) {
        key = chooseApiKey(variable, store(stored));
        EXPECT_EQ(key.value, "");
        EXPECT_TRUE(key.problem);
        // The source still names where the rejected key came from, although its value is blank.
        EXPECT_EQ(key.source, variable ? ApiKeySource::Environment : ApiKeySource::SecretStore);
    }
    // Surrounding white space is trimmed before the check, so a trailing newline is no problem
    // while a break inside the key is.
    key = chooseApiKey(" env-key\n", store(std::nullopt));
    EXPECT_EQ(key.value, "env-key");
    EXPECT_FALSE(key.problem);
}

TEST(ServiceSettings, TypedKeys) {
    EXPECT_EQ(trimmedApiKeyInput("  AIza-key_1\r\n"), "AIza-key_1");
    EXPECT_FALSE(apiKeyInputProblem("AIza-key_1"));
    // Empty text, inner white space and non-ASCII letters are all refused.
    for (std::string_view bad : {"", "two words", "tab\tkey", "k\xc3\xa9y"}) {
        EXPECT_TRUE(apiKeyInputProblem(bad)) << bad;
    }
    EXPECT_TRUE(apiKeyInputProblem(std::string(257, 'k')));
}

} // namespace
} // namespace tidewisp
