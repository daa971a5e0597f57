// The key dialog's flow as both shells run it: event sequences and the work and words they lead
// to. Answers in the tables answer the latest request of their kind unless they name one.
#include "app/api_key_flow.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

using Kind = ApiKeyEffectKind;

constexpr const char* kKey = "AIzaSyFlowTest-made-up-key_0123456789a";
constexpr const char* kOther = "AIzaSyFlowTest-other-made-up-key_45678";
constexpr const char* kModel = "gemini-flash-latest";

const ApiKeyChoice kNoKey{"", ApiKeySource::None, std::nullopt};
const ApiKeyChoice kStoredKey{kOther, ApiKeySource::SecretStore, std::nullopt};
const ApiKeyChoice kVariableKey{kOther, ApiKeySource::Environment, std::nullopt};

KeyChecked checkedAs(ApiKeyCheckOutcome outcome, std::string detail = "") {
    return {0, {outcome, std::move(detail)}};
}
const KeyChecked kWorks = checkedAs(ApiKeyCheckOutcome::Works);
const KeyChecked kRefused = checkedAs(ApiKeyCheckOutcome::KeyRefused, "API key not valid.");
const KeyChecked kUnknownModel = checkedAs(ApiKeyCheckOutcome::ModelUnknown);
const KeyChecked kUnreachable = checkedAs(ApiKeyCheckOutcome::Unreachable, "Connection refused");

struct Expected {
    Kind kind;
    std::string key = "";
};

// Feeds the events, answering the latest request of the matching kind where none is named, and
// returns every effect in order.
std::vector<ApiKeyEffect> run(ApiKeyFlow& flow, const std::vector<ApiKeyEvent>& events) {
    std::vector<ApiKeyEffect> all;
    const auto latest = [&](Kind kind) -> std::uint64_t {
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->kind == kind) {
                return it->request;
            }
        }
        return 0;
    };
    for (ApiKeyEvent event : events) {
        if (auto* e = std::get_if<KeyChecked>(&event); e && e->request == 0) {
            e->request = latest(Kind::CheckKey);
        } else if (auto* s = std::get_if<KeyStored>(&event); s && s->request == 0) {
            s->request = latest(Kind::StoreKey);
        } else if (auto* f = std::get_if<KeyForgotten>(&event); f && f->request == 0) {
            f->request = latest(Kind::ForgetStoredKey);
        } else if (auto* l = std::get_if<StoredKeyLookedUp>(&event); l && l->request == 0) {
            l->request = latest(Kind::LookUpStoredKey);
        }
        for (ApiKeyEffect& effect : advanceApiKeyFlow(flow, event)) {
            all.push_back(std::move(effect));
        }
    }
    return all;
}

std::string kinds(const std::vector<ApiKeyEffect>& effects) {
    std::string out;
    for (const ApiKeyEffect& effect : effects) {
        out += std::to_string(static_cast<int>(effect.kind)) + ":" + effect.key + " ";
    }
    return out;
}

std::string kinds(const std::vector<Expected>& effects) {
    std::string out;
    for (const Expected& effect : effects) {
        out += std::to_string(static_cast<int>(effect.kind)) + ":" + effect.key + " ";
    }
    return out;
}

