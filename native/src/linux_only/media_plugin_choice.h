// The GStreamer plugins the page process needs on Linux. The page plays one MP3 through a
// MediaSource, which takes a dozen plugins; left alone, GStreamer loads every installed plugin to
// build its registry when the page's first media element appears, on the page process's main
// thread: 0.5 to 0.9 s for the 246 plugins of a desktop with the usual packages, on every start
// that finds no registry. So the Linux shell gives GStreamer a folder of links to these plugins
// and a registry of the app's own. A user who sets GStreamer's system plugin path or registry
// keeps them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewisp {

// Any of these set by the user: GStreamer is left as the user configured it.
inline constexpr std::string_view kMediaPluginUserVariables[] = {
    "GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH", "GST_REGISTRY_1_0", "GST_REGISTRY"};
// What the shell sets; GStreamer reads the versioned names before the others.
inline constexpr std::string_view kPluginFolderVariable = "GST_PLUGIN_SYSTEM_PATH_1_0";
inline constexpr std::string_view kPluginRegistryVariable = "GST_REGISTRY_1_0";

// The plugin files ("libgst<name>.so") to offer the page process, given which files GStreamer's
// plugin folder holds: the page's own whenever installed, and one MP3 and one AAC decoder.
std::vector<std::string>
pageMediaPluginFiles(const std::function<bool(std::string_view file)>& installed);

} // namespace tidewisp
