// The one top-level window: title, size and its limits, the other window settings, every size
// of the application icon, and the page's background until the page has painted.
#pragma once

#include "app/shell_plan.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tidewisp {

// A window set up from the plan, holding `view`; not shown yet.
GtkWidget* createWindow(const ShellPlan& plan, WebKitWebView* view);

} // namespace tidewisp
