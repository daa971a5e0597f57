// The dialog's widgets and their signals. Not modal: a modal grab would make GTK ignore the main
// window's close button. The two text lines and the width keep a fixed size, so the layout never
// jumps when their words change or Forget comes and goes; Tab runs entry, "Show the key", Check,
// Forget, Cancel, Save. The answer line is a notification for screen readers, shown afresh with
// every new answer so that it is spoken.
#include "api_key_dialog.h"

namespace tidewisp {

enum Response { kCheck = 1, kForget, kSave };

struct ApiKeyDialog {
    ApiKeyDialogHooks hooks;
    GtkWidget* dialog = nullptr;
    GtkWidget* entry = nullptr;
    GtkWidget* key_state = nullptr;
    GtkWidget* status = nullptr;
    GtkWidget* forget = nullptr;
    GtkWidget* cancel = nullptr;
    GtkWidget* save = nullptr;
    GtkWidget* question = nullptr;
};

namespace {

constexpr int kLineChars = 60;
constexpr const char* kSaveLabel = "_Save";
constexpr const char* kSaveAnywayLabel = "Save _anyway";

std::string whereToGetOne() {
    const std::string intro(kApiKeyDialogIntro), page(kApiKeyPage), shown(kApiKeyPageShown),
        end(kApiKeyDialogIntroEnd);
    gchar* markup = g_markup_printf_escaped("%s<a href=\"%s\">%s</a>%s", intro.c_str(),
                                            page.c_str(), shown.c_str(), end.c_str());
    std::string text(markup);
    g_free(markup);
    return text;
}

GtkWidget* wrappedLabel() {
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_width_chars(GTK_LABEL(label), kLineChars);
    gtk_label_set_max_width_chars(GTK_LABEL(label), kLineChars);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    return label;
}

// Room for `lines` lines whatever the label says.
void reserveLines(GtkWidget* label, int lines) {
    std::string sample = "X";
    for (int i = 1; i < lines; ++i) {
        sample += "\nX";
    }
    PangoLayout* layout = gtk_widget_create_pango_layout(label, sample.c_str());
    int height = 0;
    pango_layout_get_pixel_size(layout, nullptr, &height);
    g_object_unref(layout);
    gtk_widget_set_size_request(label, -1, height);
}

void closeQuestion(ApiKeyDialog& self) {
    if (self.question != nullptr) {
        g_signal_handlers_disconnect_by_data(self.question, &self);
        gtk_widget_destroy(self.question);
        self.question = nullptr;
    }
}

std::string entryText(const ApiKeyDialog& self) {
    return gtk_entry_get_text(GTK_ENTRY(self.entry));
}

void respond(GtkDialog*, int response, gpointer data) {
    auto& self = *static_cast<ApiKeyDialog*>(data);
    switch (response) {
    case kCheck:
        self.hooks.event(CheckPressed{entryText(self)});
        break;
    case kSave:
        self.hooks.event(SavePressed{entryText(self)});
        break;
    case kForget:
        self.hooks.event(ForgetPressed{});
        break;
    default: // Cancel, Escape, the close button: nothing changes
        gtk_widget_destroy(self.dialog);
    }
}

void destroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<ApiKeyDialog*>(data);
    closeQuestion(*self);
    const auto event = std::move(self->hooks.event);
    delete self;
    event(DialogClosed{});
}

} // namespace

