// The Gemini API key's flow, decided once for both shells: what the key dialog shows, what each
// of its buttons leads to, and what the shell has to do about it (check a key with the service,
// store it, forget it, hand it to the page, close the dialog, ask before forgetting).
//
// The flow lives as long as the window. The driver (api_key_driver.h) feeds it events (the
// user's presses, and the answers of the work it asked for), has the shell carry out the effects
// it returns in order, and shows the dialog from `apiKeyDialogView` after every step. Nothing
// here touches a platform or a clock: the shells bound their secret store calls by
// `kSecretStoreTimeout` and report `NoAnswer` then.
#pragma once

#include "app/api_key_check.h"
#include "app/service_settings.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tidewisp {

// A store that has not answered by then is treated as no store at all, so nothing waits on it.
inline constexpr std::chrono::seconds kSecretStoreTimeout{5};

// Where the key the page holds now came from.
enum class ApiKeyInUse {
    None,        // no key: every reply is the apology
    Environment, // GEMINI_API_KEY, set where the app was started (maybe empty)
    Stored,      // the key saved in the secret store
    Session,     // given in the dialog but not stored: kept until the app closes
};

// What the app knows about the secret store's key.
enum class StoredApiKey { Unknown, Present, Absent, NoStore };

// How a secret store call ended. `NoStore`: there is none (no Secret Service on the bus, no
// Credential Manager); `Failed`: it refused or broke; `NoAnswer`: nothing within the time-out.
enum class SecretStoreAnswer { Done, NoStore, Failed, NoAnswer };

enum class ApiKeyPhase {
    Idle,
    Checking,         // Check's request is out
    CheckingToSave,   // Save checks first
    ConfirmingSave,   // the service refused the key or does not know the model: Save anyway?
    Storing,          // the store call is out
    ConfirmingForget, // the shell asks whether to forget
    Forgetting,       // the forget call is out
};

struct ApiKeyFlow {
    std::string model;      // named in the check's sentences
    std::string store_name; // what users call the secret store: "keyring", "Credential Manager"
    std::string key_in_use; // what the page holds now ("" for none)
    ApiKeyInUse in_use = ApiKeyInUse::None;
    bool variable_set = false; // GEMINI_API_KEY was set at start: it wins at every start
    std::string variable_key;  // its key, what Forget falls back to ("" for none)
    // Why the key found at start (variable or store) is not used: it cannot be a key.
    std::optional<std::string> unusable;
    StoredApiKey stored = StoredApiKey::Unknown;
    bool dialog_open = false;
    ApiKeyPhase phase = ApiKeyPhase::Idle;
    std::string pending_key;                     // the key being checked to save, or stored
    std::optional<ApiKeyCheckResult> save_check; // Storing: what the check said; none: Save anyway
    std::string status;                          // the dialog's answer line
    std::string refusal;  // ConfirmingSave: why the check refused, without the Save anyway hint
    bool settled = false; // a key was stored or forgotten since the dialog opened
    std::uint64_t last_request = 0;   // every request gets a new number
    std::uint64_t awaited = 0;        // the check, store or forget answer the phase waits for
    std::uint64_t awaited_lookup = 0; // the look-up under way, 0 for none
    // A store that did not answer may still land: the removal sent after it, 0 for none.
    std::uint64_t awaited_cleanup = 0;
    // A prompt sent without a key opened the dialog; again only once a key came and went.
    bool offered_for_prompt = false;
};

// The flow at start, from the key the shell plan chose. `store_name` without article.
ApiKeyFlow startApiKeyFlow(const ApiKeyChoice& key, std::string model, std::string store_name);

// --- events -----------------------------------------------------------------------------------