TEST(ApiKeyFlow, ButtonsLeadToChecksStoresAndTheKeyInUse) {
    const struct {
        const char* name;
        ApiKeyChoice start;
        std::vector<ApiKeyEvent> events;
        std::vector<Expected> effects;
        std::string_view status; // the answer line starts with this
        ApiKeyInUse in_use;
        bool forget_shown;
        bool save_anyway;
    } cases[] = {
        {"check a typed key",
         kNoKey,
         {CheckPressed{std::string("  ") + kKey + "\n"}, kWorks},
         {{Kind::CheckKey, kKey}},
         "The key works with the model gemini-flash-latest.",
         ApiKeyInUse::None,
         false,
         false},
        {"an empty field checks the key in use",
         kStoredKey,
         {CheckPressed{""}, kRefused},
         {{Kind::CheckKey, kOther}},
         "The service refused the key: API key not valid.",
         ApiKeyInUse::Stored,
         true,
         false},
        {"an empty field and no key: nothing to check",
         kNoKey,
         {CheckPressed{" "}},
         {},
         "Enter a key first.",
         ApiKeyInUse::None,
         false,
         false},
        {"a key with inner space is not sent",
         kNoKey,
         {SavePressed{"AIza abc"}},
         {},
         "A key has no spaces",
         ApiKeyInUse::None,
         false,
         false},
        {"save: a working key is stored, applied and the dialog closes",
         kNoKey,
         {DialogOpened{}, SavePressed{kKey}, kWorks, KeyStored{0, SecretStoreAnswer::Done}},
         {{Kind::LookUpStoredKey},
          {Kind::CheckKey, kKey},
          {Kind::StoreKey, kKey},
          {Kind::ApplyKey, kKey},
          {Kind::CloseDialog}},
         "",
         ApiKeyInUse::Stored,
         true,
         false},
        {"save: a refused key is not stored unless the user insists",
         kStoredKey,
         {SavePressed{kKey}, kRefused},
         {{Kind::CheckKey, kKey}},
         "The service refused the key: API key not valid. The key is not saved; Save anyway",
         ApiKeyInUse::Stored,
         true,
         true},
        {"save anyway stores and applies the refused key",
         kNoKey,
         {DialogOpened{}, StoredKeyLookedUp{0, SecretStoreAnswer::Done, std::nullopt},
          SavePressed{kKey}, kUnknownModel, SavePressed{kKey},
          KeyStored{0, SecretStoreAnswer::Done}},
         {{Kind::LookUpStoredKey},
          {Kind::CheckKey, kKey},
          {Kind::StoreKey, kKey},
          {Kind::ApplyKey, kKey},
          {Kind::CloseDialog}},
         "",
         ApiKeyInUse::Stored,
         true,
         false},
        {"an edit after a refusal checks again",
         kNoKey,
         {SavePressed{kKey}, kRefused, KeyEdited{}, SavePressed{kOther}},
         {{Kind::CheckKey, kKey}, {Kind::CheckKey, kOther}},
         "Checking the key before saving it",
         ApiKeyInUse::None,
         false,
         false},
        {"save: an unreachable service stores and applies, and says it could not check",
         kNoKey,
         {SavePressed{kKey}, kUnreachable, KeyStored{0, SecretStoreAnswer::Done}},
         {{Kind::CheckKey, kKey}, {Kind::StoreKey, kKey}, {Kind::ApplyKey, kKey}},
         "The key is saved and Wrenna uses it now, but it could not be checked. The service "
         "could not be reached (Connection refused).",
         ApiKeyInUse::Stored,
         true,
         false},
        {"a second press while the check runs does nothing",
         kNoKey,
         {SavePressed{kKey}, SavePressed{kKey}, CheckPressed{kKey}, ForgetPressed{}},
         {{Kind::CheckKey, kKey}},
         "Checking the key before saving it",
         ApiKeyInUse::None,
         false,
         false},
        {"forget asks, then removes the stored key and stops it at once",
         kStoredKey,
         {ForgetPressed{}, ForgetAnswered{true}, KeyForgotten{0, SecretStoreAnswer::Done}},
         {{Kind::AskToForget}, {Kind::ForgetStoredKey}, {Kind::ApplyKey, ""}},
         "The key is forgotten; Wrenna has no key now.",
         ApiKeyInUse::None,
         false,
         false},
        {"forget declined changes nothing",
         kStoredKey,
         {ForgetPressed{}, ForgetAnswered{false}},
         {{Kind::AskToForget}},
         "",
         ApiKeyInUse::Stored,
         true,
         false},
        {"forget that the store fails still stops the key",
         kStoredKey,
         {ForgetPressed{}, ForgetAnswered{true}, KeyForgotten{0, SecretStoreAnswer::NoAnswer}},
         {{Kind::AskToForget}, {Kind::ForgetStoredKey}, {Kind::ApplyKey, ""}},
         "The keyring did not answer, so the key may come back at the next start. Wrenna does "
         "not use it now.",
         ApiKeyInUse::None,
         true,
         false},
        {"with GEMINI_API_KEY: forget is offered for a stored key, and the variable's key stays",
         kVariableKey,
         {DialogOpened{}, StoredKeyLookedUp{0, SecretStoreAnswer::Done, kKey}, ForgetPressed{},
          ForgetAnswered{true}, KeyForgotten{0, SecretStoreAnswer::Done}},
         {{Kind::LookUpStoredKey}, {Kind::AskToForget}, {Kind::ForgetStoredKey}},
         "The saved key is forgotten; Wrenna goes on with the key in GEMINI_API_KEY.",
         ApiKeyInUse::Environment,
         false,
         false},
        {"a key found by the look-up is used when none was",
         kNoKey,
         {DialogOpened{}, StoredKeyLookedUp{0, SecretStoreAnswer::Done, kKey}},
         {{Kind::LookUpStoredKey}, {Kind::ApplyKey, kKey}},
         "",
         ApiKeyInUse::Stored,
         true,
         false},
        {"a key used for this session only can be forgotten without the store",
         kNoKey,
         {SavePressed{kKey}, kWorks, KeyStored{0, SecretStoreAnswer::NoStore}, ForgetPressed{},
          ForgetAnswered{true}},
         {{Kind::CheckKey, kKey},
          {Kind::StoreKey, kKey},
          {Kind::ApplyKey, kKey},
          {Kind::AskToForget},
          {Kind::ApplyKey, ""}},
         "The key is forgotten; Wrenna has no key now.",
         ApiKeyInUse::None,
         false,
         false},
        {"closing the dialog drops the check under way; a late answer changes nothing",
         kNoKey,
         {DialogOpened{}, SavePressed{kKey}, DialogClosed{}, kWorks, DialogOpened{}},
         {{Kind::LookUpStoredKey}, {Kind::CheckKey, kKey}},
         "",
         ApiKeyInUse::None,
         false,
         false},
        {"a key already on its way into the store is used though the dialog closed",
         kNoKey,
         {DialogOpened{}, SavePressed{kKey}, kWorks, DialogClosed{},
          KeyStored{0, SecretStoreAnswer::Done}},
         {{Kind::LookUpStoredKey},
          {Kind::CheckKey, kKey},
          {Kind::StoreKey, kKey},
          {Kind::ApplyKey, kKey}},
         "",
         ApiKeyInUse::Stored,
         true,
         false},
        {"Enter after a refusal stores nothing: Save anyway takes its own press",
         kStoredKey,
         {EnterPressed{kKey}, kRefused, EnterPressed{kKey}, EnterPressed{kKey}},
         {{Kind::CheckKey, kKey}},
         "The service refused the key: API key not valid. The key is not saved; Save anyway",
         ApiKeyInUse::Stored,
         true,
         true},
        {"an edit after a refusal takes the Save anyway hint away with the button",
         kNoKey,
         {SavePressed{kKey}, kRefused, KeyEdited{}},
         {{Kind::CheckKey, kKey}},
         "The service refused the key: API key not valid. The key is not saved.",
         ApiKeyInUse::None,
         false,
         false},
        {"a store that does not answer is followed by its removal",
         kNoKey,
         {SavePressed{kKey}, kWorks, KeyStored{0, SecretStoreAnswer::NoAnswer}},
         {{Kind::CheckKey, kKey},
          {Kind::StoreKey, kKey},
          {Kind::ApplyKey, kKey},
          {Kind::ForgetStoredKey}},
         "The keyring did not answer, so the key is not saved (should it answer late, Tidewisp "
         "removes the key again).",
         ApiKeyInUse::Session,
         true,
         false},
        {"forget after a failed store still asks the store: the key may have landed",
         kNoKey,
         {SavePressed{kKey}, kWorks, KeyStored{0, SecretStoreAnswer::Failed}, ForgetPressed{},
          ForgetAnswered{true}, KeyForgotten{0, SecretStoreAnswer::Done}},
         {{Kind::CheckKey, kKey},
          {Kind::StoreKey, kKey},
          {Kind::ApplyKey, kKey},
          {Kind::AskToForget},
          {Kind::ForgetStoredKey},
          {Kind::ApplyKey, ""}},
         "The key is forgotten; Wrenna has no key now.",
         ApiKeyInUse::None,
         false,
         false},
        {"with GEMINI_API_KEY, forgetting a key saved since goes back to the variable's",
         kVariableKey,
         {SavePressed{kKey}, kWorks, KeyStored{0, SecretStoreAnswer::Done}, ForgetPressed{},
          ForgetAnswered{true}, KeyForgotten{0, SecretStoreAnswer::Done}},
         {{Kind::CheckKey, kKey},
          {Kind::StoreKey, kKey},
          {Kind::ApplyKey, kKey},
          {Kind::AskToForget},
          {Kind::ForgetStoredKey},
          {Kind::ApplyKey, kOther}},
         "The saved key is forgotten; Wrenna goes on with the key in GEMINI_API_KEY.",
         ApiKeyInUse::Environment,
         false,
         false},
        {"a link no browser opened says so and gives the address",
         kNoKey,
         {DialogOpened{}, LinkNotOpened{}},
         {{Kind::LookUpStoredKey}},
         "No browser opened the page. Copy its address into one: "
         "https://aistudio.google.com/apikey",
         ApiKeyInUse::None,
         false,
         false},
        {"a stored key that cannot be a key, found late, is not used",
         kNoKey,
         {DialogOpened{}, StoredKeyLookedUp{0, SecretStoreAnswer::Done, "AIza\r\nX-A: b"},
          CheckPressed{""}},
         {{Kind::LookUpStoredKey}},
         "Enter a key first.",
         ApiKeyInUse::None,
         true,
         false},
        {"a prompt without a key opens the dialog once: not while open, not after it closed",
         kNoKey,
         {PromptWithoutKey{}, DialogOpened{}, PromptWithoutKey{}, DialogClosed{},
          PromptWithoutKey{}},
         {{Kind::OpenDialog}, {Kind::LookUpStoredKey}},
         "",
         ApiKeyInUse::None,
         false,
         false},
        {"a prompt with a key opens nothing",
         kVariableKey,
         {PromptWithoutKey{}},
         {},
         "",
         ApiKeyInUse::Environment,
         false,
         false},
        {"once a key came and went, a prompt without one opens the dialog again",
         kNoKey,
         {PromptWithoutKey{}, DialogOpened{}, SavePressed{kKey}, kWorks,
          KeyStored{0, SecretStoreAnswer::Done}, DialogClosed{}, DialogOpened{}, ForgetPressed{},
          ForgetAnswered{true}, KeyForgotten{0, SecretStoreAnswer::Done}, DialogClosed{},
          PromptWithoutKey{}},
         {{Kind::OpenDialog},
          {Kind::LookUpStoredKey},
          {Kind::CheckKey, kKey},
          {Kind::StoreKey, kKey},
          {Kind::ApplyKey, kKey},
          {Kind::CloseDialog},
          {Kind::AskToForget},
          {Kind::ForgetStoredKey},
          {Kind::ApplyKey, ""},
          {Kind::OpenDialog}},
         "",
         ApiKeyInUse::None,
         false,
         false},
        {"an answer to an earlier request is dropped",
         kNoKey,
         {CheckPressed{kKey}, KeyChecked{99, {ApiKeyCheckOutcome::Works, ""}}},
         {{Kind::CheckKey, kKey}},
         "Checking the key with the service",
         ApiKeyInUse::None,
         false,
         false},
    };
    for (const auto& c : cases) {
        ApiKeyFlow flow = startApiKeyFlow(c.start, kModel, "keyring");
        const auto effects = run(flow, c.events);
        EXPECT_EQ(kinds(effects), kinds(c.effects)) << c.name;
        const ApiKeyDialogView view = apiKeyDialogView(flow);
        EXPECT_TRUE(view.status.starts_with(c.status)) << c.name << ": " << view.status;
        EXPECT_EQ(c.status.empty(), view.status.empty()) << c.name << ": " << view.status;
        EXPECT_EQ(flow.in_use, c.in_use) << c.name;
        EXPECT_EQ(view.forget_shown, c.forget_shown) << c.name;
        EXPECT_EQ(view.save_anyway, c.save_anyway) << c.name;
    }
}

