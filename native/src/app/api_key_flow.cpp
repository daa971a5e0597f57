// Each event moves the phase on and names the work to do next; the sentences the dialog shows are
// written here and in the header, nowhere else. Save checks first; a key the service refuses is
// stored only when the user insists; without a working store the key is used for this session.
#include "app/api_key_flow.h"

#include <algorithm>

namespace tidewisp {
namespace {

// Starts with a space because it is appended to a finished sentence from notStoredSentence.
constexpr std::string_view kUntilClosed =
    " Wrenna uses it until Tidewisp closes, and Tidewisp asks for it again at the next start; "
    "set GEMINI_API_KEY to keep a key across starts.";

// Has no full stop on purpose: kSaveAnywayHint completes it while Save anyway is on offer, and a
// plain "." does once the field is edited.
constexpr std::string_view kNotSavedYet = " The key is not saved";
constexpr std::string_view kSaveAnywayHint = "; Save anyway keeps it all the same.";

std::string the(const ApiKeyFlow& flow) {
    return "the " + flow.store_name;
}

// Which key, without showing it: its last four characters.
std::string endingOf(const std::string& key) {
    // The min keeps the start from wrapping below zero: a key of 10 characters is cut at 6, one of
    // 3 at 0.
    return " (ending in " + key.substr(key.size() - std::min<std::size_t>(4, key.size())) + ")";
}

// Forget goes back to the variable's key when there is one.
bool fallsBackToVariable(const ApiKeyFlow& flow) {
    // Both tests matter: a variable that is set but empty still takes precedence, yet gives no key
    // to go on with.
    return flow.variable_set && !flow.variable_key.empty();
}

// True while an answer is due from the service, the store or the user's Forget question; new
// checks, saves and forgets are turned away then. ConfirmingSave is not among these, since there
// the dialog itself must stay usable for Save anyway or an edit.
bool waitsForAnswer(ApiKeyPhase phase) {
    switch (phase) {
    case ApiKeyPhase::Checking:
    case ApiKeyPhase::CheckingToSave:
    case ApiKeyPhase::Storing:
    case ApiKeyPhase::ConfirmingForget:
    case ApiKeyPhase::Forgetting:
        return true;
    case ApiKeyPhase::Idle:
    case ApiKeyPhase::ConfirmingSave:
        break;
    }
    return false;
}

// A fresh number for each request lets the handlers tell a late answer from the one they wait for.
// In the awaited fields 0 means that nothing is awaited.
std::uint64_t newRequest(ApiKeyFlow& flow) {
    return ++flow.last_request;
}

// Builds the effect but leaves key_in_use to the caller, which must set it to the same key. An
// empty key is passed on too: that is how the page learns it has none.
ApiKeyEffect useKey(ApiKeyFlow& flow, const std::string& key) {
    if (!key.empty()) {
        flow.offered_for_prompt = false; // a stretch without a key that follows is a new one
    }
    return {ApiKeyEffectKind::ApplyKey, key, "", 0};
}

// Stops the key the dialog gave (stored or not) and goes back to the variable's, if any.
void stopUsingGivenKey(ApiKeyFlow& flow, std::vector<ApiKeyEffect>& effects) {
    // A key from the variable is left alone, as Forget does not concern it. With the variable set
    // but empty, in_use becomes Environment and the page is given an empty key.
    if (flow.in_use == ApiKeyInUse::Stored || flow.in_use == ApiKeyInUse::Session) {
        flow.in_use = flow.variable_set ? ApiKeyInUse::Environment : ApiKeyInUse::None;
        flow.key_in_use = flow.variable_key;
        effects.push_back(useKey(flow, flow.key_in_use));
    }
}

// What the store may hold of the app's: a key it holds, or one whose store did not answer.
bool storeMayHoldKey(const ApiKeyFlow& flow) {
    // Unknown counts as well, so that Forget also tries the removal when an earlier store call got
    // no answer.
    return flow.stored == StoredApiKey::Present || flow.stored == StoredApiKey::Unknown;
}

std::string afterForget(const ApiKeyFlow& flow) {
    return fallsBackToVariable(flow) ? "Wrenna goes on with the key in GEMINI_API_KEY."
                                     : "Wrenna has no key until you give one.";
}

// The wording follows what is lost: with the variable in use, only the saved copy goes; with a key
// known to be in the store, the key and its copy; otherwise just the key given for this session.
std::string forgetQuestion(const ApiKeyFlow& flow) {
    if (flow.in_use == ApiKeyInUse::Environment) {
        return "Forget the saved key? It is removed from " + the(flow) + "; " + afterForget(flow);
    }
    if (flow.stored == StoredApiKey::Present) {
        return "Forget the key? It is removed from " + the(flow) + ", and " + afterForget(flow);
    }
    return "Forget the key you gave? " + afterForget(flow);
}

std::string forgottenSentence(const ApiKeyFlow& flow) {
    return fallsBackToVariable(flow)
               ? "The saved key is forgotten; Wrenna goes on with the key in GEMINI_API_KEY."
               : "The key is forgotten; Wrenna has no key now.";
}

std::string notForgottenSentence(const ApiKeyFlow& flow, SecretStoreAnswer answer) {
    const std::string first = answer == SecretStoreAnswer::NoAnswer
                                  ? "The " + flow.store_name + " did not answer"
                                  : "The " + flow.store_name + " could not remove the key";
    const std::string rest = fallsBackToVariable(flow)
                                 ? "; Wrenna goes on with the key in GEMINI_API_KEY."
                                 : ". Wrenna does not use it now.";
    return first + ", so the key may come back at the next start" + rest;
}

// Called for answers other than Done, so the last sentence is the one for Failed. The caller adds
// kUntilClosed, which says what happens to the key instead.
std::string notStoredSentence(const ApiKeyFlow& flow, SecretStoreAnswer answer) {
    switch (answer) {
    case SecretStoreAnswer::NoStore:
        return "There is no " + flow.store_name + " on this desktop, so the key is not saved.";
    case SecretStoreAnswer::NoAnswer:
        return "The " + flow.store_name +
               " did not answer, so the key is not saved (should it answer late, Tidewisp "
               "removes the key again).";
    case SecretStoreAnswer::Failed:
    case SecretStoreAnswer::Done:
        break;
    }
    return "The " + flow.store_name + " could not save the key.";
}

std::vector<ApiKeyEffect> opened(ApiKeyFlow& flow) {
    std::vector<ApiKeyEffect> effects;
    // A sentence left over from the time the dialog was closed is dropped, but the one for work
    // still under way stays. A second DialogOpened while the dialog is open leaves the status
    // alone.
    if (!flow.dialog_open && !waitsForAnswer(flow.phase)) {
        flow.status.clear();
        flow.settled = false;
    }
    flow.dialog_open = true;
    // awaited_lookup keeps a second lookup from starting while one is on its way. It is zero again
    // after a failed one, so the next opening asks anew.
    if (flow.stored == StoredApiKey::Unknown && flow.awaited_lookup == 0) {
        flow.awaited_lookup = newRequest(flow);
        effects.push_back({ApiKeyEffectKind::LookUpStoredKey, "", "", flow.awaited_lookup});
    }
    return effects;
}

std::vector<ApiKeyEffect> closed(ApiKeyFlow& flow) {
    flow.dialog_open = false;
    // A key on its way into or out of the store still takes effect; nothing else does.
    if (flow.phase != ApiKeyPhase::Storing && flow.phase != ApiKeyPhase::Forgetting) {
        // With the phase idle and awaited at 0, the answer to a check still under way is dropped
        // by checked(), so closing the dialog during Save stores nothing. While Storing,
        // pending_key has to survive, because stored() puts it to use.
        flow.phase = ApiKeyPhase::Idle;
        flow.awaited = 0;
        flow.pending_key.clear();
    }
    flow.status.clear();
    flow.settled = false;
    return {};
}

// Serves Check, Save and Save anyway. The phase decides between the last two: a save that starts
// in ConfirmingSave with the same key skips the check, any other is checked first.
std::vector<ApiKeyEffect> check(ApiKeyFlow& flow, const std::string& typed, bool to_save) {
    if (waitsForAnswer(flow.phase)) {
        return {};
    }
    std::string key = trimmedApiKeyInput(typed);
    // The comparison is with the key that was refused, after trimming. If the field holds another
    // key by now, that key goes through a check of its own.
    if (to_save && flow.phase == ApiKeyPhase::ConfirmingSave && key == flow.pending_key) {
        flow.phase = ApiKeyPhase::Storing;
        // Without a check result, stored() treats the key as one that needs no remark about being
        // unchecked, and a successful save closes the dialog.
        flow.save_check.reset();
        flow.awaited = newRequest(flow);
        flow.status = "Saving the key in " + the(flow) + "\xE2\x80\xA6";
        return {{ApiKeyEffectKind::StoreKey, key, "", flow.awaited}};
    }
    if (key.empty() && !to_save && !flow.key_in_use.empty()) {
        key = flow.key_in_use; // an empty field checks the key Wrenna uses now
    } else if (auto problem = apiKeyInputProblem(key)) {
        // Leaves ConfirmingSave too, so a refused key is no longer on offer for Save anyway after
        // an unusable input.
        flow.phase = ApiKeyPhase::Idle;
        flow.status = *problem;
        return {};
    }
    flow.phase = to_save ? ApiKeyPhase::CheckingToSave : ApiKeyPhase::Checking;
    // Kept only for a save, which needs the key again once the answer is in. A plain check changes
    // nothing about the key in use.
    flow.pending_key = to_save ? key : std::string();
    flow.settled = false;
    flow.awaited = newRequest(flow);
    flow.status = to_save ? "Checking the key before saving it\xE2\x80\xA6"
                          : "Checking the key with the service\xE2\x80\xA6";
    return {{ApiKeyEffectKind::CheckKey, key, "", flow.awaited}};
}

std::vector<ApiKeyEffect> checked(ApiKeyFlow& flow, const KeyChecked& answer) {
    const bool checking = flow.phase == ApiKeyPhase::Checking;
    // Takes only the answer to the latest check. If request 4 was sent and the dialog closed
    // since, awaited is 0 and the answer to 4 is dropped.
    if ((!checking && flow.phase != ApiKeyPhase::CheckingToSave) ||
        answer.request != flow.awaited) {
        return {};
    }
    const std::string sentence = apiKeyCheckSentence(answer.result, flow.model);
    if (checking) {
        flow.phase = ApiKeyPhase::Idle;
        flow.status = sentence;
        return {};
    }
    switch (answer.result.outcome) {
    case ApiKeyCheckOutcome::KeyRefused:
    case ApiKeyCheckOutcome::ModelUnknown:
        // pending_key stays set here: check() compares the field with it when Save anyway is
        // pressed. The sentence is kept without the hint in `refusal` for KeyEdited to show.
        flow.phase = ApiKeyPhase::ConfirmingSave;
        flow.awaited = 0;
        flow.refusal = sentence + std::string(kNotSavedYet);
        flow.status = flow.refusal + std::string(kSaveAnywayHint);
        return {};
    case ApiKeyCheckOutcome::Works:
    // An unreachable service says nothing against the key, so it is stored as a working one is.
    // save_check carries the outcome on to stored(), which then tells the user it was not checked.
    case ApiKeyCheckOutcome::Unreachable:
        break;
    }
    flow.phase = ApiKeyPhase::Storing;
    flow.save_check = answer.result;
    flow.awaited = newRequest(flow);
    flow.status = "Saving the key in " + the(flow) + "\xE2\x80\xA6";
    return {{ApiKeyEffectKind::StoreKey, flow.pending_key, "", flow.awaited}};
}

// The end of every save, whatever the store answered: the key is put to use in each case, and the
// answer decides only whether it counts as Stored or Session and what the dialog says.
std::vector<ApiKeyEffect> stored(ApiKeyFlow& flow, const KeyStored& answer) {
    if (flow.phase != ApiKeyPhase::Storing || answer.request != flow.awaited) {
        return {};
    }
    const bool unchecked =
        flow.save_check && flow.save_check->outcome == ApiKeyCheckOutcome::Unreachable;
    // Has to be made before save_check is reset below, just as the effect has to copy pending_key
    // before that is cleared.
    const std::string check_sentence =
        unchecked ? apiKeyCheckSentence(*flow.save_check, flow.model) : std::string();
    std::vector<ApiKeyEffect> effects{useKey(flow, flow.pending_key)};
    flow.key_in_use = flow.pending_key;
    flow.pending_key.clear();
    flow.phase = ApiKeyPhase::Idle;
    flow.awaited = 0;
    flow.save_check.reset();
    flow.settled = true;
    if (answer.answer == SecretStoreAnswer::Done) {
        flow.in_use = ApiKeyInUse::Stored;
        flow.stored = StoredApiKey::Present;
        // The dialog stays open in this case, since its status line is where the user reads that
        // the key went unchecked. After a good check there is nothing to read, so it closes.
        if (unchecked) {
            flow.status = "The key is saved and Wrenna uses it now, but it could not be checked. " +
                          check_sentence;
        } else {
            flow.status.clear();
            if (flow.dialog_open) {
                effects.push_back({ApiKeyEffectKind::CloseDialog, "", "", 0});
            }
        }
        return effects;
    }
    // After a plain failure `stored` keeps its value: an older key recorded as Present is still
    // reported by keyState and can still be forgotten.
    flow.in_use = ApiKeyInUse::Session;
    if (answer.answer == SecretStoreAnswer::NoStore) {
        flow.stored = StoredApiKey::NoStore;
    } else if (answer.answer == SecretStoreAnswer::NoAnswer) {
        // The call is cancelled but may land all the same once the store wakes up: the removal
        // queued behind it takes it out again (and what it replaced, which is gone then anyway).
        flow.stored = StoredApiKey::Unknown;
        // Tracked apart from `awaited`, because the phase is already Idle and the user may start
        // another check or save before this removal is answered.
        flow.awaited_cleanup = newRequest(flow);
        effects.push_back({ApiKeyEffectKind::ForgetStoredKey, "", "", flow.awaited_cleanup});
    }
    flow.status = notStoredSentence(flow, answer.answer) + std::string(kUntilClosed);
    if (unchecked) {
        flow.status += " It could not be checked: the service could not be reached.";
    }
    return effects;
}

std::vector<ApiKeyEffect> lookedUp(ApiKeyFlow& flow, const StoredKeyLookedUp& answer) {
    // The test for 0 keeps an answer numbered 0 from matching when no lookup is awaited.
    if (answer.request != flow.awaited_lookup || flow.awaited_lookup == 0) {
        return {};
    }
    flow.awaited_lookup = 0;
    switch (answer.answer) {
    case SecretStoreAnswer::Done:
        break;
    case SecretStoreAnswer::NoStore:
        flow.stored = StoredApiKey::NoStore;
        return {};
    case SecretStoreAnswer::Failed:
    case SecretStoreAnswer::NoAnswer:
        return {}; // still unknown: asked again when the dialog opens next
    }
    if (flow.phase == ApiKeyPhase::Storing || flow.phase == ApiKeyPhase::Forgetting) {
        return {}; // the store's own answer decides
    }
    if (!answer.key || answer.key->empty()) {
        flow.stored = StoredApiKey::Absent;
        return {};
    }
    flow.stored = StoredApiKey::Present;
    // A store that was locked or slow at start holds a key after all: use it, if it can be one.
    if (flow.in_use == ApiKeyInUse::None && !flow.variable_set) {
        ApiKeyChoice found = usableApiKey(*answer.key, ApiKeySource::SecretStore);
        // Set even when there is no problem, which clears an older reason. An unusable key leaves
        // in_use at None with the store marked Present, so keyState can give the reason and Forget
        // is still shown.
        flow.unusable = found.problem;
        if (found.value.empty()) {
            return {};
        }
        flow.in_use = ApiKeyInUse::Stored;
        flow.key_in_use = std::move(found.value);
        return {useKey(flow, flow.key_in_use)};
    }
    return {};
}

std::vector<ApiKeyEffect> forgetPressed(ApiKeyFlow& flow) {
    // Asks the view whether Forget is shown, so the event and the button follow one rule.
    if (waitsForAnswer(flow.phase) || !apiKeyDialogView(flow).forget_shown) {
        return {};
    }
    flow.phase = ApiKeyPhase::ConfirmingForget;
    // The question carries no request number; the phase alone tells whether an answer is still
    // wanted. A Yes that comes after the dialog has closed finds the phase Idle and does nothing.
    return {{ApiKeyEffectKind::AskToForget, "", forgetQuestion(flow), 0}};
}

std::vector<ApiKeyEffect> forgetAnswered(ApiKeyFlow& flow, bool confirmed) {
    if (flow.phase != ApiKeyPhase::ConfirmingForget) {
        return {};
    }
    flow.phase = ApiKeyPhase::Idle;
    if (!confirmed) {
        return {};
    }
    // The key stays in use until the store has answered; forgotten() stops it then. With Absent or
    // NoStore there is nothing to remove, so the key given for the session stops right here.
    if (storeMayHoldKey(flow)) {
        flow.phase = ApiKeyPhase::Forgetting;
        flow.awaited = newRequest(flow);
        flow.status = "Removing the key from " + the(flow) + "\xE2\x80\xA6";
        return {{ApiKeyEffectKind::ForgetStoredKey, "", "", flow.awaited}};
    }
    std::vector<ApiKeyEffect> effects;
    flow.status = forgottenSentence(flow);
    stopUsingGivenKey(flow, effects);
    return effects;
}

std::vector<ApiKeyEffect> forgotten(ApiKeyFlow& flow, const KeyForgotten& answer) {
    // The answer to the clean-up after a store call that timed out. It is taken before the phase
    // is looked at and leaves phase and status alone, since the user may be busy with something
    // else.
    if (answer.request != 0 && answer.request == flow.awaited_cleanup) {
        flow.awaited_cleanup = 0;
        // While a newer key is being stored, the outcome of that call decides what the store
        // holds, so this older removal must not mark it Absent.
        if (answer.answer == SecretStoreAnswer::Done && flow.phase != ApiKeyPhase::Storing) {
            flow.stored = StoredApiKey::Absent;
        }
        return {};
    }
    if (flow.phase != ApiKeyPhase::Forgetting || answer.request != flow.awaited) {
        return {};
    }
    flow.phase = ApiKeyPhase::Idle;
    flow.awaited = 0;
    flow.settled = true;
    if (answer.answer == SecretStoreAnswer::Done) {
        flow.stored = StoredApiKey::Absent;
        flow.status = forgottenSentence(flow);
    } else {
        // After Failed or NoAnswer `stored` is left as it was, so a key recorded as Present can be
        // forgotten again.
        if (answer.answer == SecretStoreAnswer::NoStore) {
            flow.stored = StoredApiKey::NoStore;
        }
        flow.status = notForgottenSentence(flow, answer.answer);
    }
    // Forget stops the key at once, whatever the store managed.
    std::vector<ApiKeyEffect> effects;
    stopUsingGivenKey(flow, effects);
    return effects;
}

// Goes by the key in use first and by the store only when there is none. A key in use is named by
// its ending, and a saved key that is not the one in use is mentioned after it.
std::string keyState(const ApiKeyFlow& flow) {
    const std::string in_store = "saved in " + the(flow);
    switch (flow.in_use) {
    case ApiKeyInUse::Environment:
        // The unusable case has to come before the empty one: it gives the reason, where the other
        // would call the variable empty.
        return (flow.unusable ? "GEMINI_API_KEY holds no usable key (" + *flow.unusable +
                                    "), so Wrenna has no key; the variable wins over a saved key."
                : flow.key_in_use.empty()
                    ? std::string("GEMINI_API_KEY is set but empty, so Wrenna has no key; the "
                                  "variable wins over a saved key.")
                    : "Wrenna uses the key in GEMINI_API_KEY" + endingOf(flow.key_in_use) +
                          ", which wins over a saved key.") +
               (flow.stored == StoredApiKey::Present ? " A key is also " + in_store + "."
                                                     : std::string());
    case ApiKeyInUse::Stored:
        return "Wrenna uses the key " + in_store + endingOf(flow.key_in_use) + "." +
               (flow.variable_set ? " GEMINI_API_KEY wins again at the next start."
                                  : std::string());
    case ApiKeyInUse::Session:
        return "Wrenna uses the key you gave" + endingOf(flow.key_in_use) +
               " until Tidewisp closes; it is not saved." +
               (flow.stored == StoredApiKey::Present ? " An older key is " + in_store + "."
                                                     : std::string());
    case ApiKeyInUse::None:
        break;
    }
    if (flow.unusable) {
        return "The key " + in_store + " is not used: " + *flow.unusable;
    }
    switch (flow.stored) {
    case StoredApiKey::Present:
        return "A key is " + in_store + ", but Wrenna does not use it now.";
    case StoredApiKey::Absent:
        return "No key is saved yet, so Wrenna cannot answer.";
    case StoredApiKey::NoStore:
        return "No key is given yet, and there is no " + flow.store_name +
               " on this desktop to save one in.";
    case StoredApiKey::Unknown:
        break;
    }
    return "No key is in use yet.";
}

// The conversation still answers with the apology; the dialog is where a key comes from. Offered
// once per stretch without a key, so a user who closed it is not asked at every prompt.
std::vector<ApiKeyEffect> promptWithoutKey(ApiKeyFlow& flow) {
    // Nothing is offered while an answer is due, as that work may yet bring a key. The offer then
    // stays unused and a later prompt can still make it.
    if (!flow.key_in_use.empty() || flow.dialog_open || flow.offered_for_prompt ||
        waitsForAnswer(flow.phase)) {
        return {};
    }
    flow.offered_for_prompt = true;
    return {{ApiKeyEffectKind::OpenDialog, "", "", 0}};
}

} // namespace

// Sets the starting state from the key chosen at start and asks for no work; a store whose state
// is unknown is first looked up when the dialog opens.
ApiKeyFlow startApiKeyFlow(const ApiKeyChoice& key, std::string model, std::string store_name) {
    ApiKeyFlow flow;
    flow.model = std::move(model);
    flow.store_name = std::move(store_name);
    flow.key_in_use = key.value;
    flow.unusable = key.problem;
    switch (key.source) {
    case ApiKeySource::Environment:
        // Set even if the variable's value is empty or unusable, because the variable still wins
        // over a saved key.
        flow.in_use = ApiKeyInUse::Environment;
        flow.variable_set = true;
        flow.variable_key = key.value;
        break;
    case ApiKeySource::SecretStore:
        // An unusable saved key is not in use but is still Present, so the dialog can say why and
        // offer to forget it.
        flow.in_use = key.problem ? ApiKeyInUse::None : ApiKeyInUse::Stored;
        flow.stored = StoredApiKey::Present;
        break;
    case ApiKeySource::None:
        flow.key_in_use.clear();
        break;
    }
    return flow;
}

// Changes the flow and returns the work in the order it must be done, doing none of it itself.
// std::visit needs a call operator for every kind of event, so a new kind does not compile until
// Step handles it.
std::vector<ApiKeyEffect> advanceApiKeyFlow(ApiKeyFlow& flow, const ApiKeyEvent& event) {
    struct Step {
        ApiKeyFlow& flow;
        std::vector<ApiKeyEffect> operator()(const DialogOpened&) { return opened(flow); }
        std::vector<ApiKeyEffect> operator()(const DialogClosed&) { return closed(flow); }
        std::vector<ApiKeyEffect> operator()(const KeyEdited&) {
            if (flow.phase == ApiKeyPhase::ConfirmingSave) {
                // Save is plain Save again: the hint about Save anyway goes with it.
                flow.phase = ApiKeyPhase::Idle;
                flow.pending_key.clear();
                // Gives "The key is not saved" its full stop in place of the hint.
                flow.status = flow.refusal + ".";
            }
            return {};
        }
        std::vector<ApiKeyEffect> operator()(const CheckPressed& e) {
            return check(flow, e.typed, false);
        }
        std::vector<ApiKeyEffect> operator()(const SavePressed& e) {
            return check(flow, e.typed, true);
        }
        std::vector<ApiKeyEffect> operator()(const EnterPressed& e) {
            // A refused key is stored only by pressing Save anyway itself, never by Enter.
            if (flow.phase == ApiKeyPhase::ConfirmingSave) {
                return {};
            }
            return check(flow, e.typed, true);
        }
        std::vector<ApiKeyEffect> operator()(const LinkNotOpened&) {
            flow.status = "No browser opened the page. Copy its address into one: " +
                          std::string(kApiKeyPage);
            return {};
        }
        std::vector<ApiKeyEffect> operator()(const ForgetPressed&) { return forgetPressed(flow); }
        std::vector<ApiKeyEffect> operator()(const ForgetAnswered& e) {
            return forgetAnswered(flow, e.confirmed);
        }
        std::vector<ApiKeyEffect> operator()(const KeyChecked& e) { return checked(flow, e); }
        std::vector<ApiKeyEffect> operator()(const StoredKeyLookedUp& e) {
            return lookedUp(flow, e);
        }
        std::vector<ApiKeyEffect> operator()(const KeyStored& e) { return stored(flow, e); }
        std::vector<ApiKeyEffect> operator()(const KeyForgotten& e) { return forgotten(flow, e); }
        std::vector<ApiKeyEffect> operator()(const PromptWithoutKey&) {
            return promptWithoutKey(flow);
        }
    };
    return std::visit(Step{flow}, event);
}

// Worked out afresh from the flow and changing nothing in it, so it can be asked for at any time;
// forgetPressed() relies on that too.
ApiKeyDialogView apiKeyDialogView(const ApiKeyFlow& flow) {
    ApiKeyDialogView view;
    view.key_state = keyState(flow);
    view.status = flow.status;
    view.busy = waitsForAnswer(flow.phase);
    // A session key can be forgotten whatever the store holds. If the store is Unknown and no
    // session key is in use, Forget stays hidden until a lookup finds a key.
    view.forget_shown = flow.stored == StoredApiKey::Present || flow.in_use == ApiKeyInUse::Session;
    view.save_anyway = flow.phase == ApiKeyPhase::ConfirmingSave;
    // Enter stops saving while Save anyway is offered, matching the EnterPressed step, which
    // ignores the key press in that phase.
    view.enter_saves = !view.save_anyway;
    view.closes = flow.settled;
    return view;
}

} // namespace tidewisp
