// The web view's profile folders must exist and take files before the web engine starts:
// WebKit aborts the whole process when its web process cannot set up inside them.
#pragma once

#include "expected.h"

#include <filesystem>
#include <string>

namespace tidewisp {

enum class MissingFolder { Create, Fail };

// Creates `folder` (and its parents) if needed and allowed, and proves it writable by creating
// and removing a file in it. The error is a one-line diagnostic naming the folder.
Expected<std::filesystem::path, std::string>
ensureWritableFolder(const std::filesystem::path& folder,
                     MissingFolder missing = MissingFolder::Create);

} // namespace tidewisp
