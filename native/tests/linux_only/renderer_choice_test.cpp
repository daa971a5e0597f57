// The renderer decision: the user's own setting wins whatever it says; otherwise DMA-BUF where a
// render node opens and shared memory where none does.
#include "linux_only/renderer_choice.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using tidewisp::chooseRenderer;
using tidewisp::Renderer;

TEST(RendererChoice, UserSettingWinsOverTheMachine) {
    struct Case {
        std::optional<std::string_view> user;
        bool render_node;
        Renderer expected;
        bool set_by_user;
        std::optional<std::string> value_set;
    };
    const Case cases[] = {
        {std::nullopt, true, Renderer::DmaBuf, false, std::nullopt},
        {std::nullopt, false, Renderer::SharedMemory, false, "1"},
        // The user asks for DMA-BUF on a machine without a render node: granted, nothing set.
        {"0", false, Renderer::DmaBuf, true, std::nullopt},
        {"1", true, Renderer::SharedMemory, true, std::nullopt},
        // WebKit takes every value but "0", the empty one too, as "off".
        {"", true, Renderer::SharedMemory, true, std::nullopt},
        {"yes", true, Renderer::SharedMemory, true, std::nullopt},
        {"1", false, Renderer::SharedMemory, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto choice = chooseRenderer(c.user, c.render_node);
        const std::string label = std::string("user ") +
                                  (c.user ? "\"" + std::string(*c.user) + "\"" : "unset") +
                                  ", render node " + (c.render_node ? "yes" : "no");
        EXPECT_EQ(choice.renderer, c.expected) << label;
        EXPECT_EQ(choice.set_by_user, c.set_by_user) << label;
        EXPECT_EQ(choice.disable_dmabuf_value, c.value_set) << label;
    }
}

} // namespace
