// The GTK key dialog. Every slow step (check, save, forget) runs on the main loop, so the
// window never freezes; answers that arrive after the dialog closed are dropped.
#include "key_dialog.h"

#include "key_check.h"
#include "key_check_request.h"
#include "secret_store.h"

#include <memory>

namespace tidewisp {
namespace {

constexpr const char* kTitle = "Tidewisp: Gemini API key";
constexpr const char* kWhereToGetOne =
    "Wrenna's replies come from Google's Gemini service, which needs an API key. Get one at "
    "<a href=\"https://aistudio.google.com/apikey\">aistudio.google.com/apikey</a> (it opens "
    "in your browser) and paste it here.";

// Positive numbers, because GTK's own responses (Cancel, the close button) are negative and must
// fall through to the default case in respond.
enum Response { kCheck = 1, kSave, kForget };

// Shared by the signal handlers and by every pending answer, so it can outlive the dialog. The
// widget pointers hold only while `alive` is true; `context` is borrowed and must outlast the last
// pending answer.
struct DialogState {
    KeyDialogContext* context;
    GtkWidget* dialog;
    GtkWidget* entry;
    GtkWidget* status;
    GtkWidget* forget;
    bool alive = true;
};
using StateRef = std::shared_ptr<DialogState>;

// Set as plain text, so an error message containing "<" or "&" shows as it is.
void say(DialogState& state, const std::string& text) {
    gtk_label_set_text(GTK_LABEL(state.status), text.c_str());
}

// Allows one slow step at a time. Cancel stays sensitive, so the dialog can be closed while a step
// runs.
void setBusy(DialogState& state, bool busy) {
    for (int response : {kCheck, kSave, kForget}) {
        gtk_dialog_set_response_sensitive(GTK_DIALOG(state.dialog), response, !busy);
    }
}

// The typed key, or nothing after saying what is wrong with it.
std::optional<std::string> typedKey(DialogState& state) {
    std::string key = trimmedKeyInput(gtk_entry_get_text(GTK_ENTRY(state.entry)));
    // Check and save both stop on the empty result, so a key with a problem reaches neither the
    // service nor the keyring.
    if (auto problem = keyInputProblem(key)) {
        say(state, *problem);
        return std::nullopt;
    }
    return key;
}

// Tries the typed key without saving it or putting it to use.
void check(const StateRef& state) {
    const auto key = typedKey(*state);
    if (!key) {
        return;
    }
    // Set before the request goes out: sendKeyCheck may answer before it returns, and that
    // answer's setBusy(false) has to come last.
    setBusy(*state, true);
    say(*state, "Checking the key with the service…");
    // Copied, so the sentence names the model that was asked even if the context changes
    // meanwhile.
    const std::string model = state->context->model;
    sendKeyCheck(keyCheckUrl(state->context->service_base, model), *key,
                 [state, model](KeyCheckResult result) {
                     if (!state->alive) {
                         return;
                     }
                     setBusy(*state, false);
                     say(*state, keyCheckSentence(result, model));
                 });
}

// Stores the key first and applies it only once the keyring has accepted it. The service is not
// asked, so an unchecked key can be saved.
void save(const StateRef& state) {
    const auto key = typedKey(*state);
    if (!key) {
        return;
    }
    setBusy(*state, true);
    say(*state, "Saving the key in the keyring…");
    // The callback carries its own copy of the key and a reference to the state, as this function
    // may have returned by the time the keyring answers.
    storeKey(*key, [state, key = *key](std::optional<std::string> error) {
        // The context is updated before the `alive` test on purpose of order: closing the dialog
        // during a save drops the messages, not the saved key's use.
        KeyDialogContext& context = *state->context;
        if (!error) {
            context.key_stored = true;
        }
        std::string when;
        const bool applied = !error && context.apply_key(key, when);
        if (!state->alive) {
            return;
        }
        setBusy(*state, false);
        if (error) {
            say(*state, "The key could not be saved in the keyring: " + *error);
        } else if (applied) {
            // The destroy handler clears `alive` and the context's pointer; the state itself
            // survives through this callback's reference.
            gtk_widget_destroy(state->dialog);
        } else {
            // There is now a key to forget, though the dialog may have opened without one.
            gtk_widget_show(state->forget);
            say(*state, "Saved. " + when);
        }
    });
}

void forget(const StateRef& state) {
    setBusy(*state, true);
    forgetStoredKey([state](std::optional<std::string> error) {
        KeyDialogContext& context = *state->context;
        std::string when;
        if (!error) {
            context.key_stored = false;
            // Only a key that came from the keyring is withdrawn from use. With one from the
            // environment, forgetting removes the stored copy and the running key stays.
            if (context.source == KeySource::SecretStore) {
                context.apply_key("", when);
            }
        }
        if (!state->alive) {
            return;
        }
        setBusy(*state, false);
        if (error) {
            say(*state, "The key could not be removed from the keyring: " + *error);
        } else {
            gtk_widget_hide(state->forget);
            // `when` stays empty if nothing was withdrawn, and then the first sentence stands
            // alone.
            say(*state, "The saved key is forgotten." + (when.empty() ? "" : " " + when));
        }
    });
}

void respond(GtkDialog*, int response, gpointer data) {
    // A copy, not a reference: destroying the dialog deletes the StateRef behind `data`, and this
    // one keeps the state valid until the function returns.
    const StateRef state = *static_cast<StateRef*>(data);
    switch (response) {
    case kCheck:
        check(state);
        break;
    case kSave:
        save(state);
        break;
    case kForget:
        forget(state);
        break;
    default: // Cancel, Escape, the close button: nothing changes
        gtk_widget_destroy(state->dialog);
    }
}

void toggleShown(GtkToggleButton* toggle, gpointer entry) {
    gtk_entry_set_visibility(GTK_ENTRY(entry), gtk_toggle_button_get_active(toggle));
}

// Markup is for fixed text such as the link above; text that is not written as markup must pass
// false, or a stray "<" would break it.
GtkWidget* wrappedLabel(const char* text, bool markup) {
    GtkWidget* label = gtk_label_new(nullptr);
    if (markup) {
        gtk_label_set_markup(GTK_LABEL(label), text);
    } else {
        gtk_label_set_text(GTK_LABEL(label), text);
    }
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 52);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    return label;
}

} // namespace

