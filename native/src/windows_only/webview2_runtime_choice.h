// Which WebView2 runtime the built-in loader starts: a fixed-version folder named
// by the environment or the caller, else the installed (Evergreen) runtimes that Edge's updater
// registers, channel by channel, skipping versions too old for the shell. Each setting may come
// from an administrator's policy or the environment. Pure decisions over what the Windows side
// read from the environment and the registry; paths are UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewisp::webview2_runtime {

enum class Channel { Stable, Beta, Dev, Canary };

// The updater's client identifier of each channel, under which it registers the runtime.
struct ChannelRegistration {
    Channel channel;
    std::string_view client_guid;
};
inline constexpr std::array<ChannelRegistration, 4> kChannels{{
    {Channel::Stable, "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"},
    {Channel::Beta, "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
    {Channel::Dev, "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
    {Channel::Canary, "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
}};

// Registry: `kClientStateKey` + `\` + client GUID, value `kVersionFolderValue`, in the 32-bit
// view of HKLM and of HKCU.
inline constexpr std::string_view kClientStateKey = "SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState";
inline constexpr std::string_view kVersionFolderValue = "EBWebView";

// A loader setting: its environment variable, and its policy key below `kPolicyKey` (in HKLM,
// then HKCU) whose value named after the executable's file name, or else "*", holds it.
struct SettingSource {
    std::string_view variable;
    std::string_view policy_key;
};
inline constexpr std::string_view kPolicyKey = "Software\\Policies\\Microsoft\\Edge\\WebView2";
inline constexpr SettingSource kBrowserFolderSetting{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
                                                     "BrowserExecutableFolder"};
inline constexpr SettingSource kUserDataFolderSetting{"WEBVIEW2_USER_DATA_FOLDER",
                                                      "UserDataFolder"};
inline constexpr SettingSource kChannelPreferenceSetting{"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
                                                         "ReleaseChannelPreference"};

// What the two sources of one setting hold; the policy wins, and an empty value counts as unset.
struct SettingValues {
    std::optional<std::string> policy;
    std::optional<std::string> variable;
};
std::optional<std::string> effectiveValue(const SettingValues& values);

// The runtime's DLL below a version folder, and its entry point.
inline constexpr std::string_view kRuntimeDllBelowFolder =
    "EBWebView\\x64\\EmbeddedBrowserWebView.dll";
inline constexpr char kRuntimeEntryPoint[] = "CreateWebViewEnvironmentWithOptionsInternal";

// Four dot-separated numbers, e.g. 130.0.2849.80; compared part by part.
using RuntimeVersion = std::array<std::uint32_t, 4>;
inline constexpr RuntimeVersion kMinimumRuntimeVersion{86, 0, 616, 0};

std::optional<RuntimeVersion> parseRuntimeVersion(std::string_view text);

// The version named by the last component of a version folder ("...\Application\130.0.2849.80\").
std::optional<RuntimeVersion> versionOfFolder(std::string_view folder);

// Stable first; preference "1" searches from canary back to stable.
std::array<Channel, 4> channelSearchOrder(std::optional<std::string_view> preference);

enum class Hive { LocalMachine, CurrentUser };

struct RegisteredRuntime {
    Channel channel;
    Hive hive;
    std::string version_folder;
};

// The runtime entry point's second argument.
enum class RuntimeKind : int { Installed = 0, FixedVersion = 1 };

struct RuntimeCandidate {
    RuntimeKind kind;
    std::string folder;
    std::string dll_path;
};

struct RuntimeSearch {
    SettingValues browser_folder;
    std::optional<std::string> browser_folder_argument;
    SettingValues channel_preference;
    std::string exe_folder; // relative fixed folders are taken from here
    std::vector<RegisteredRuntime> registered;
};

// In the order to try, each DLL path absolute. A named fixed folder (setting before argument)
// is the only candidate: whoever named it wants that runtime or none; a relative one is taken
// from the exe's folder, and one of a refused form gives none. Otherwise the registered
// runtimes by channel order, HKLM before HKCU within a channel, those older than the minimum,
// and folders that are not absolute, left out.
std::vector<RuntimeCandidate> runtimeCandidates(const RuntimeSearch& search);

// The setting overrides the caller's folder; none at all lets the runtime pick its default.
std::optional<std::string> chooseUserDataFolder(const SettingValues& setting,
                                                std::optional<std::string> argument);

enum class PathForm {
    Absolute, // "C:\..." with a drive letter, or "\\server\share..."
    Relative, // "runtime", "..\runtime": only ever taken from a folder of the app's choosing
    Refused,  // what names a place by the current drive or folder: "\foo", "C:foo", "\\" alone
};
// Judged after trailing separators are trimmed, so "C:\" and "\\server\" are refused too.
// Either separator counts.
PathForm windowsPathForm(std::string_view path);

} // namespace tidewisp::webview2_runtime
