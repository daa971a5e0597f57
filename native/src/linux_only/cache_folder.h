// Where the app keeps its caches on Linux, and what the page process may write among them.
// WebKit's sandbox binds the whole XDG cache folder of the app's process read-write into the
// page process (and in it fontconfig/ and gstreamer-1.0/), so the app points that folder at a
// folder of its own before anything reads it: the sandbox cache, which only the web processes
// use. Everything else the app's unsandboxed processes open (WebKit's network data and caches,
// its HSTS store) stays beside it, where no page process reaches. Earlier versions let the page
// process write all of it, so their files are removed once, never followed. POSIX only.
#pragma once

#include "base/expected.h"

#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

inline constexpr std::string_view kCacheFolderVariable = "XDG_CACHE_HOME";
// Inside the app's data folder: WebKit's media keys, which the page process can write.
inline constexpr std::string_view kMediaKeysFolder = "mediakeys";
// Inside the app's cache folder: the XDG cache folder of the app's processes, and so the only
// cache folder WebKit's sandbox offers the page process.
inline constexpr std::string_view kSandboxCacheFolder = "sandbox";
// In the app's data folder: which layout the cache folder has; a missing or other one means
// an earlier version's, whose files the page process could have written.
inline constexpr std::string_view kCacheLayoutFile = "cache-layout";
inline constexpr std::string_view kCacheLayout = "2\n";

// The user's XDG cache folder as GLib finds it: XDG_CACHE_HOME when set and not empty, else
// ".cache" in the home folder.
std::string userCacheFolder(std::optional<std::string_view> xdg_cache_home, std::string_view home);

// Removes the entry `name` of the folder open as `parent`: a folder with everything in it. A
// link is removed itself, never followed. False (errno set) when anything stays.
bool removeEntry(int parent, const std::string& name);

// Once per layout: when the data folder (open as `data_folder`) does not record the current
// layout, empties the cache folder (open as `cache_folder`) without following any link in it,
// then records the layout. The error is a one-line diagnostic.
Expected<void, std::string> clearEarlierCache(int data_folder, int cache_folder);

} // namespace tidewisp
