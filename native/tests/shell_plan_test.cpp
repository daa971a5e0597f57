// The shell plan: the descriptors both shells refuse, the values each platform gets, and what
// the environment changes.
#include "settings_script.h"
#include "shell_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace tidewisp {
namespace {

// Runs planShell over descriptors built from one shared bundle and checks the plan's fields, or
// the diagnostic that comes back in their place. appDescriptor supplies a fresh descriptor for a
// case to alter, and platformWith pairs a platform with a map that plays the environment. The
// tables then go through refusals, the values of each platform, the settings script and automation
// flag, and the renderer. One test compares the bundle's address, so the tests must keep using
// this one object.
const AssetBundle kAssets;

// Builds the descriptor anew on each call, so what one case changes cannot reach the next.
AppDescriptor appDescriptor() {
    auto descriptor = buildAppDescriptor(kAssets);
    EXPECT_TRUE(descriptor.has_value());
    return std::move(*descriptor);
}

// The reader captures the map by value, because it is called after this function has returned and
// its parameter is gone. A name missing from the map reads as nullopt, while a name mapped to ""
// reads as an empty string, so a case can tell unset from empty.
ShellPlatform platformWith(Platform system, std::map<std::string, std::string> variables = {}) {
    return {system, [variables](std::string_view name) -> std::optional<std::string> {
                const auto found = variables.find(std::string(name));
                return found == variables.end() ? std::nullopt : std::optional(found->second);
            }};
}

// Each row breaks an otherwise valid descriptor, and the diagnostic must match word for word on
// both platforms.
TEST(PlanShell, RefusesDescriptorsItCannotShowOnEveryPlatform) {
    const struct {
        const char* name;
        std::function<void(AppDescriptor&)> change;
        std::string diagnostic;
    } cases[] = {
        {"no window", [](AppDescriptor& d) { d.settings.window_specs.clear(); },
         "the descriptor lists no window"},
        {"bad label",
         [](AppDescriptor& d) { d.settings.window_specs[0].window_id = "main window"; },
         "window label \"main window\" may hold only letters, digits, \"-\", \"/\", \":\" and "
         "\"_\""},
        {"second window",
         [](AppDescriptor& d) {
             // Copying the first window gives the second one valid settings, so with the new label
             // below the number of windows is all that is left to refuse.
             d.settings.window_specs.push_back(d.settings.window_specs[0]);
             d.settings.window_specs[1].window_id = "second";
         },
         "this shell hosts exactly one window"},
        {"bad label in a second window",
         [](AppDescriptor& d) {
             // Two rules are broken at once here, the number of windows and the empty label. The
             // label's diagnostic is the one expected, so the labels of all windows have to be
             // checked before the windows are counted.
             d.settings.window_specs.push_back(d.settings.window_specs[0]);
             d.settings.window_specs[1].window_id = "";
         },
         "window label \"\" may hold only letters, digits, \"-\", \"/\", \":\" and \"_\""},
        {"pages from a server",
         [](AppDescriptor& d) {
             d.settings.front_end.front_end_dir = *parseUrl("http://localhost:3000");
         },
         "pages from a server are not supported by this build"},
        {"no bundle", [](AppDescriptor& d) { d.assets = nullptr; },
         "the descriptor carries no asset bundle"},
    };
    for (const auto& c : cases) {
        for (Platform system : {Platform::Linux, Platform::Windows}) {
            // Built inside the inner loop because the change edits it in place. If it were shared
            // by both platforms, the "second window" row would hold three windows on its second
            // run.
            AppDescriptor descriptor = appDescriptor();
            c.change(descriptor);
            const auto plan = planShell(descriptor, platformWith(system));
            // This has to stop the test on failure, since error() on the next line may be read
            // only when there is no plan.
            ASSERT_FALSE(plan.has_value()) << c.name;
            EXPECT_EQ(plan.error(), c.diagnostic) << c.name;
        }
    }
}

// The scheme on Windows follows plain_http_origin, while Linux keeps its tidewisp origin whatever
// that flag says. Linux also gets no browser arguments and no fixed runtime folder, even when the
// descriptor asks for a fixed runtime.
TEST(PlanShell, EachPlatformGetsItsOriginStartUrlAndBrowserArguments) {
    const struct {
        const char* name;
        Platform system;
        std::function<void(AppDescriptor&)> change;
        const char* origin;
        const char* start_url;
        const char* browser_arguments;
        std::optional<std::string> fixed_runtime_folder;
    } cases[] = {
        {"linux", Platform::Linux, [](AppDescriptor&) {}, "tidewisp://localhost",
         "tidewisp://localhost/", "", std::nullopt},
        {"windows", Platform::Windows, [](AppDescriptor&) {}, "https://tidewisp.localhost",
         "https://tidewisp.localhost/",
         "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection", std::nullopt},
        {"windows, plain http", Platform::Windows,
         [](AppDescriptor& d) { d.settings.security.plain_http_origin = true; },
         "http://tidewisp.localhost", "http://tidewisp.localhost/",
         "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection", std::nullopt},
        {"linux ignores plain http", Platform::Linux,
         [](AppDescriptor& d) { d.settings.security.plain_http_origin = true; },
         "tidewisp://localhost", "tidewisp://localhost/", "", std::nullopt},
        {"windows, the window's own switches alone", Platform::Windows,
         [](AppDescriptor& d) {
             // The window's own switches replace the default --disable-features list instead of
             // being added to it, so "--lang=de" is the whole expected value.
             d.settings.window_specs[0].extra_browser_switches = "--lang=de";
             d.settings.window_specs[0].start_page = AppPath{"about"};
         },
         "https://tidewisp.localhost", "https://tidewisp.localhost/about", "--lang=de",
         std::nullopt},
        {"windows, fixed runtime", Platform::Windows,
         [](AppDescriptor& d) {
             // The folder reaches the plan exactly as written, still relative; planShell does not
             // join it to any other folder.
             d.settings.packaging.runtime_install = {RuntimeInstallMode::FixedRuntime, true,
                                                     "runtime\\x64"};
         },
         "https://tidewisp.localhost", "https://tidewisp.localhost/",
         "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection", "runtime\\x64"},
        {"linux has no fixed runtime", Platform::Linux,
         [](AppDescriptor& d) {
             d.settings.packaging.runtime_install = {RuntimeInstallMode::FixedRuntime, true,
                                                     "runtime"};
         },
         "tidewisp://localhost", "tidewisp://localhost/", "", std::nullopt},
    };
    for (const auto& c : cases) {
        AppDescriptor descriptor = appDescriptor();
        c.change(descriptor);
        const auto plan = planShell(descriptor, platformWith(c.system));
        // The message is evaluated only when the assertion fails, so plan.error() is read only
        // when there is no plan.
        ASSERT_TRUE(plan.has_value()) << c.name << ": " << plan.error();
        EXPECT_EQ(plan->origin, c.origin) << c.name;
        EXPECT_EQ(plan->start_url, c.start_url) << c.name;
        EXPECT_EQ(plan->browser_arguments, c.browser_arguments) << c.name;
        EXPECT_EQ(plan->fixed_runtime_folder, c.fixed_runtime_folder) << c.name;
        // The protocol carries its own copy of the origin, and the two must agree.
        EXPECT_EQ(plan->protocol.origin, plan->origin) << c.name;
    }
}

TEST(PlanShell, CarriesTheWindowProfileAndBundle) {
    // The descriptor is a temporary that is gone after this statement, so nothing the checks below
    // read from the plan may refer into it.
    const auto plan = planShell(appDescriptor(), platformWith(Platform::Windows));
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->window.window_id, "main");
    EXPECT_EQ(plan->window.caption, "Tidewisp");
    EXPECT_EQ(plan->window_icon.pixels.size(), 1024u);
    // The extra parentheses keep the preprocessor from taking the commas inside the braces as
    // separators between macro arguments.
    EXPECT_EQ(plan->app_version, (SemanticVersion{0, 1, 0, "", ""}));
    EXPECT_EQ(plan->profile_folder_name, "com.brookfold.tidewisp");
    // Addresses are compared, not contents: the protocol and the plan must both point at the very
    // bundle the descriptor was built from, not at a copy.
    EXPECT_EQ(plan->protocol.bundle, &kAssets);
    EXPECT_EQ(plan->assets.get(), &kAssets);
}

