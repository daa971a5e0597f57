// The page process's folder of GStreamer plugin links and its registry.
#include "media_plugins.h"

#include "media_plugin_choice.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidewisp {
namespace {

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

std::optional<std::string> linkTarget(const std::string& link) {
    char target[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof target) {
        return std::nullopt;
    }
    return std::string(target, static_cast<std::size_t>(length));
}

bool makeFolder(const std::string& folder) {
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Makes `folder` hold exactly a link to each of `files` in `source`; another copy of the app
// may be doing the same at the same moment.
bool linkPlugins(const std::string& folder, const std::string& source,
                 const std::vector<std::string>& files) {
    if (DIR* directory = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." &&
                std::find(files.begin(), files.end(), name) == files.end()) {
                unlink((folder + "/" + name).c_str());
            }
        }
        closedir(directory);
    }
    for (const std::string& file : files) {
        const std::string link = folder + "/" + file;
        const std::string target = source + "/" + file;
        if (linkTarget(link) == target) {
            continue;
        }
        unlink(link.c_str());
        if (symlink(target.c_str(), link.c_str()) != 0 && linkTarget(link) != target) {
            return false;
        }
    }
    return true;
}

} // namespace

void limitPageMediaPlugins(WebKitWebContext* context, const std::string& cache_folder) {
    const std::optional<std::string> source = systemPluginFolder();
    if (!source) {
        return;
    }
    const std::vector<std::string> files = pageMediaPluginFiles([&](std::string_view file) {
        return access((*source + "/" + std::string(file)).c_str(), R_OK) == 0;
    });
    const std::string folder = cache_folder + "/gstreamer";
    const std::string plugins = folder + "/plugins";
    if (!makeFolder(folder) || !makeFolder(plugins) || !linkPlugins(plugins, *source, files)) {
        return;
    }
    g_setenv(std::string(kPluginFolderVariable).c_str(), plugins.c_str(), TRUE);
    g_setenv(std::string(kPluginRegistryVariable).c_str(), (folder + "/registry.bin").c_str(),
             TRUE);
    // GStreamer in the web process writes its registry here.
    webkit_web_context_add_path_to_sandbox(context, folder.c_str(), FALSE);
}

} // namespace tidewisp
