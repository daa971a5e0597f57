// The descriptor's effective values, its start URL rule and the window label rule.
#include "app/app_descriptor.h"
#include "app/default_window_icon.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

// Moves the descriptor out, so each test owns its own. The descriptor keeps the address of the
// bundle it was built from, so the caller's bundle must outlive it; the tests declare the bundle
// first for that reason.
AppDescriptor built(const AssetBundle& assets) {
    auto descriptor = buildAppDescriptor(assets);
    EXPECT_TRUE(descriptor.has_value());
    return std::move(*descriptor);
}

TEST(AppDescriptor, MainWindowHasTheAppsLookAndBehaviour) {
    const AssetBundle assets;
    const AppDescriptor descriptor = built(assets);
    // Stops the test on any other count, since the next line indexes the first element and an
    // empty vector has none.
    ASSERT_EQ(descriptor.settings.window_specs.size(), 1u);
    const WindowSpec& window = descriptor.settings.window_specs[0];
    EXPECT_EQ(window.window_id, "main");
    EXPECT_EQ(window.caption, "Tidewisp");
    EXPECT_EQ(window.inner_width, 800);
    EXPECT_EQ(window.inner_height, 600);
    // std::get throws if the start page holds a URL instead of an app path, so this checks the
    // kind of page as well as its text.
    EXPECT_EQ(std::get<AppPath>(window.start_page).path, "index.html");
    EXPECT_FALSE(window.pos_x || window.pos_y);
    EXPECT_EQ(window.min_inner_width, 420);
    EXPECT_EQ(window.min_inner_height, 500);
    EXPECT_FALSE(window.max_inner_width || window.max_inner_height);
    EXPECT_FALSE(window.center_on_screen);
    // Joined conditions fail as soon as one operand is wrong, but the message doesn't tell which
    // one it was.
    EXPECT_TRUE(window.can_resize && window.can_maximize && window.can_minimize &&
                window.can_close);
    EXPECT_FALSE(window.start_fullscreen || window.start_maximized);
    EXPECT_TRUE(window.start_visible && window.take_focus && window.framed);
    EXPECT_FALSE(window.see_through || window.stay_on_top || window.block_screen_capture ||
                 window.hide_from_taskbar);
    EXPECT_FALSE(window.color_mode || window.agent_override || window.extra_browser_switches);
    EXPECT_TRUE(window.accept_file_drops);
}

TEST(AppDescriptor, PagesComeFromTheBundleWithNothingOpenedToThem) {
    const AssetBundle assets;
    const AppDescriptor descriptor = built(assets);
    const AppSettings& settings = descriptor.settings;
    EXPECT_EQ(std::get<LocalFolder>(settings.front_end.front_end_dir).path, "../out");
    EXPECT_FALSE(settings.front_end.inject_script_api);
    EXPECT_FALSE(settings.security.page_policy || settings.security.dev_page_policy);
    EXPECT_FALSE(settings.security.freeze_object_prototype);
    EXPECT_FALSE(settings.security.plain_http_origin);
    EXPECT_TRUE(settings.security.remote_bridge_origins.empty());
    const BridgeAccess& access = settings.bridge_access;
    // The switches are listed by hand, so one added to BridgeAccess later goes unchecked until it
    // is named here too.
    for (bool open :
         {access.file_system, access.window_management, access.shell_and_links, access.dialogs,
          access.http_client, access.notifications, access.global_shortcuts, access.os_information,
          access.paths, access.local_file_assets, access.process_control, access.clipboard,
          access.app_show_hide}) {
        EXPECT_FALSE(open);
    }
    EXPECT_EQ(descriptor.bridge_pattern, BridgePattern::Direct);
    // Compares addresses, not contents: a descriptor holding an equal copy of the bundle would
    // fail.
    EXPECT_EQ(descriptor.assets.get(), &assets) << "the bundle is shared, not copied";
}

