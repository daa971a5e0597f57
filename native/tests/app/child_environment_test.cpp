// The environment a program started for the user gets: the app's own changes undone, the
// dropped variables kept out.
#include "app/child_environment.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

TEST(ChildEnvironment, TheUsersEnvironmentComesBackWithoutTheDroppedOnes) {
    const std::vector<std::string> original = {"HOME=/home/u",
                                               "GEMINI_API_KEY=AIza-secret",
                                               "GST_REGISTRY=/mine.bin",
                                               "GDK_GL=gles",
                                               "PATH=/usr/bin",
                                               "EMPTY=",
                                               "WEBKIT_INSPECTOR_SERVER=127.0.0.1:9"};
    const std::vector<std::string> current = {
        "HOME=/home/u",
        "GST_REGISTRY=/app/registry.bin",      // changed by the app
        "GST_PLUGIN_SYSTEM_PATH=/app/plugins", // added by the app
        "WEBKIT_DISABLE_DMABUF_RENDERER=1",    // added by the app
        "PATH=/usr/bin",
        "EMPTY=",
        "=broken",
        "GEMINI_API_KEY=AIza-secret"}; // GDK_GL unset by the app
    const std::vector<std::string> dropped = {"GEMINI_API_KEY", "WEBKIT_INSPECTOR_SERVER"};
    const std::vector<EnvironmentChange> expected = {
        {"GDK_GL", "gles"},
        {"GEMINI_API_KEY", std::nullopt},
        {"GST_PLUGIN_SYSTEM_PATH", std::nullopt},
        {"GST_REGISTRY", "/mine.bin"},
        {"WEBKIT_DISABLE_DMABUF_RENDERER", std::nullopt},
        {"WEBKIT_INSPECTOR_SERVER", std::nullopt},
    };
    EXPECT_EQ(environmentForPrograms(original, current, dropped), expected);
    EXPECT_TRUE(environmentForPrograms(original, original, {}).empty());
}

// Windows names ignore case: a key spelled in lower case is dropped like the upper-case one,
// and a name the system spells differently now is no change.
TEST(ChildEnvironment, WindowsNamesIgnoreCase) {
    const std::vector<std::string> original = {"gemini_api_key=secret", "Path=C:\\Windows"};
    const std::vector<std::string> current = {"PATH=C:\\Windows"};
    const std::vector<std::string> dropped = {"GEMINI_API_KEY"};
    EXPECT_EQ(environmentForPrograms(original, current, dropped, NameCase::Ignored),
              (std::vector<EnvironmentChange>{{"gemini_api_key", std::nullopt}}));
    EXPECT_EQ(environmentForPrograms(original, current, dropped).size(), 3u);
}

} // namespace
} // namespace tidewisp
