// What the window shows before the page has painted: the page's own background colour in
// both the GTK window and the web view, instead of the toolkit's grey and the web view's white.
#pragma once

#include "shell_plan.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tidewisp {

// The web view gets its default background back once the first page has loaded, so that
// pages without a background of their own (the about page) keep the web's white.
void showBackgroundUntilLoaded(GtkWindow* window, WebKitWebView* view, RgbColor colour);

} // namespace tidewisp
