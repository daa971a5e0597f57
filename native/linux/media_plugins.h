// Gives the page process's GStreamer only the plugins the page uses (media_plugin_choice.h):
// a folder of links to them in the app's data folder, which the page process cannot write, and
// a registry of the app's own in the sandbox cache (cache_folder.h), which the page process can.
#pragma once

#include <string>

namespace tidewisp {

// Before the first web process starts. Where GStreamer's plugin folder cannot be found or the
// links cannot be made, nothing is set and GStreamer loads every plugin as it would anyway.
void limitPageMediaPlugins(const std::string& data_folder, const std::string& sandbox_cache);

} // namespace tidewisp
