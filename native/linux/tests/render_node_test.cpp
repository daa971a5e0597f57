// The render-node probe: only a node named renderD* that opens counts.
#include "render_node.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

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
