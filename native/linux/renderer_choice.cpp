// The renderer decision and the render-node probe it rests on.
#include "renderer_choice.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tidewisp {

// Settles the renderer from the user's setting if there is one, otherwise from whether a render
// node opens. The result also carries an optional value for the variable that turns DMA-BUF off,
// which the shell sets before WebKit starts. That value is filled only without a setting and
// without a usable node, so a user's own choice is never overwritten.
RendererChoice chooseRenderer(std::optional<std::string_view> user_setting,
                              bool render_node_usable) {
    if (user_setting) {
        // WebKit reads any value but "0" as "off".
        const bool off = *user_setting != "0";
        // "0" gives DmaBuf even where no node opens; "1" or "false" gives SharedMemory.
        return {off ? Renderer::SharedMemory : Renderer::DmaBuf, true, std::nullopt};
    }
    if (render_node_usable) {
        return {Renderer::DmaBuf, false, std::nullopt};
    }
    return {Renderer::SharedMemory, false, std::string("1")};
}

bool renderNodeUsable(const std::string& dri_directory) {
    DIR* directory = opendir(dri_directory.c_str());
    if (directory == nullptr) {
        return false;
    }
    bool usable = false;
    while (const dirent* entry = readdir(directory)) {
        if (std::string_view(entry->d_name).rfind("renderD", 0) != 0) {
            continue;
        }
        const std::string path = dri_directory + "/" + entry->d_name;
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            // Only whether the node opens matters, so the descriptor is not kept.
            close(fd);
            usable = true;
            break;
        }
    }
    closedir(directory);
    return usable;
}

std::string_view rendererName(Renderer renderer) {
    return renderer == Renderer::DmaBuf ? "dmabuf" : "shm";
}

} // namespace tidewisp