struct DialogOpened {};
struct DialogClosed {}; // Cancel, Escape, the close button, or after a CloseDialog effect
struct KeyEdited {};    // the entry's text changed
struct CheckPressed {
    std::string typed; // the entry's text as it stands; empty checks the key in use
};
struct SavePressed {
    std::string typed;
};
struct EnterPressed { // Enter in the entry
    std::string typed;
};
struct LinkNotOpened {}; // no browser opened the dialog's link
struct ForgetPressed {};
struct ForgetAnswered {
    bool confirmed = false;
};
struct KeyChecked {
    std::uint64_t request = 0;
    ApiKeyCheckResult result;
};
struct StoredKeyLookedUp {
    std::uint64_t request = 0;
    SecretStoreAnswer answer = SecretStoreAnswer::Failed;
    std::optional<std::string> key; // Done: the key found, none when nothing is stored
};
struct KeyStored {
    std::uint64_t request = 0;
    SecretStoreAnswer answer = SecretStoreAnswer::Failed;
};
struct KeyForgotten {
    std::uint64_t request = 0;
    SecretStoreAnswer answer = SecretStoreAnswer::Failed; // Done also when nothing was stored
};
struct PromptWithoutKey {}; // the page was asked to send a prompt while it holds no key

using ApiKeyEvent =
    std::variant<DialogOpened, DialogClosed, KeyEdited, CheckPressed, SavePressed, EnterPressed,
                 LinkNotOpened, ForgetPressed, ForgetAnswered, KeyChecked, StoredKeyLookedUp,
                 KeyStored, KeyForgotten, PromptWithoutKey>;

// --- effects ----------------------------------------------------------------------------------

enum class ApiKeyEffectKind {
    LookUpStoredKey, // answer with StoredKeyLookedUp{request}
    CheckKey,        // run the key check with `key`; answer with KeyChecked{request}
    StoreKey,        // store `key` in the secret store; answer with KeyStored{request}. A store
                     // that does not answer in time is cancelled, and answered as NoAnswer.
    ForgetStoredKey, // remove the app's own stored keys; answer with KeyForgotten{request}
    ApplyKey,        // the page uses `key` from its next request on ("" for none)
    AskToForget,     // ask `text` with Forget and Cancel; answer with ForgetAnswered
    CloseDialog,     // close it (then report DialogClosed)
    OpenDialog,      // open it (then report DialogOpened)
};

struct ApiKeyEffect {
    ApiKeyEffectKind kind = ApiKeyEffectKind::CloseDialog;
    std::string key;
    std::string text;
    std::uint64_t request = 0;

    bool operator==(const ApiKeyEffect&) const = default;
};

// Moves the flow on by one event. Answers to requests the flow no longer waits for (the dialog
// was closed meanwhile) change nothing; a key already on its way into the store is still put to
// use when its answer comes. A store that did not answer is followed by a removal, so a key the
// user was told is not saved never turns up at a later start.
std::vector<ApiKeyEffect> advanceApiKeyFlow(ApiKeyFlow& flow, const ApiKeyEvent& event);

// --- what the dialog shows --------------------------------------------------------------------

inline constexpr std::string_view kApiKeyDialogTitle = "Tidewisp: Gemini API key";
inline constexpr std::string_view kApiKeyPage = "https://aistudio.google.com/apikey";
// The dialog's opening lines, around the link to kApiKeyPage (which shows as kApiKeyPageShown).
inline constexpr std::string_view kApiKeyDialogIntro =
    "Wrenna's replies come from Google's Gemini service, which needs an API key. Get one at ";
inline constexpr std::string_view kApiKeyPageShown = "aistudio.google.com/apikey";
inline constexpr std::string_view kApiKeyDialogIntroEnd =
    " (it opens in your browser) and paste it here.";
inline constexpr std::string_view kApiKeyEntryName = "Gemini API key";
inline constexpr std::string_view kApiKeyEntryPlaceholder = "Paste your API key";
inline constexpr std::string_view kForgetQuestionTitle = "Forget the key?";

struct ApiKeyDialogView {
    std::string key_state; // whether a key is saved and which key Wrenna uses, always shown
    std::string status;    // the answer line; the shell reserves room for five lines
    bool busy = false;     // Check, Save and Forget are insensitive, the entry read-only
    bool forget_shown = false;
    bool save_anyway = false; // Save reads "Save anyway", and takes its own press
    bool enter_saves = true;  // Enter in the entry presses Save (Save is the default)
    bool closes = false;      // Cancel reads "Close": what was asked is done
};

ApiKeyDialogView apiKeyDialogView(const ApiKeyFlow& flow);

} // namespace tidewisp