TEST(ApiKeyFlow, WithoutAWorkingStoreTheKeyServesThisSession) {
    const struct {
        SecretStoreAnswer answer;
        std::string_view first_sentence;
        StoredApiKey stored;
    } cases[] = {
        {SecretStoreAnswer::NoStore,
         "There is no keyring on this desktop, so the key is not saved.", StoredApiKey::NoStore},
        {SecretStoreAnswer::Failed, "The keyring could not save the key.", StoredApiKey::Unknown},
        {SecretStoreAnswer::NoAnswer,
         "The keyring did not answer, so the key is not saved (should it answer late, Tidewisp "
         "removes the key again).",
         StoredApiKey::Unknown},
    };
    for (const auto& c : cases) {
        ApiKeyFlow flow = startApiKeyFlow(kNoKey, kModel, "keyring");
        const auto effects = run(flow, {SavePressed{kKey}, kWorks, KeyStored{0, c.answer}});
        ASSERT_GE(effects.size(), 3u);
        EXPECT_EQ(effects[2], (ApiKeyEffect{Kind::ApplyKey, kKey, "", 0}));
        const ApiKeyDialogView view = apiKeyDialogView(flow);
        // Said in plain words, and the dialog stays open to say it.
        EXPECT_EQ(view.status,
                  std::string(c.first_sentence) +
                      " Wrenna uses it until Tidewisp closes, and Tidewisp asks for it again at "
                      "the next start; set GEMINI_API_KEY to keep a key across starts.");
        EXPECT_EQ(flow.in_use, ApiKeyInUse::Session);
        EXPECT_EQ(flow.stored, c.stored);
        EXPECT_EQ(view.key_state, "Wrenna uses the key you gave (ending in 789a) until Tidewisp "
                                  "closes; it is not saved.");
        // The key is in use now: the way out says so.
        EXPECT_TRUE(view.closes);
    }
}

