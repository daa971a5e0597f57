// The page process's folder of GStreamer plugin links and its registry.
#include "media_plugins.h"

#include "linux_only/media_plugin_choice.h"
#include "linux_only/profile_folder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidewisp {
namespace {

// In the app's data folder, where no page process can write: the links are only read.
constexpr std::string_view kPluginLinkFolder = "gstreamer-plugins";

int findGStreamerLibrary(dl_phdr_info* info, size_t, void* data) {
    const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
    if (path.find("/libgstreamer-1.0.so") == std::string_view::npos) {
        return 0;
    }
    *static_cast<std::string*>(data) = std::string(path);
    return 1;
}

// GStreamer's own plugin folder: "gstreamer-1.0" beside the libgstreamer WebKit brought in, as
// every distribution lays it out.
std::optional<std::string> systemPluginFolder() {
    std::string library;
    dl_iterate_phdr(findGStreamerLibrary, &library);
    const std::size_t slash = library.rfind('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    char resolved[PATH_MAX];
    const std::string folder = library.substr(0, slash) + "/gstreamer-1.0";
    // Resolved, since the sandbox may not offer the same links to /usr.
    if (realpath(folder.c_str(), resolved) == nullptr) {
        return std::nullopt;
    }
    struct stat info {};
    if (stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return std::string(resolved);
}

std::optional<std::string> linkTarget(int folder, const std::string& name) {
    char target[PATH_MAX];
    const ssize_t length = readlinkat(folder, name.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof target) {
        return std::nullopt;
    }
    return std::string(target, static_cast<std::size_t>(length));
}

// Makes the folder open as `folder` hold exactly a link to each of `files` in `source`; another
// copy of the app may be doing the same at the same moment. Works on the handle alone and
// follows no link; false when an entry that is not the app's cannot be removed (GStreamer
// would search a folder inside it too).
bool linkPlugins(int folder, const std::string& source, const std::vector<std::string>& files) {
    const int listing_fd = dup(folder);
    DIR* listing = listing_fd >= 0 ? fdopendir(listing_fd) : nullptr;
    if (listing == nullptr) {
        if (listing_fd >= 0) {
            close(listing_fd);
        }
        return false;
    }
    bool clean = true;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." ||
            std::find(files.begin(), files.end(), name) != files.end()) {
            continue;
        }
        if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            clean = false;
        }
    }
    closedir(listing);
    for (const std::string& file : files) {
        const std::string target = source + "/" + file;
        if (linkTarget(folder, file) == target) {
            continue;
        }
        // Whatever else has the name (a file, an old link) goes; a folder stays and fails below.
        unlinkat(folder, file.c_str(), 0);
        if (symlinkat(target.c_str(), folder, file.c_str()) != 0 &&
            linkTarget(folder, file) != target) {
            return false;
        }
    }
    return clean;
}

} // namespace

void limitPageMediaPlugins(const std::string& data_folder, const std::string& sandbox_cache) {
    const std::optional<std::string> source = systemPluginFolder();
    if (!source) {
        return;
    }
    const std::vector<std::string> files = pageMediaPluginFiles([&](std::string_view file) {
        return access((*source + "/" + std::string(file)).c_str(), R_OK) == 0;
    });
    // The app's data folder was checked just before; a link in its place now is not followed.
    const FolderHandle data(
        open(data_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!data) {
        return;
    }
    const FolderHandle plugins = openOwnFolder(data.fd(), std::string(kPluginLinkFolder));
    if (!plugins || !linkPlugins(plugins.fd(), *source, files)) {
        return;
    }
    // WebKit offers the folders of this variable to its sandbox, read-only (WebKitGTK 2.50's
    // bubblewrap launcher; a release that stopped would leave the page without plugins, which
    // the desktop test "GStreamer plugins of the page process" would show).
    g_setenv(std::string(kPluginFolderVariable).c_str(),
             (data_folder + "/" + std::string(kPluginLinkFolder)).c_str(), TRUE);
    // GStreamer in the web process writes its registry here, in the sandbox cache that WebKit
    // offers it read-write; neither this process nor the network process opens it.
    g_setenv(std::string(kPluginRegistryVariable).c_str(),
             (sandbox_cache + "/gstreamer/registry.bin").c_str(), TRUE);
}

} // namespace tidewisp