ApiKeyDialog* openApiKeyDialog(GtkWindow* parent, ApiKeyDialogHooks hooks) {
    auto* self = new ApiKeyDialog{std::move(hooks)};
    GtkWidget* dialog = gtk_dialog_new();
    self->dialog = dialog;
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(kApiKeyDialogTitle).c_str());
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);

    GtkWidget* check = gtk_dialog_add_button(GTK_DIALOG(dialog), "C_heck", kCheck);
    self->forget = gtk_dialog_add_button(GTK_DIALOG(dialog), "_Forget", kForget);
    self->cancel = gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
    self->save = gtk_dialog_add_button(GTK_DIALOG(dialog), kSaveAnywayLabel, kSave);
    // Wide enough for its longer label from the start.
    int save_width = 0;
    gtk_widget_get_preferred_width(self->save, nullptr, &save_width);
    gtk_widget_set_size_request(self->save, save_width, -1);
    gtk_button_set_label(GTK_BUTTON(self->save), kSaveLabel);
    gtk_style_context_add_class(gtk_widget_get_style_context(self->save),
                                GTK_STYLE_CLASS_SUGGESTED_ACTION);
    gtk_widget_set_can_default(self->save, TRUE);
    // Check and Forget on the left, apart from the answers Cancel and Save.
    GtkWidget* buttons = gtk_widget_get_parent(check);
    gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(buttons), check, TRUE);
    gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(buttons), self->forget, TRUE);

    GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_box_set_spacing(GTK_BOX(box), 10);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);

    GtkWidget* intro = wrappedLabel();
    gtk_label_set_markup(GTK_LABEL(intro), whereToGetOne().c_str());
    g_signal_connect(intro, "activate-link",
                     G_CALLBACK(+[](GtkLabel*, const gchar*, gpointer data) -> gboolean {
                         static_cast<ApiKeyDialog*>(data)->hooks.open_key_page();
                         return TRUE;
                     }),
                     self);
    gtk_box_pack_start(GTK_BOX(box), intro, FALSE, FALSE, 0);

    self->key_state = wrappedLabel();
    reserveLines(self->key_state, 2);
    gtk_box_pack_start(GTK_BOX(box), self->key_state, FALSE, FALSE, 0);

    GtkWidget* entry_label = gtk_label_new_with_mnemonic("Gemini API _key:");
    gtk_label_set_xalign(GTK_LABEL(entry_label), 0);
    gtk_box_pack_start(GTK_BOX(box), entry_label, FALSE, FALSE, 0);
    self->entry = gtk_entry_new();
    gtk_label_set_mnemonic_widget(GTK_LABEL(entry_label), self->entry);
    gtk_entry_set_visibility(GTK_ENTRY(self->entry), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(self->entry), GTK_INPUT_PURPOSE_PASSWORD);
    gtk_entry_set_placeholder_text(GTK_ENTRY(self->entry),
                                   std::string(kApiKeyEntryPlaceholder).c_str());
    atk_object_set_name(gtk_widget_get_accessible(self->entry),
                        std::string(kApiKeyEntryName).c_str());
    g_signal_connect(self->entry, "changed", G_CALLBACK(+[](GtkEditable*, gpointer data) {
                         static_cast<ApiKeyDialog*>(data)->hooks.event(KeyEdited{});
                     }),
                     self);
    // Enter is the flow's to weigh: it never presses Save anyway.
    g_signal_connect(self->entry, "activate", G_CALLBACK(+[](GtkEntry*, gpointer data) {
                         auto& owner = *static_cast<ApiKeyDialog*>(data);
                         owner.hooks.event(EnterPressed{entryText(owner)});
                     }),
                     self);
    gtk_box_pack_start(GTK_BOX(box), self->entry, FALSE, FALSE, 0);

    GtkWidget* show = gtk_check_button_new_with_mnemonic("Sho_w the key");
    g_signal_connect(show, "toggled", G_CALLBACK(+[](GtkToggleButton* toggle, gpointer entry) {
                         gtk_entry_set_visibility(GTK_ENTRY(entry),
                                                  gtk_toggle_button_get_active(toggle));
                     }),
                     self->entry);
    gtk_box_pack_start(GTK_BOX(box), show, FALSE, FALSE, 0);

    // The line is hidden and shown for each answer; its box keeps the room meanwhile.
    GtkWidget* status_room = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    self->status = wrappedLabel();
    reserveLines(status_room, 5);
    // An address shown here can be copied, without making the line a Tab stop.
    gtk_label_set_selectable(GTK_LABEL(self->status), TRUE);
    gtk_widget_set_can_focus(self->status, FALSE);
    atk_object_set_role(gtk_widget_get_accessible(self->status), ATK_ROLE_NOTIFICATION);
    gtk_box_pack_start(GTK_BOX(status_room), self->status, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), status_room, FALSE, FALSE, 0);

    g_signal_connect(dialog, "response", G_CALLBACK(respond), self);
    g_signal_connect(dialog, "destroy", G_CALLBACK(destroyed), self);
    gtk_widget_show_all(dialog);
    // As wide as with every button shown, so hiding Forget does not narrow it.
    int width = 0;
    gtk_widget_get_preferred_width(dialog, nullptr, &width);
    gtk_widget_set_size_request(dialog, width, -1);
    gtk_widget_hide(self->status);
    gtk_widget_grab_focus(self->entry);
    gtk_window_present(GTK_WINDOW(dialog));
    return self;
}