TEST(ApiKeyFlow, TheDialogSaysWhichKeyIsUsedAndWhetherOneIsSaved) {
    const struct {
        ApiKeyChoice start;
        std::vector<ApiKeyEvent> events;
        std::string_view key_state;
    } cases[] = {
        {kNoKey, {}, "No key is in use yet."},
        {kNoKey,
         {DialogOpened{}, StoredKeyLookedUp{0, SecretStoreAnswer::Done, std::nullopt}},
         "No key is saved yet, so Wrenna cannot answer."},
        {kNoKey,
         {DialogOpened{}, StoredKeyLookedUp{0, SecretStoreAnswer::NoStore, std::nullopt}},
         "No key is given yet, and there is no keyring on this desktop to save one in."},
        {kStoredKey, {}, "Wrenna uses the key saved in the keyring (ending in 5678)."},
        {kVariableKey,
         {},
         "Wrenna uses the key in GEMINI_API_KEY (ending in 5678), which wins over a saved key."},
        {kVariableKey,
         {DialogOpened{}, StoredKeyLookedUp{0, SecretStoreAnswer::Done, kKey}},
         "Wrenna uses the key in GEMINI_API_KEY (ending in 5678), which wins over a saved key. A "
         "key is also saved in the keyring."},
        {usableApiKey("AIza key", ApiKeySource::Environment),
         {},
         "GEMINI_API_KEY holds no usable key (A key has no spaces or special characters; check "
         "what was pasted.), so Wrenna has no key; the variable wins over a saved key."},
        {{"", ApiKeySource::Environment, std::nullopt},
         {},
         "GEMINI_API_KEY is set but empty, so Wrenna has no key; the variable wins over a saved "
         "key."},
        {kVariableKey,
         {SavePressed{kKey}, kWorks, KeyStored{0, SecretStoreAnswer::Done}},
         "Wrenna uses the key saved in the keyring (ending in 789a). GEMINI_API_KEY wins again at "
         "the next start."},
    };
    for (const auto& c : cases) {
        ApiKeyFlow flow = startApiKeyFlow(c.start, kModel, "keyring");
        run(flow, c.events);
        EXPECT_EQ(apiKeyDialogView(flow).key_state, c.key_state);
    }
}

