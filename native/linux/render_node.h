// Whether this machine has a GPU render node the app could use (the renderer choice's input).
#pragma once

#include <string>

namespace tidewisp {

// True when one of the DRM render nodes in `dri_directory` opens for reading and writing.
bool renderNodeUsable(const std::string& dri_directory = "/dev/dri");

} // namespace tidewisp
