// The renderer decision.
#include "linux_only/renderer_choice.h"

namespace tidewisp {

RendererChoice chooseRenderer(std::optional<std::string_view> user_setting,
                              bool render_node_usable) {
    // A variable that is set but empty still counts as the user's: "" differs from "0", so it
    // gives SharedMemory, with no value for the app to set.
    if (user_setting) {
        // WebKit reads any value but "0" as "off".
        const bool off = *user_setting != "0";
        return {off ? Renderer::SharedMemory : Renderer::DmaBuf, true, std::nullopt};
    }
    if (render_node_usable) {
        return {Renderer::DmaBuf, false, std::nullopt};
    }
    // The only outcome that carries a value for the variable.
    return {Renderer::SharedMemory, false, std::string("1")};
}

std::string_view rendererName(Renderer renderer) {
    return renderer == Renderer::DmaBuf ? "dmabuf" : "shm";
}

} // namespace tidewisp
