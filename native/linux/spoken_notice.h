// Sentences for a screen reader from the shell: a label nobody sees, with the notification role,
// shown again with each sentence. Orca speaks a notification as it appears, without moving the
// focus, so typing in the page goes on undisturbed (WebKitGTK raises no live-region events).
#pragma once

#include <string>

#include <gtk/gtk.h>

namespace tidewisp {

// A label to lay over the window's content: never drawn visibly, never takes the focus or a
// click, and hidden until the first sentence.
GtkWidget* createSpokenNotice();

// Shows `text` in the notice, which a screen reader then speaks.
void speakNotice(GtkWidget* notice, const std::string& text);

} // namespace tidewisp
