// Gives the page process's GStreamer only the plugins the page uses (media_plugin_choice.h):
// a folder of links to them and a registry of the app's own, kept in the app's
// cache folder and mounted in the web process's sandbox.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace tidewisp {

// Before the first web process starts. Where GStreamer's plugin folder cannot be found or the
// links cannot be made, nothing is set and GStreamer loads every plugin as it would anyway.
void limitPageMediaPlugins(WebKitWebContext* context, const std::string& cache_folder);

} // namespace tidewisp
