// Looks for a DRM render node that opens.
#include "render_node.h"

#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tidewisp {

// Tries the folder's render nodes in turn until one opens for reading and writing; a folder that
// cannot be opened counts as having none.
bool renderNodeUsable(const std::string& dri_directory) {
    DIR* directory = opendir(dri_directory.c_str());
    if (directory == nullptr) {
        return false;
    }
    bool usable = false;
    while (const dirent* entry = readdir(directory)) {
        // A prefix test: "renderD128" goes on to the open, "card0" is skipped.
        if (std::string_view(entry->d_name).rfind("renderD", 0) != 0) {
            continue;
        }
        const std::string path = dri_directory + "/" + entry->d_name;
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            usable = true;
            break;
        }
    }
    closedir(directory);
    return usable;
}

} // namespace tidewisp
