// The renderer decision: the user's own setting wins whatever it says; otherwise DMA-BUF where a
// render node opens and shared memory where none does. And the probe that looks for the node.
#include "renderer_choice.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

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

class RenderNodeProbe : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tidewisp-dri-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << ""; }
    std::string dir_;
};

TEST_F(RenderNodeProbe, FindsOnlyRenderNodesThatOpen) {
    EXPECT_FALSE(tidewisp::renderNodeUsable(dir_ + "/missing"));
    EXPECT_FALSE(tidewisp::renderNodeUsable(dir_)) << "empty folder";
    // A primary node alone does not count: rendering needs a render node.
    touch("card0");
    EXPECT_FALSE(tidewisp::renderNodeUsable(dir_));
    // A render node that is a dangling link cannot be opened.
    std::filesystem::create_symlink(dir_ + "/gone", dir_ + "/renderD128");
    EXPECT_FALSE(tidewisp::renderNodeUsable(dir_));
    touch("renderD129");
    EXPECT_TRUE(tidewisp::renderNodeUsable(dir_));
}

} // namespace
