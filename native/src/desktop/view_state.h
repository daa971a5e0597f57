// What the window remembers between runs: whether the music is muted and the page zoom. Kept
// as a few lines of text in the app's own profile folder; a damaged, missing or unreadable file
// gives the defaults, never an error at start.
#pragma once

#include "base/expected.h"
#include "desktop/zoom_levels.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tidewisp {

struct ViewState {
    bool muted = false;
    double zoom = kDefaultZoom;
    friend bool operator==(const ViewState&, const ViewState&) = default;
};

// The file's name inside the profile folder (the data folder on Linux, the local
// application-data folder on Windows, each joined with the bundle id).
inline constexpr std::string_view kViewStateFileName = "view-state";

// "muted=yes|no" and "zoom=<level>" lines; unknown lines are skipped, a value that does not
// read keeps its default, and the zoom moves to the nearest of the app's zoom steps.
ViewState parseViewState(std::string_view text);
std::string formatViewState(const ViewState& state);

// Reads `file`; anything but a small regular file (a link, a folder, garbage) gives defaults.
ViewState loadViewState(const std::filesystem::path& file);

// Writes a temporary file beside `file` and renames it over `file`, so that a crash leaves the
// old state or the new one, and a link at either name is replaced, never followed.
Expected<void, std::string> saveViewState(const std::filesystem::path& file,
                                          const ViewState& state);

} // namespace tidewisp
