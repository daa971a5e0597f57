// What a window shell does with the descriptor, the part every platform shares: the checks
// that refuse a descriptor, the one window and its first colour, the start URL, the settings
// script, the profile folder, the asset protocol, automation, the single instance and the
// remembered view. Each platform's plan builds on it (linux_only/linux_shell_plan.h,
// windows_only/windows_shell_plan.h), so neither shell links the other's decisions.
// Each shell only turns a plan into calls of its toolkit. Environment values reach the plan
// through the shell's reader, so which variable is read and what its value means live here.
#pragma once

#include "app/app_descriptor.h"
#include "app/service_settings.h"
#include "base/expected.h"
#include "protocol/asset_protocol.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewisp {

// The environment variables the app reads itself (the WebView2 loader reads its own).
inline constexpr std::string_view kApiKeyVariable = "GEMINI_API_KEY";
inline constexpr std::string_view kApiBaseUrlVariable = "GOOGLE_GEMINI_BASE_URL";
inline constexpr std::string_view kAutomationVariable = "TIDEWISP_AUTOMATION";
inline constexpr std::string_view kModelVariable = "TIDEWISP_MODEL";
// WebKit's remote inspector: with either set, any local process could read the page (and the
// key in it), so both are dropped unless automation is on.
inline constexpr std::string_view kInspectorVariables[] = {"WEBKIT_INSPECTOR_SERVER",
                                                           "WEBKIT_INSPECTOR_HTTP_SERVER"};
// A second start hands over to the running instance within this time; when the first does not
// answer by then, the second says so in this line and ends without a window of its own, since
// both would share one profile.
inline constexpr int kInstanceHandOverSeconds = 3;
inline constexpr std::string_view kInstanceNotAnswering =
    "Tidewisp is already running but does not answer; close it (or end its process) and start "
    "Tidewisp again.";

// A variable's value as UTF-8, or nothing when it is unset.
using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;

// What the plan needs to know about the platform it runs on.
struct ShellPlatform {
    EnvironmentReader environment; // may be empty: then every variable counts as unset
    // The key in the desktop's secret store; asked only when GEMINI_API_KEY is unset. May be
    // empty: then no key is stored.
    std::function<std::optional<std::string>()> stored_key;
};

// An opaque colour, 8 bits a channel.
struct RgbColor {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

struct ShellPlan {
    WindowSpec window; // the one window the application has
    // What the window and the web view show until the page has painted: the page's own dark
    // background, so a start never flashes the toolkit's grey or the web view's white.
    RgbColor background;
    RgbaImage window_icon;       // its icon (the descriptor's default window icon)
    SemanticVersion app_version; // what automation sessions report
    std::string origin;          // every page's origin (the platform's plan gives it)
    std::string start_url;       // the first navigation
    // Runs before each top-level document's own scripts; the shell limits it to the origin.
    std::string settings_script;
    // The model service: the model, the key and where it came from, the base address the
    // settings script names ("" for the public endpoint) and the one requests go to.
    std::string model;
    ApiKeyChoice api_key;
    std::string settings_base_url;
    std::string service_base;
    // The service runs on this machine: neither the page's requests nor the key check may go
    // through a proxy, which would carry the key off it (in clear text for http).
    bool service_without_proxy = false;
    // Open the key dialog once the home page has loaded: no key anywhere, nobody automating.
    bool offer_api_key_dialog = false;
    // Lines for standard error at start: settings that were ignored or refused, and why.
    std::vector<std::string> notices;
    // Variables the shell removes from its environment before the web view or any other child
    // process starts (the key among them: it is in the plan now).
    std::vector<std::string> dropped_variables;
    // Names the web view's profile folder under each per-user base folder (XDG data and
    // cache on Linux, the local application-data folder on Windows).
    std::string profile_folder_name;
    // The web view is open to browser automation.
    bool automation = false;
    // Names the application towards the desktop: the session-bus name and the Wayland app id
    // on Linux, the single-instance mutex on Windows. The desktop entry carries the same id.
    std::string application_id;
    // A second start hands over to the running window (raises it) and ends with 0. Automation
    // starts independent instances, since test drivers start several at once.
    bool single_instance = true;
    // Mute and zoom are read from and written to view_state.h's file in the data profile
    // folder. Not under automation: independent instances would overwrite each other's state.
    bool remember_view_state = true;
    std::shared_ptr<const AssetBundle> assets; // keeps protocol.bundle alive
    AssetProtocol protocol;                    // answers the application scheme
};

// Refuses a descriptor this program cannot show (no window or more than one, a bad window
// label, pages from a server, no bundle) with a one-line diagnostic. Pages are served from
// `origin`, which the platform's plan decides.
Expected<ShellPlan, std::string> planShell(const AppDescriptor& descriptor,
                                           const ShellPlatform& platform, std::string origin);

} // namespace tidewisp