// The expected scripts come from settingsScript itself with its default model, so this test shows
// which variables reach it and leaves the exact text to the settings script's own tests.
TEST(PlanShell, TheEnvironmentSetsTheSettingsScriptAndAutomation) {
    const struct {
        std::map<std::string, std::string> variables;
        std::string settings_script;
        // Only the exact text "true" turns automation on; "TRUE", "1" and "true " with a trailing
        // space leave it off.
        bool automation;
    } cases[] = {
        {{}, settingsScript(std::nullopt, std::nullopt), false},
        {{{"GEMINI_API_KEY", "k-1"}, {"GOOGLE_GEMINI_BASE_URL", "http://127.0.0.1:4000/v1beta"}},
         settingsScript("k-1", "http://127.0.0.1:4000/v1beta"),
         false},
        {{{"GEMINI_API_KEY", ""}, {"TIDEWISP_AUTOMATION", "true"}},
         settingsScript("", std::nullopt),
         true},
        {{{"TIDEWISP_AUTOMATION", "TRUE"}}, settingsScript(std::nullopt, std::nullopt), false},
        {{{"TIDEWISP_AUTOMATION", "1"}}, settingsScript(std::nullopt, std::nullopt), false},
        {{{"TIDEWISP_AUTOMATION", "true "}}, settingsScript(std::nullopt, std::nullopt), false},
    };
    for (const auto& c : cases) {
        for (Platform system : {Platform::Linux, Platform::Windows}) {
            const auto plan = planShell(appDescriptor(), platformWith(system, c.variables));
            ASSERT_TRUE(plan.has_value());
            EXPECT_EQ(plan->settings_script, c.settings_script);
            EXPECT_EQ(plan->automation, c.automation);
        }
    }
    // A shell without a reader gets the plan of an empty environment.
    const auto plan = planShell(appDescriptor(), ShellPlatform{Platform::Linux, nullptr});
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->settings_script, settingsScript(std::nullopt, std::nullopt));
    EXPECT_FALSE(plan->automation);
}