TEST(ApiKeyFlow, TheForgetQuestionNamesWhatStays) {
    const struct {
        ApiKeyChoice start;
        std::string_view question;
    } cases[] = {
        {kStoredKey, "Forget the key? It is removed from the Credential Manager, and Wrenna has "
                     "no key until you give one."},
        {kVariableKey, "Forget the saved key? It is removed from the Credential Manager; Wrenna "
                       "goes on with the key in GEMINI_API_KEY."},
    };
    for (const auto& c : cases) {
        ApiKeyFlow flow = startApiKeyFlow(c.start, kModel, "Credential Manager");
        flow.stored = StoredApiKey::Present;
        const auto effects = run(flow, {ForgetPressed{}});
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].text, c.question);
        EXPECT_TRUE(apiKeyDialogView(flow).busy);
    }
}

// Enter, the entry and the way out, as the shells show them.
TEST(ApiKeyFlow, TheDialogsDefaultEntryAndWayOut) {
    ApiKeyFlow flow = startApiKeyFlow(kNoKey, kModel, "keyring");
    run(flow, {DialogOpened{}});
    ApiKeyDialogView view = apiKeyDialogView(flow);
    EXPECT_TRUE(view.enter_saves && !view.busy && !view.closes);
    run(flow, {SavePressed{kKey}});
    EXPECT_TRUE(apiKeyDialogView(flow).busy); // the entry is read-only while Save checks
    run(flow, {KeyChecked{flow.awaited, kRefused.result}});
    view = apiKeyDialogView(flow);
    EXPECT_TRUE(view.save_anyway && !view.enter_saves && !view.closes);
    // A save that could not be checked keeps the dialog open to say so, with Close.
    run(flow, {DialogClosed{}, DialogOpened{}, SavePressed{kKey}, kUnreachable,
               KeyStored{0, SecretStoreAnswer::Done}});
    view = apiKeyDialogView(flow);
    EXPECT_TRUE(view.closes && view.enter_saves && !view.busy) << view.status;
    run(flow, {DialogClosed{}, DialogOpened{}});
    EXPECT_FALSE(apiKeyDialogView(flow).closes);
}

TEST(ApiKeyFlow, OpeningLooksUpTheStoreOnlyWhileItIsUnknown) {
    ApiKeyFlow flow = startApiKeyFlow(kStoredKey, kModel, "keyring");
    EXPECT_TRUE(run(flow, {DialogOpened{}}).empty());
    // A second opening while the first look-up runs asks nothing more; an unanswered one is
    // asked again at the next opening.
    flow = startApiKeyFlow(kNoKey, kModel, "keyring");
    const auto effects = run(flow, {DialogOpened{}, DialogClosed{}, DialogOpened{},
                                    StoredKeyLookedUp{0, SecretStoreAnswer::NoAnswer, std::nullopt},
                                    DialogClosed{}, DialogOpened{}});
    EXPECT_EQ(kinds(effects),
              kinds(std::vector<Expected>{{Kind::LookUpStoredKey}, {Kind::LookUpStoredKey}}));
}

} // namespace
} // namespace tidewisp
