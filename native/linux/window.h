// The one top-level window: title, size and its limits, the other window settings, every size
// of the application icon, the page's background until the page has painted, and the screen
// reader's notice laid over the web view.
#pragma once

#include "app/shell_plan.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tidewisp {

// A window set up from the plan, holding `view` with `notice` (createSpokenNotice) over it; not
// shown yet.
GtkWidget* createWindow(const ShellPlan& plan, WebKitWebView* view, GtkWidget* notice);

} // namespace tidewisp
