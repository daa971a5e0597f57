// The compiled-in descriptor: every value of the application's configuration in one place.
#include "app/app_descriptor.h"

#include "app/default_window_icon.h"

namespace tidewisp {
namespace {

// Assembles the descriptor from literals, the compiled-in icon and the asset bundle the caller
// passes. Both text literals are parsed before the descriptor is begun, so a bad one yields a
// diagnostic naming the literal and no half-filled descriptor. Two helpers supply the window and
// packaging values. The last two functions stand apart from the building: one checks a window
// label, the other turns a window's start page into a URL.
constexpr std::string_view kVersionText = "0.1.0";
constexpr std::string_view kDevServerUrlText = "http://localhost:3000";

WindowSpec mainWindowSpec() {
    WindowSpec window;
    window.window_id = "main";
    // `startUrlFor` maps exactly this path to the bare origin.
    window.start_page = AppPath{"index.html"};
    window.caption = "Tidewisp";
    window.inner_width = 800;
    window.inner_height = 600;
    // The page stacks its two panes below 768 pixels; under this it would clip the chat form.
    window.min_inner_width = 420;
    window.min_inner_height = 500;
    return window;
}

PackagingSettings packagingSettings() {
    PackagingSettings packaging;
    packaging.bundle_id = std::string(kBundleId);
    packaging.icon_files = {"icons/Wispkin-32.png", "icons/Wispkin-128.png",
                            "icons/Wispkin-128@2x.png", "icons/icon.icns",
                            "icons/Wispkin-icon.ico"};
    // Positional: mode, silent, fixed path. The path stays empty because only FixedRuntime uses
    // it.
    packaging.runtime_install = {RuntimeInstallMode::DownloadBootstrapper, true, {}};
    packaging.mac_min_system = "10.13";
    packaging.linux_release = "1";
    return packaging;
}

} // namespace

Expected<AppDescriptor, DescriptorError>
buildAppDescriptor(std::shared_ptr<const AssetBundle> assets) {
    auto version = parseSemanticVersion(kVersionText);
    if (!version) {
        return Unexpected{
            DescriptorError{"version \"" + std::string(kVersionText) + "\": " + version.error()}};
    }
    auto dev_server = parseUrl(kDevServerUrlText);
    if (!dev_server) {
        return Unexpected{DescriptorError{"development server URL \"" +
                                          std::string(kDevServerUrlText) +
                                          "\": " + dev_server.error()}};
    }

    AppDescriptor descriptor;
    AppSettings& settings = descriptor.settings;
    settings.product_label = "brookfold-chat-app";
    // Kept as text here and as the parsed value in `product`; both come from `kVersionText`, so
    // they agree.
    settings.product_version = std::string(kVersionText);
    settings.window_specs.push_back(mainWindowSpec());
    settings.front_end.front_end_dir = LocalFolder{"../out"};
    settings.front_end.dev_server_url = std::move(*dev_server);
    settings.packaging = packagingSettings();

    descriptor.product = {"brookfold-chat-app", std::move(*version), "you", "A Tidewisp App"};
    descriptor.default_window_icon = {
        std::vector<std::uint8_t>(kDefaultWindowIconRgba,
                                  kDefaultWindowIconRgba + kDefaultWindowIconBytes),
        kDefaultWindowIconSize, kDefaultWindowIconSize};
    descriptor.assets = std::move(assets);
    descriptor.bridge_pattern = BridgePattern::Direct;
    return descriptor;
}

// The shared_ptr has no control block: its use count is 0 while get() still gives the bundle, and
// nothing is ever deleted through it.
Expected<AppDescriptor, DescriptorError> buildAppDescriptor(const AssetBundle& static_assets) {
    // Aliasing constructor: shares without owning, the bundle lives as long as the program.
    return buildAppDescriptor(
        std::shared_ptr<const AssetBundle>(std::shared_ptr<void>{}, &static_assets));
}

bool isValidWindowLabel(std::string_view label) {
    if (label.empty()) {
        return false;
    }
    for (char c : label) {
        // Explicit ranges keep the test independent of the locale, and the bytes of a non-ASCII
        // UTF-8 character all fail it. "main" passes; "main window" fails at the space.
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '/' || c == ':' || c == '_';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

std::string startUrlFor(const WindowSpec& window, std::string_view origin) {
    if (const auto* url = std::get_if<Url>(&window.start_page)) {
        return toString(*url);
    }
    const std::string& path = std::get<AppPath>(window.start_page).path;
    if (path == "index.html") {
        return std::string(origin) + "/";
    }
    return std::string(origin) + (path.starts_with("/") ? "" : "/") + path;
}

} // namespace tidewisp