void presentApiKeyDialog(ApiKeyDialog& self) {
    gtk_window_present(GTK_WINDOW(self.dialog));
}

void showApiKeyDialogView(ApiKeyDialog& self, const ApiKeyDialogView& view) {
    gtk_label_set_text(GTK_LABEL(self.key_state), view.key_state.c_str());
    if (view.status != gtk_label_get_text(GTK_LABEL(self.status)) ||
        view.status.empty() == gtk_widget_get_visible(self.status)) {
        gtk_widget_hide(self.status);
        gtk_label_set_text(GTK_LABEL(self.status), view.status.c_str());
        gtk_widget_set_visible(self.status, !view.status.empty());
    }
    // A button that greys out or goes away hands the keyboard focus to the entry first, so the
    // next Tab goes on from there.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(self.dialog));
    for (GtkWidget* button : {gtk_dialog_get_widget_for_response(GTK_DIALOG(self.dialog), kCheck),
                              self.save, self.forget}) {
        if (focus == button && (view.busy || (button == self.forget && !view.forget_shown))) {
            gtk_widget_grab_focus(self.entry);
        }
    }
    for (int response : {kCheck, kSave, kForget}) {
        gtk_dialog_set_response_sensitive(GTK_DIALOG(self.dialog), response, !view.busy);
    }
    gtk_editable_set_editable(GTK_EDITABLE(self.entry), !view.busy);
    gtk_widget_set_visible(self.forget, view.forget_shown);
    gtk_button_set_label(GTK_BUTTON(self.save), view.save_anyway ? kSaveAnywayLabel : kSaveLabel);
    gtk_button_set_label(GTK_BUTTON(self.cancel), view.closes ? "_Close" : "_Cancel");
    // Save is the default (Enter, drawn as such) unless it reads Save anyway.
    if (view.enter_saves) {
        gtk_widget_grab_default(self.save);
    } else {
        gtk_window_set_default(GTK_WINDOW(self.dialog), nullptr);
    }
}

void askToForget(ApiKeyDialog& self, const std::string& question) {
    closeQuestion(self);
    self.question =
        gtk_message_dialog_new(GTK_WINDOW(self.dialog), GTK_DIALOG_DESTROY_WITH_PARENT,
                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
    gtk_window_set_title(GTK_WINDOW(self.question), std::string(kForgetQuestionTitle).c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(self.question), "_Cancel", GTK_RESPONSE_CANCEL, "_Forget",
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(self.question), GTK_RESPONSE_CANCEL);
    g_signal_connect(self.question, "response",
                     G_CALLBACK(+[](GtkDialog*, int response, gpointer data) {
                         auto& owner = *static_cast<ApiKeyDialog*>(data);
                         closeQuestion(owner);
                         owner.hooks.event(ForgetAnswered{response == GTK_RESPONSE_ACCEPT});
                     }),
                     &self);
    gtk_window_present(GTK_WINDOW(self.question));
}

void closeApiKeyDialog(ApiKeyDialog& self) {
    gtk_widget_destroy(self.dialog);
}

} // namespace tidewisp
