// The notice label: transparent, input passing through, the notification role.
#include "spoken_notice.h"

namespace tidewisp {

GtkWidget* createSpokenNotice() {
    GtkWidget* notice = gtk_label_new(nullptr);
    gtk_widget_set_no_show_all(notice, TRUE); // shown by the first sentence, not by show_all
    gtk_widget_set_can_focus(notice, FALSE);
    gtk_widget_set_opacity(notice, 0.0);
    gtk_widget_set_halign(notice, GTK_ALIGN_START);
    gtk_widget_set_valign(notice, GTK_ALIGN_START);
    // The sentence stays whole for the screen reader; drawn (invisibly) it takes one short line.
    gtk_label_set_ellipsize(GTK_LABEL(notice), PANGO_ELLIPSIZE_END);
    gtk_label_set_max_width_chars(GTK_LABEL(notice), 1);
    atk_object_set_role(gtk_widget_get_accessible(notice), ATK_ROLE_NOTIFICATION);
    return notice;
}

void speakNotice(GtkWidget* notice, const std::string& text) {
    // Hidden and shown again, so that the same sentence twice is spoken twice.
    gtk_widget_hide(notice);
    gtk_label_set_text(GTK_LABEL(notice), text.c_str());
    gtk_widget_show(notice);
}

} // namespace tidewisp
