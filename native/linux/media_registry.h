// GStreamer's plugin registry, which WebKit's web process needs once the page has music: whether
// the user has one yet, and building it ahead, off the main thread.
#pragma once

namespace tidewisp {

// A registry file in the user's cache folder, as GStreamer names it.
bool mediaRegistryPresent();

// Starts GStreamer on a thread of its own, which scans the plugins and writes the registry;
// returns at once. The web process then finds the registry ready, or scans alone if it
// comes first.
void startBuildingMediaRegistry();

} // namespace tidewisp
