// The application's whole configuration, compiled in: the window, the front-end location,
// the security and page-bridge switches, the product information and the default window icon.
// Built once by buildAppDescriptor and only read afterwards; shared by every platform's shell.
#pragma once

#include "base/expected.h"
#include "base/rgba_image.h"
#include "base/semantic_version.h"
#include "base/url.h"
#include "bundle/asset_bundle.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tidewisp {

// A page reference: a path on the application origin, or an absolute URL.
struct AppPath {
    std::string path;
    friend bool operator==(const AppPath&, const AppPath&) = default;
};
using PageReference = std::variant<AppPath, Url>;

// Where pages come from: a local folder packed at build time, or a server.
struct LocalFolder {
    std::string path;
    friend bool operator==(const LocalFolder&, const LocalFolder&) = default;
};
using PageLocation = std::variant<LocalFolder, Url>;

enum class ColorMode { Light, Dark };
enum class MacTitleBarStyle { Visible, Transparent, Overlay };

struct WindowSpec {
    std::string window_id;
    PageReference start_page;
    std::string caption;
    double inner_width = 0;
    double inner_height = 0;
    std::optional<double> pos_x, pos_y;
    std::optional<double> min_inner_width, min_inner_height;
    std::optional<double> max_inner_width, max_inner_height;
    bool center_on_screen = false;
    bool can_resize = true;
    bool can_maximize = true;
    bool can_minimize = true;
    bool can_close = true;
    bool start_fullscreen = false;
    bool start_maximized = false;
    bool start_visible = true;
    bool take_focus = true;
    bool framed = true;
    bool see_through = false;
    bool stay_on_top = false;
    bool block_screen_capture = false;
    bool hide_from_taskbar = false;
    std::optional<ColorMode> color_mode;
    bool accept_file_drops = true;
    std::optional<std::string> agent_override;
    std::optional<std::string> extra_browser_switches;
    bool mac_first_click = false;
    MacTitleBarStyle mac_title_bar = MacTitleBarStyle::Visible;
    bool mac_hide_title = false;
    std::optional<std::string> mac_tab_group;
};

struct FrontEndSettings {
    PageLocation front_end_dir;
    PageLocation dev_server_url; // development builds only; the release program never uses it
    bool inject_script_api = false;
    std::optional<std::string> dev_command, build_command, bundle_command;
    std::optional<std::vector<std::string>> build_features;
    std::optional<std::string> build_runner;
};

struct SecuritySettings {
    std::optional<std::string> page_policy;
    std::optional<std::string> dev_page_policy;
    bool keep_policies_verbatim = false;
    std::vector<std::string> remote_bridge_origins;
    bool freeze_object_prototype = false;
    bool plain_http_origin = false;
};

// Each switch opens one native operation area to page scripts; all closed here.
struct BridgeAccess {
    bool file_system = false;
    bool window_management = false;
    bool shell_and_links = false;
    bool dialogs = false;
    bool http_client = false;
    bool notifications = false;
    bool global_shortcuts = false;
    bool os_information = false;
    bool paths = false;
    bool local_file_assets = false;
    bool process_control = false;
    bool clipboard = false;
    bool app_show_hide = false;
    std::vector<std::string> file_system_scope, shell_program_scope, http_scope, asset_scope;
};

enum class RuntimeInstallMode {
    Skip,
    DownloadBootstrapper,
    EmbedBootstrapper,
    OfflineInstaller,
    FixedRuntime
};

struct RuntimeInstall {
    RuntimeInstallMode mode = RuntimeInstallMode::DownloadBootstrapper;
    bool silent = true;
    std::string fixed_runtime_path; // FixedRuntime only
};

struct DiskImageLayout {
    unsigned window_width = 660, window_height = 400;
    int app_x = 180, app_y = 170;
    int applications_link_x = 480, applications_link_y = 170;
};

struct PackagingSettings {
    std::string bundle_id;
    std::vector<std::string> icon_files;
    RuntimeInstall runtime_install;
    std::optional<std::string> mac_min_system;
    DiskImageLayout disk_image_layout;
    std::string linux_release;
};

enum class InstallerMode { BasicInterface, Quiet, Passive };

// Carried without effect: the program has no self-updater.
struct UpdateSettings {
    bool updates_on = false;
    bool ask_user = true;
    std::optional<std::vector<std::string>> update_sources;
    std::string update_verify_text;
    InstallerMode installer_mode = InstallerMode::Passive;
    std::vector<std::string> installer_switches;
};

struct AppSettings {
    std::optional<std::string> product_label;
    std::optional<std::string> product_version;
    std::vector<WindowSpec> window_specs;
    FrontEndSettings front_end;
    SecuritySettings security;
    BridgeAccess bridge_access;
    PackagingSettings packaging;
    UpdateSettings updates;
    bool has_tray_icon = false;
    bool has_command_line_schema = false;
    bool mac_private_api = false;
    std::map<std::string, std::string> plugin_settings;
};

struct ProductInfo {
    std::string app_name;
    SemanticVersion app_version;
    std::string app_authors;
    std::string app_description;
};

enum class BridgePattern { Direct, Isolation };

struct AppDescriptor {
    AppSettings settings;
    ProductInfo product;
    RgbaImage default_window_icon;
    std::optional<std::vector<std::uint8_t>> mac_app_icon;
    std::shared_ptr<const AssetBundle> assets;
    BridgePattern bridge_pattern = BridgePattern::Direct;
};

// A literal of the descriptor that did not parse; fatal at start-up.
struct DescriptorError {
    std::string diagnostic;
};

// Fills every field from constants and parses the two text literals (version and
// development-server URL). `assets` is shared, never copied.
Expected<AppDescriptor, DescriptorError>
buildAppDescriptor(std::shared_ptr<const AssetBundle> assets);

// The same for a bundle with static storage duration (the embedded one).
Expected<AppDescriptor, DescriptorError> buildAppDescriptor(const AssetBundle& static_assets);

// A window label: non-empty, only ASCII letters, digits, "-", "/", ":" and "_".
bool isValidWindowLabel(std::string_view label);

// The URL a window first navigates to when its pages come from the bundle: "index.html" means
// the bare origin ("{origin}/"); another relative path is resolved against the origin.
std::string startUrlFor(const WindowSpec& window, std::string_view origin);

// Names the web view's data folder under the platform's per-user data folders.
inline constexpr std::string_view kBundleId = "com.brookfold.tidewisp";

} // namespace tidewisp