TEST(AppDescriptor, ParsedLiteralsAndPackageInformation) {
    const AssetBundle assets;
    const AppDescriptor descriptor = built(assets);
    EXPECT_EQ(descriptor.product.app_name, "brookfold-chat-app");
    EXPECT_EQ(descriptor.product.app_version, (SemanticVersion{0, 1, 0, "", ""}));
    // The same version as the parsed one above, here as text. A version bump has to change both
    // expectations.
    EXPECT_EQ(descriptor.settings.product_version, "0.1.0");

    const Url& dev = std::get<Url>(descriptor.settings.front_end.dev_server_url);
    EXPECT_EQ(dev.scheme, "http");
    EXPECT_EQ(dev.host, "localhost");
    EXPECT_EQ(dev.port, 3000);

    const PackagingSettings& packaging = descriptor.settings.packaging;
    EXPECT_EQ(packaging.bundle_id, "com.brookfold.tidewisp");
    // Vector equality goes element by element, so a changed order of the icon files fails just
    // like a missing one.
    EXPECT_EQ(packaging.icon_files,
              (std::vector<std::string>{"icons/Wispkin-32.png", "icons/Wispkin-128.png",
                                        "icons/Wispkin-128@2x.png", "icons/icon.icns",
                                        "icons/Wispkin-icon.ico"}));
    EXPECT_EQ(packaging.runtime_install.mode, RuntimeInstallMode::DownloadBootstrapper);
    EXPECT_FALSE(descriptor.settings.updates.updates_on);
}

TEST(AppDescriptor, OwnsACopyOfTheDefaultIcon) {
    const AssetBundle assets;
    const AppDescriptor descriptor = built(assets);
    const RgbaImage& icon = descriptor.default_window_icon;
    EXPECT_EQ(icon.pixel_width, 16u);
    EXPECT_EQ(icon.pixel_height, 16u);
    // 16 x 16 pixels x 4 bytes = 1024. This has to hold before the comparison below, because
    // std::equal gets no end for the second range and reads as many bytes from it as the first one
    // has.
    ASSERT_EQ(icon.pixels.size(), 1024u);
    EXPECT_TRUE(std::equal(icon.pixels.begin(), icon.pixels.end(), kDefaultWindowIconRgba));
    // Equal bytes at a different address show that the pixels were copied and don't point into the
    // built-in array.
    EXPECT_NE(icon.pixels.data(), kDefaultWindowIconRgba);
}

// The rows cover how a page joins the base: index.html becomes the bare root, a leading slash
// isn't doubled, a query survives, and a full URL ignores the base and gains a "/" path.
TEST(AppDescriptor, StartUrl) {
    WindowSpec window;
    const struct {
        PageReference start_page;
        const char* expected;
    } cases[] = {
        {AppPath{"index.html"}, "tidewisp://localhost/"},
        {AppPath{"about"}, "tidewisp://localhost/about"},
        {AppPath{"/about?x=1"}, "tidewisp://localhost/about?x=1"},
        {*parseUrl("http://localhost:3000"), "http://localhost:3000/"},
    };
    for (const auto& c : cases) {
        window.start_page = c.start_page;
        EXPECT_EQ(startUrlFor(window, "tidewisp://localhost"), c.expected);
    }
    // The same page with another base: the origin comes from the second argument and isn't fixed
    // in the function.
    window.start_page = AppPath{"index.html"};
    EXPECT_EQ(startUrlFor(window, "https://tidewisp.localhost"), "https://tidewisp.localhost/");
}

TEST(WindowLabel, LettersDigitsAndFourMarks) {
    // A label may consist of marks alone or start with a digit; there is no rule for the first
    // character.
    for (const char* good : {"main", "Main2", "a-b", "a/b", "a:b", "a_b", "-/:_", "0"}) {
        EXPECT_TRUE(isValidWindowLabel(good)) << good;
    }
    // Near misses: the empty label, a backslash beside the allowed slash, and a letter outside
    // ASCII, which arrives as two UTF-8 bytes.
    for (const char* bad :
         {"", "main window", "main.", "ma\xC3\xAFn", "a\nb", "a\\b", "a#b", "a@b"}) {
        EXPECT_FALSE(isValidWindowLabel(bad)) << bad;
    }
}

} // namespace
} // namespace tidewisp
