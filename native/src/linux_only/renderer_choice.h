// Which WebKitGTK renderer the Linux shell asks for on this machine. Where a GPU render node
// can be opened, WebKit's DMA-BUF renderer hands frames to the compositor on the GPU and is the
// cheap one; without one it paints through software GL and costs several times the CPU of the
// shared-memory path, so there the app turns it off. A user's own
// WEBKIT_DISABLE_DMABUF_RENDERER, whatever its value, always wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

inline constexpr std::string_view kDisableDmabufVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

enum class Renderer { DmaBuf, SharedMemory };

struct RendererChoice {
    Renderer renderer = Renderer::DmaBuf;
    bool set_by_user = false;
    // The value to give kDisableDmabufVariable before WebKit starts, when the app sets it.
    std::optional<std::string> disable_dmabuf_value;
};

// `user_setting`: WEBKIT_DISABLE_DMABUF_RENDERER as the user's environment has it.
RendererChoice chooseRenderer(std::optional<std::string_view> user_setting,
                              bool render_node_usable);

// "dmabuf" or "shm", for the benchmark's start-up trace.
std::string_view rendererName(Renderer renderer);

} // namespace tidewisp
