// One app per user session: the first start owns the application id on the session bus; a
// later start asks it to bring its window to the front and ends.
#pragma once

#include <string>

#include <gtk/gtk.h>

namespace tidewisp {

// A registered application, or none because another instance took over this start.
struct SingleInstance {
    GtkApplication* application = nullptr; // this process's; none when it hands over
    bool handed_over = false;              // the running instance was asked to present itself
    bool first_silent = false;             // a running instance holds the id but does not answer
    std::string problem;                   // registration failed: a second window is possible
};

// Registers `application_id` once GTK is up. With `single_instance` false (automation) the
// id is registered without claiming it, and every start runs on its own. Without a session bus
// every start runs on its own too. A running instance gets kInstanceHandOverSeconds to answer.
SingleInstance startSingleInstance(const std::string& application_id, bool single_instance);

// From now on a later start presents `window` (raised, focused, de-iconified).
void presentOnLaterStarts(GtkApplication* application, GtkWindow* window);

} // namespace tidewisp
