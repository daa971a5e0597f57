// The window's keyboard shortcuts: Ctrl+Q and Ctrl+W close it, Ctrl+Plus, Ctrl+Minus, Ctrl+0
// and Ctrl+wheel zoom the page, Ctrl+M mutes and unmutes the music, and the browser keys that
// would reload, navigate, print, find or inspect are swallowed before the web view sees them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tidewisp {

void installShortcuts(GtkWindow* window, WebKitWebView* view);

} // namespace tidewisp
