// The built-in WebView2 loader's decisions: version folders, channel order, the minimum
// version, fixed folders and the user-data override.
#include "windows_only/webview2_runtime_choice.h"

#include <gtest/gtest.h>

namespace tidewisp::webview2_runtime {
namespace {

// Checks how registered runtimes, a few settings and the exe's folder become the ordered
// candidates for loading WebView2. Several tests fill a RuntimeSearch and pass it to
// runtimeCandidates, reading installed runtimes through foldersOf and fixed ones directly. The
// others call versionOfFolder, windowsPathForm and chooseUserDataFolder on their own, which settle
// the version, the form of a path and the profile folder. The registered folders are given as
// plain data, all based on this path or written out in the test.
const std::string kApplication = "C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\";

// Only the last path component counts, after trailing slashes of either kind are dropped. It must
// be exactly four numbers separated by dots: three or five parts, an empty part, a sign, trailing
// text, or 99999999999, which is more than 32 bits can hold, all give nullopt.
TEST(WebView2RuntimeChoice, ReadsTheVersionFromTheFolderName) {
    const struct {
        const char* folder;
        std::optional<RuntimeVersion> version;
    } cases[] = {
        {"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\130.0.2849.80",
         RuntimeVersion{130, 0, 2849, 80}},
        {"C:\\x\\86.0.616.0\\", RuntimeVersion{86, 0, 616, 0}},
        {"C:/x/120.1.2.3//", RuntimeVersion{120, 1, 2, 3}},
        {"130.0.2849.80", RuntimeVersion{130, 0, 2849, 80}},
        {"C:\\x\\130.0.2849", std::nullopt},
        {"C:\\x\\130.0.2849.80.1", std::nullopt},
        {"C:\\x\\130.0..80", std::nullopt},
        {"C:\\x\\130.0.2849.80 beta", std::nullopt},
        {"C:\\x\\-1.0.0.0", std::nullopt},
        {"C:\\x\\99999999999.0.0.0", std::nullopt},
        {"C:\\x\\Application", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(versionOfFolder(c.folder), c.version) << c.folder;
}

// Checks on the way that each candidate is an installed one and that its DLL path is its folder
// plus the x64 tail, so callers need to compare only folders.
std::vector<std::string> foldersOf(const std::vector<RuntimeCandidate>& candidates) {
    std::vector<std::string> folders;
    for (const auto& candidate : candidates) {
        EXPECT_EQ(candidate.kind, RuntimeKind::Installed);
        EXPECT_EQ(candidate.dll_path,
                  candidate.folder + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
        folders.push_back(candidate.folder);
    }
    return folders;
}

TEST(WebView2RuntimeChoice, OrdersInstalledRuntimesByChannelThenHive) {
    RuntimeSearch search;
    // The entries are listed out of order, so the expected order can come only from
    // runtimeCandidates.
    search.registered = {
        {Channel::Canary, Hive::CurrentUser, kApplication + "133.0.0.1"},
        {Channel::Beta, Hive::CurrentUser, kApplication + "131.0.0.1\\"},
        {Channel::Stable, Hive::CurrentUser, kApplication + "130.0.0.2"},
        {Channel::Beta, Hive::LocalMachine, kApplication + "131.0.0.2"},
        {Channel::Stable, Hive::LocalMachine, kApplication + "130.0.0.1"},
    };
    const std::vector<std::string> forward = {
        kApplication + "130.0.0.1", kApplication + "130.0.0.2", kApplication + "131.0.0.2",
        kApplication + "131.0.0.1", kApplication + "133.0.0.1"};
    EXPECT_EQ(foldersOf(runtimeCandidates(search)), forward);

    // Only "1" reverses the channels; the hives keep their order within a channel.
    for (const char* other : {"0", "", "2", "true"}) {
        search.channel_preference.variable = other;
        EXPECT_EQ(foldersOf(runtimeCandidates(search)), forward) << other;
    }
    search.channel_preference.variable = "1";
    EXPECT_EQ(foldersOf(runtimeCandidates(search)),
              (std::vector<std::string>{kApplication + "133.0.0.1", kApplication + "131.0.0.2",
                                        kApplication + "131.0.0.1", kApplication + "130.0.0.1",
                                        kApplication + "130.0.0.2"}));
}

TEST(WebView2RuntimeChoice, SkipsRuntimesOlderThanTheShellNeedsAndUnreadableFolders) {
    RuntimeSearch search;
    search.registered = {
        {Channel::Stable, Hive::LocalMachine, kApplication + "86.0.615.99"},
        {Channel::Stable, Hive::CurrentUser, kApplication + "85.9.9999.9999"},
        {Channel::Stable, Hive::CurrentUser, kApplication + "not-a-version"},
        {Channel::Stable, Hive::CurrentUser, ""},
        {Channel::Beta, Hive::LocalMachine, kApplication + "86.0.616.0"},
    };
    EXPECT_EQ(foldersOf(runtimeCandidates(search)),
              (std::vector<std::string>{kApplication + "86.0.616.0"}));

    // This removes the one acceptable entry, and the result is then an empty list, not the best of
    // the rejected runtimes.
    search.registered.pop_back();
    EXPECT_TRUE(runtimeCandidates(search).empty());

    // A registered folder that is not absolute would load the runtime from the current folder.
    search.registered = {
        {Channel::Stable, Hive::LocalMachine, "130.0.0.1"},
        {Channel::Stable, Hive::LocalMachine, "EdgeWebView\\Application\\130.0.0.2"},
        {Channel::Stable, Hive::CurrentUser, "\\Program Files\\130.0.0.3"},
        {Channel::Stable, Hive::CurrentUser, "C:130.0.0.4"},
        {Channel::Stable, Hive::CurrentUser, "\\\\130.0.0.5"},
        {Channel::Beta, Hive::CurrentUser, "\\\\host\\share\\131.0.0.1\\"},
    };
    // The dropped entries also end in readable and new enough versions, so it is the form of their
    // paths that rules them out.
    EXPECT_EQ(foldersOf(runtimeCandidates(search)),
              (std::vector<std::string>{"\\\\host\\share\\131.0.0.1"}));
}

// An absolute path is a drive letter, a colon, a slash and something after it, or two slashes, a
// server, one slash and a share, with either kind of slash. "\foo" and "C:foo" are refused and not
// called relative, because Windows completes them from the current drive or that drive's current
// folder.
TEST(WebView2RuntimeChoice, OnlyDrivePathsAndSharesAreAbsolute) {
    const struct {
        const char* path;
        // The difference between the last two forms matters to fixed folders: a relative one is
        // joined to the exe's folder, while a refused one leaves no candidate at all.
        PathForm form;
    } cases[] = {
        {"C:\\Runtime", PathForm::Absolute},
        {"z:/runtime/", PathForm::Absolute},
        {"\\\\server\\share", PathForm::Absolute},
        {"//server/share/rt", PathForm::Absolute},
        {"\\\\?\\C:\\rt", PathForm::Absolute},
        {"runtime", PathForm::Relative},
        {"..\\runtime\\", PathForm::Relative},
        {".", PathForm::Relative},
        {"", PathForm::Refused},
        {"\\", PathForm::Refused},
        {"\\\\", PathForm::Refused},
        {"/", PathForm::Refused},
        {"\\foo", PathForm::Refused},
        {"C:", PathForm::Refused},
        {"C:\\", PathForm::Refused},
        {"C:foo", PathForm::Refused},
        {"1:\\foo", PathForm::Refused},
        {"\\\\server", PathForm::Refused},
        {"\\\\server\\", PathForm::Refused},
        {"\\\\\\share", PathForm::Refused},
        {"\\\\server\\\\share", PathForm::Refused},
        {"runtime:stream", PathForm::Refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowsPathForm(c.path), c.form) << c.path;
}

TEST(WebView2RuntimeChoice, AFixedFolderIsTheOnlyCandidate) {
    const struct {
        // The policy's value comes first and the variable's second.
        SettingValues setting;
        std::optional<std::string> argument;
        std::string folder;
    } cases[] = {
        {{std::nullopt, "D:\\Runtime\\"}, std::nullopt, "D:\\Runtime"},
        {{std::nullopt, "\\\\server\\share\\rt"}, std::nullopt, "\\\\server\\share\\rt"},
        {{std::nullopt, "runtime\\130"}, std::nullopt, "C:\\Apps\\Tidewisp\\runtime\\130"},
        {{std::nullopt, "..\\rt"}, std::nullopt, "C:\\Apps\\Tidewisp\\..\\rt"},
        // The policy beats the variable, which beats the caller; an empty value is unset.
        {{"D:\\FromPolicy", "D:\\FromVariable"}, "D:\\FromCaller", "D:\\FromPolicy"},
        {{"", "D:\\FromVariable"}, "D:\\FromCaller", "D:\\FromVariable"},
        {{std::nullopt, ""}, "D:\\FromCaller", "D:\\FromCaller"},
        {{"policy\\rt", std::nullopt}, std::nullopt, "C:\\Apps\\Tidewisp\\policy\\rt"},
    };
    for (const auto& c : cases) {
        RuntimeSearch search;
        // Relative folders are appended to this one as plain text, so "..\rt" gives
        // "C:\Apps\Tidewisp\..\rt" with the dots left in place.
        search.exe_folder = "C:\\Apps\\Tidewisp";
        search.browser_folder = c.setting;
        search.browser_folder_argument = c.argument;
        // A usable installed runtime is registered in every case, so a single candidate shows that
        // the fixed folder excludes it and is not merely placed ahead of it.
        search.registered = {{Channel::Stable, Hive::LocalMachine, kApplication + "130.0.0.1"}};
        const auto candidates = runtimeCandidates(search);
        // Stops the test on a wrong count, since the checks below read the first element.
        ASSERT_EQ(candidates.size(), 1u) << c.folder;
        EXPECT_EQ(candidates[0].kind, RuntimeKind::FixedVersion);
        EXPECT_EQ(candidates[0].folder, c.folder);
        EXPECT_EQ(candidates[0].dll_path,
                  c.folder + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
    }
}

// A fixed folder that cannot be used ends the search. The installed runtime registered below would
// be acceptable, yet falling back to it would run a different version from the one that was asked
// for.
TEST(WebView2RuntimeChoice, ARefusedFixedFolderMeansNoRuntime) {
    const struct {
        std::string fixed;
        std::string exe_folder;
    } cases[] = {
        {"\\\\", "C:\\Apps\\Tidewisp"},
        {"\\", "C:\\Apps\\Tidewisp"},
        {"\\Runtime", "C:\\Apps\\Tidewisp"},
        {"C:Runtime", "C:\\Apps\\Tidewisp"},
        {"\\\\server", "C:\\Apps\\Tidewisp"},
        // Relative, but the exe's folder is unknown: never the current folder instead.
        {"runtime", ""},
        {"runtime", "Apps\\Tidewisp"},
    };
    for (const auto& c : cases) {
        RuntimeSearch search;
        // An exe folder that is itself relative helps no more than an empty one, because joining
        // to it would still depend on the current folder.
        search.exe_folder = c.exe_folder;
        search.browser_folder.variable = c.fixed;
        search.registered = {{Channel::Stable, Hive::LocalMachine, kApplication + "130.0.0.1"}};
        EXPECT_TRUE(runtimeCandidates(search).empty()) << c.fixed << " from " << c.exe_folder;
    }
}

TEST(WebView2RuntimeChoice, TheUserDataSettingOverridesTheCaller) {
    const std::optional<std::string> caller = "C:\\Local\\app";
    // The order is policy, variable, caller, the same as for the browser folder. An empty string
    // counts as unset, so a pair of them falls through to the caller's folder.
    EXPECT_EQ(chooseUserDataFolder({"P:\\Policy", "D:\\Profile"}, caller), "P:\\Policy");
    EXPECT_EQ(chooseUserDataFolder({std::nullopt, "D:\\Profile"}, caller), "D:\\Profile");
    EXPECT_EQ(chooseUserDataFolder({"", ""}, caller), caller);
    EXPECT_EQ(chooseUserDataFolder({}, caller), caller);
    // With no source set, the result stays nullopt and no default folder is made up.
    EXPECT_EQ(chooseUserDataFolder({}, std::nullopt), std::nullopt);
}

TEST(WebView2RuntimeChoice, AChannelPolicyBeatsTheVariable) {
    RuntimeSearch search;
    search.registered = {{Channel::Stable, Hive::LocalMachine, kApplication + "130.0.0.1"},
                         {Channel::Dev, Hive::LocalMachine, kApplication + "132.0.0.1"}};
    // A policy of "0" is still a set value, so it silences the variable's "1" and Stable stays
    // first. The second pair is the reverse: the policy's "1" puts Dev first despite the
    // variable's "0".
    search.channel_preference = {"0", "1"};
    EXPECT_EQ(foldersOf(runtimeCandidates(search)).front(), kApplication + "130.0.0.1");
    search.channel_preference = {"1", "0"};
    EXPECT_EQ(foldersOf(runtimeCandidates(search)).front(), kApplication + "132.0.0.1");
}

} // namespace
} // namespace tidewisp::webview2_runtime
