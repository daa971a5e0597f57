// The key driver against a fake platform that answers inside the call, as the Windows store and
// both shells' dialogs do, or later, as every check does: which platform calls come, in which
// order and with what, for the flow's effects and for page loads. What the flow decides is its
// own tests' business.
#include "app/api_key_driver.h"

#include "app/settings_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewisp {
namespace {

constexpr const char* kKey = "AIzaSyDriverTest-made-up-key_0123456789";
constexpr const char* kOrigin = "tidewisp://localhost";
constexpr const char* kBase = "http://127.0.0.1:8089";

ShellPlan planFor(const ApiKeyChoice& key, bool offer) {
    ShellPlan plan;
    plan.origin = kOrigin;
    plan.model = "gemini-flash-latest";
    plan.api_key = key;
    plan.settings_base_url = kBase;
    plan.service_base = kBase;
    plan.service_without_proxy = true;
    plan.offer_api_key_dialog = offer;
    return plan;
}

const ApiKeyChoice kNoKey{"", ApiKeySource::None, std::nullopt};

// Records every platform call by name. The dialog opens and closes inside the call and reports
// it; the look-up finds nothing; the store answers Done inside the call; checks wait for the
// test to answer them.
struct Harness {
    ApiKeyDriver driver;
    std::vector<std::string> calls;
    std::vector<std::string> scripts; // every script handed over, in order
    std::vector<ApiKeyCheckRequest> checks;
    std::vector<ApiKeyDialogView> views;
    std::uint64_t check_request = 0;
    bool dialog = false;

    explicit Harness(const ShellPlan& plan) {
        ApiKeyPlatform p;
        p.open_dialog = [this] {
            calls.push_back(dialog ? "present-dialog" : "open-dialog");
            if (!std::exchange(dialog, true)) {
                feedApiKeyEvent(driver, DialogOpened{});
            }
        };
        p.show_view = [this](const ApiKeyDialogView& view) {
            views.push_back(view);
        };
        p.close_dialog = [this] {
            calls.push_back("close-dialog");
            dialog = false;
            feedApiKeyEvent(driver, DialogClosed{});
        };
        p.ask_to_forget = [this](const std::string&) {
            calls.push_back("ask");
        };
        p.open_link = [this](const std::string& uri) {
            calls.push_back("open " + uri);
        };
        p.look_up_stored_key = [this](std::uint64_t request) {
            calls.push_back("look-up");
            feedApiKeyEvent(driver,
                            StoredKeyLookedUp{request, SecretStoreAnswer::Done, std::nullopt});
        };
        p.store_key = [this](std::uint64_t request, const std::string& key) {
            calls.push_back("store " + key);
            feedApiKeyEvent(driver, KeyStored{request, SecretStoreAnswer::Done});
        };
        p.forget_stored_key = [this](std::uint64_t) {
            calls.push_back("forget");
        };
        p.check_key = [this](std::uint64_t request, const ApiKeyCheckRequest& check) {
            calls.push_back("check");
            checks.push_back(check);
            check_request = request;
        };
        p.set_start_up_script = [this](const std::string& script) {
            calls.push_back("start-up-script");
            scripts.push_back(script);
        };
        p.run_in_page = [this](const std::string& script) {
            calls.push_back("run-in-page");
            scripts.push_back(script);
        };
        p.focus_page = [this](const std::string& script) {
            calls.push_back("focus-page");
            scripts.push_back(script);
        };
        driver = startApiKeyDriver(plan, "keyring", std::move(p));
    }
    Harness(const Harness&) = delete;