// Without a render node, Linux falls back to shared memory and the plan asks for the value "1";
// with one it uses DmaBuf and sets nothing. A value the user has already given wins even when
// there is no node, so "0" yields DmaBuf and is not overwritten.
TEST(PlanShell, OnLinuxTheRendererFollowsTheRenderNodeUnlessTheUserSaid) {
    const struct {
        Platform system;
        std::map<std::string, std::string> variables;
        bool render_node;
        Renderer renderer;
        // The value the plan wants set for the variable that disables DmaBuf; nullopt means the
        // environment is left as it is.
        std::optional<std::string> value_set;
    } cases[] = {
        {Platform::Linux, {}, false, Renderer::SharedMemory, "1"},
        {Platform::Linux, {}, true, Renderer::DmaBuf, std::nullopt},
        {Platform::Linux,
         {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}},
         false,
         Renderer::DmaBuf,
         std::nullopt},
        // WebView2 has no such choice: nothing is set.
        {Platform::Windows, {}, false, Renderer::DmaBuf, std::nullopt},
    };
    for (const auto& c : cases) {
        ShellPlatform platform = platformWith(c.system, c.variables);
        // platformWith fills in only the system and the reader, so the render node is set
        // separately.
        platform.gpu_render_node = c.render_node;
        const auto plan = planShell(appDescriptor(), platform);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->renderer.renderer, c.renderer);
        EXPECT_EQ(plan->renderer.disable_dmabuf_value, c.value_set);
    }
}

} // namespace
} // namespace tidewisp