// Keeps at most one dialog per context through `context.dialog`, which the destroy handler resets.
// The context is held by address, so it must stay in place while the dialog or an answer is
// pending.
void showKeyDialog(KeyDialogContext& context) {
    if (context.dialog != nullptr) {
        gtk_window_present(GTK_WINDOW(context.dialog));
        return;
    }
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        kTitle, context.parent,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_Forget",
        kForget, "C_heck", kCheck, "_Cancel", GTK_RESPONSE_CANCEL, "_Save", kSave, nullptr);
    // Together with the entry's activates-default setting, this makes Enter in the entry save the
    // key.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kSave);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    context.dialog = dialog;

    GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_box_set_spacing(GTK_BOX(box), 10);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_box_pack_start(GTK_BOX(box), wrappedLabel(kWhereToGetOne, true), FALSE, FALSE, 0);
    if (context.source == KeySource::Environment) {
        gtk_box_pack_start(GTK_BOX(box),
                           wrappedLabel("GEMINI_API_KEY is set where Tidewisp was started; it "
                                        "wins over a saved key at every start.",
                                        false),
                           FALSE, FALSE, 0);
    }

    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PASSWORD);
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), context.key_stored
                                                         ? "A key is saved; paste a new one"
                                                         : "Paste your API key");
    // The entry has no label beside it, so assistive technology gets its name from here.
    atk_object_set_name(gtk_widget_get_accessible(entry), "Gemini API key");
    gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);

    GtkWidget* show = gtk_check_button_new_with_mnemonic("Sho_w the key");
    g_signal_connect(show, "toggled", G_CALLBACK(toggleShown), entry);
    gtk_box_pack_start(GTK_BOX(box), show, FALSE, FALSE, 0);

    GtkWidget* status = wrappedLabel("", false);
    // Lets the user copy an error message.
    gtk_label_set_selectable(GTK_LABEL(status), TRUE);
    gtk_box_pack_start(GTK_BOX(box), status, FALSE, FALSE, 0);

    GtkWidget* forget_button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), kForget);
    // Signal data is a raw pointer, so the shared pointer itself goes on the heap; both handlers
    // use it and the destroy handler deletes it.
    auto* state = new StateRef(
        std::make_shared<DialogState>(DialogState{&context, dialog, entry, status, forget_button}));
    g_signal_connect(dialog, "response", G_CALLBACK(respond), state);
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         // Reached however the dialog ends: Cancel, a save that applied at once,
                         // or the parent window's destruction.
                         auto* owned = static_cast<StateRef*>(data);
                         (*owned)->alive = false;
                         (*owned)->context->dialog = nullptr;
                         // Drops just the dialog's reference; a pending answer still holds its own
                         // and reads `alive` from it.
                         delete owned;
                     }),
                     state);

    gtk_widget_show_all(dialog);
    // Has to follow show_all, which would show the Forget button even with no key stored.
    gtk_widget_set_visible(forget_button, context.key_stored);
    gtk_widget_grab_focus(entry);
    gtk_window_present(GTK_WINDOW(dialog));
}

} // namespace tidewisp