    void answerCheck(std::optional<int> status, std::string body) {
        apiKeyCheckAnswered(driver, check_request, {status, std::move(body), "refused"});
    }
};

using Calls = std::vector<std::string>;

TEST(ApiKeyDriver, OffersTheDialogAtTheFirstLoadOfAnAppPageAndFocusesThePageOtherwise) {
    struct Case {
        const char* name;
        bool offer;
        std::vector<std::string> loads;
        Calls calls;
    };
    const std::string home = std::string(kOrigin) + "/";
    const std::vector<Case> cases{
        {"no offer: each load focuses the page",
         false,
         {home, home + "about"},
         {"focus-page", "focus-page"}},
        {"offer: the first load opens the dialog, a load under it changes nothing",
         true,
         {home, home + "about"},
         {"open-dialog", "look-up"}},
        {"no offer: a page of another origin gets nothing",
         false,
         {"https://example.com/", "tidewisp://localhost.example.com/"},
         {}},
        {"offer: a page of another origin is no page of the app",
         true,
         {"https://example.com/", "tidewisp://localhost.example.com/", home},
         {"open-dialog", "look-up"}},
    };
    for (const Case& c : cases) {
        Harness h(planFor(kNoKey, c.offer));
        for (const std::string& uri : c.loads) {
            apiKeyPageLoaded(h.driver, uri);
        }
        EXPECT_EQ(h.calls, c.calls) << c.name;
    }
}

TEST(ApiKeyDriver, ClosingTheDialogGivesThePageTheFocusAndTheChatField) {
    Harness h(planFor(kNoKey, true));
    apiKeyPageLoaded(h.driver, std::string(kOrigin) + "/");
    feedApiKeyEvent(h.driver, DialogClosed{});
    h.dialog = false;
    apiKeyPageLoaded(h.driver, std::string(kOrigin) + "/");
    EXPECT_EQ(h.calls, (Calls{"open-dialog", "look-up", "focus-page", "focus-page"}));
    EXPECT_EQ(h.scripts, (std::vector<std::string>{focusPromptScript(), focusPromptScript()}));
}

TEST(ApiKeyDriver, SendsTheCheckReadyToGoAndReadsItsAnswerThroughTheClassifier) {
    Harness h(planFor(kNoKey, false));
    showApiKeyDialog(h.driver);
    feedApiKeyEvent(h.driver, CheckPressed{std::string("  ") + kKey + "\n"});
    ASSERT_EQ(h.checks.size(), 1u);
    EXPECT_EQ(h.checks[0],
              (ApiKeyCheckRequest{std::string(kBase) + "/v1beta/models/gemini-flash-latest",
                                  {{"x-goog-api-key", kKey}, {"Accept", "application/json"}},
                                  true}));
    EXPECT_EQ(h.checks[0].url.find(kKey), std::string::npos); // never in the URL
    EXPECT_TRUE(h.views.back().busy);

    // A 2xx that describes no model came from something in the service's place.
    h.answerCheck(200, R"({"portal": true})");
    EXPECT_FALSE(h.views.back().busy);
    EXPECT_EQ(h.views.back().status, "The service could not be reached (the answer did not come "
                                     "from the service). Check the connection and try again.");
}

TEST(ApiKeyDriver, RunsEffectsInOrderAndQueuesAnswersGivenInsideACall) {
    Harness h(planFor(kNoKey, false));
    // The dialog reports its opening, and the look-up its answer, inside the calls: one view.
    showApiKeyDialog(h.driver);
    EXPECT_EQ(h.views.size(), 1u);
    const std::size_t views_before = h.views.size();
    feedApiKeyEvent(h.driver, SavePressed{kKey});
    h.answerCheck(200, R"({"name": "models/gemini-flash-latest"})");
    // The store answers inside its call; the key reaches later documents and the page as it is,
    // then the dialog closes and the page has the focus again.
    EXPECT_EQ(h.calls, (Calls{"open-dialog", "look-up", "check", "store " + std::string(kKey),
                              "start-up-script", "run-in-page", "close-dialog", "focus-page"}));
    EXPECT_EQ(h.scripts,
              (std::vector<std::string>{settingsScript(kKey, kBase, "gemini-flash-latest"),
                                        apiKeyUpdateScript(kKey), focusPromptScript()}));
    // One view per event fed from outside (the press, the check's answer), none for the closed
    // dialog.
    EXPECT_EQ(h.views.size(), views_before + 1);
}

TEST(ApiKeyDriver, ALinkOrAQuestionWithoutADialogIsHandledWithoutOne) {
    Harness h(planFor({kKey, ApiKeySource::SecretStore, std::nullopt}, false));
    openApiKeyPage(h.driver);
    // Forget asked while no dialog is open (it closed meanwhile) counts as declined.
    feedApiKeyEvent(h.driver, ForgetPressed{});
    feedApiKeyEvent(h.driver, ForgetPressed{});
    EXPECT_EQ(h.calls, (Calls{"open https://aistudio.google.com/apikey"}));
    EXPECT_EQ(h.driver.flow.phase, ApiKeyPhase::Idle);
}

} // namespace
} // namespace tidewisp
