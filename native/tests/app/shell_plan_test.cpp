// The shell plan: the descriptors both shells refuse, the values each platform gets, and what
// the environment changes; the shared part through both platforms' plans.
#include "app/settings_script.h"
#include "linux_only/linux_shell_plan.h"
#include "windows_only/webview_url.h"
#include "windows_only/windows_shell_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

namespace tidewisp {
namespace {

// Builds shell plans from the app's descriptor and a fake environment, then compares the plan's
// fields with tables of expected values. Most tests change a fresh descriptor or a map of
// variables, pass both through planShell for one or both platforms, and check the shared
// ShellPlan. Fields that belong to one platform are read by calling planLinuxShell or
// planWindowsShell directly. The bundle is shared by all the tests and lives as long as the
// program, because descriptors and plans point to it.
const AssetBundle kAssets;

// Returns a new descriptor at each call, so a test can change its copy without affecting the next
// case. The check is an EXPECT because ASSERT macros need a function that returns void.
AppDescriptor appDescriptor() {
    auto descriptor = buildAppDescriptor(kAssets);
    EXPECT_TRUE(descriptor.has_value());
    return std::move(*descriptor);
}

// The reader keeps its own copy of the variables, so it still works after the argument is gone.
// The null second member means that there is no secret store to ask; a test that needs a stored
// key sets it afterwards.
ShellPlatform platformWith(std::map<std::string, std::string> variables = {}) {
    return {[variables](std::string_view name) -> std::optional<std::string> {
                const auto found = variables.find(std::string(name));
                // A missing name gives nullopt, while a variable set to nothing gives an empty
                // string. Several plans below differ on exactly that.
                return found == variables.end() ? std::nullopt : std::optional(found->second);
            },
            nullptr};
}

enum class Platform { Linux, Windows };

// The part of the platform's plan that both platforms share.
Expected<ShellPlan, std::string> planShell(const AppDescriptor& descriptor,
                                           const ShellPlatform& platform, Platform system) {
    if (system == Platform::Linux) {
        // The last argument says whether the machine has a render node. The result is then reduced
        // to ShellPlan, so the renderer and the other Linux fields are not available to callers of
        // this helper.
        auto plan = planLinuxShell(descriptor, platform, false);
        return plan ? Expected<ShellPlan, std::string>(std::move(*plan)) : Unexpected{plan.error()};
    }
    auto plan = planWindowsShell(descriptor, platform);
    return plan ? Expected<ShellPlan, std::string>(std::move(*plan)) : Unexpected{plan.error()};
}

TEST(PlanShell, RefusesDescriptorsItCannotShowOnEveryPlatform) {
    const struct {
        const char* name;
        // Applied to a valid descriptor, so the change made here is the sole reason for the
        // refusal.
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
             // The copy gets a valid label of its own, which leaves the number of windows as the
             // thing to refuse.
             d.settings.window_specs.push_back(d.settings.window_specs[0]);
             d.settings.window_specs[1].window_id = "second";
         },
         "this shell hosts exactly one window"},
        {"bad label in a second window",
         [](AppDescriptor& d) {
             // Two faults at once: a second window and an empty label. The label's message is
             // expected, so labels must be checked before the window count.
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
            // Built anew for each platform, because some changes append a window and would
            // otherwise be applied twice to the same descriptor.
            AppDescriptor descriptor = appDescriptor();
            c.change(descriptor);
            const auto plan = planShell(descriptor, platformWith(), system);
            // Stops the test if a plan was made after all, since error() may be read only when
            // there is no value.
            ASSERT_FALSE(plan.has_value()) << c.name;
            EXPECT_EQ(plan.error(), c.diagnostic) << c.name;
        }
    }
}

TEST(PlanShell, EachPlatformGetsItsOriginStartUrlAndBrowserArguments) {
    // One row per combination of platform and setting. The last four columns exist in the Windows
    // plan alone, and the loop skips them for Linux rows.
    const struct {
        const char* name;
        Platform system;
        std::function<void(AppDescriptor&)> change;
        const char* origin;
        const char* start_url;
        const char* web_resource_filter;
        bool plain_http_origin;
        const char* browser_arguments;
        std::optional<std::string> fixed_runtime_folder;
    } cases[] = {
        {"linux", Platform::Linux, [](AppDescriptor&) {}, "tidewisp://localhost",
         "tidewisp://localhost/", "", false, "", std::nullopt},
        {"windows", Platform::Windows, [](AppDescriptor&) {}, "https://tidewisp.localhost",
         "https://tidewisp.localhost/", "https://tidewisp.*", false,
         "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection", std::nullopt},
        {"windows, plain http", Platform::Windows,
         [](AppDescriptor& d) { d.settings.security.plain_http_origin = true; },
         "http://tidewisp.localhost", "http://tidewisp.localhost/", "http://tidewisp.*", true,
         "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection", std::nullopt},
        {"linux ignores plain http", Platform::Linux,
         [](AppDescriptor& d) { d.settings.security.plain_http_origin = true; },
         "tidewisp://localhost", "tidewisp://localhost/", "", false, "", std::nullopt},
        {"windows, the window's own switches alone", Platform::Windows,
         [](AppDescriptor& d) {
             // A window's own switches replace the default --disable-features list instead of
             // joining it, so --lang=de is the whole argument string.
             d.settings.window_specs[0].extra_browser_switches = "--lang=de";
             d.settings.window_specs[0].start_page = AppPath{"about"};
         },
         "https://tidewisp.localhost", "https://tidewisp.localhost/about", "https://tidewisp.*",
         false, "--lang=de", std::nullopt},
        {"windows, fixed runtime", Platform::Windows,
         [](AppDescriptor& d) {
             // The folder is expected in the plan exactly as written, backslash included.
             d.settings.packaging.runtime_install = {RuntimeInstallMode::FixedRuntime, true,
                                                     "runtime\\x64"};
         },
         "https://tidewisp.localhost", "https://tidewisp.localhost/", "https://tidewisp.*", false,
         "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection", "runtime\\x64"},
        {"linux has no fixed runtime", Platform::Linux,
         [](AppDescriptor& d) {
             // On Linux this row shows that the setting leaves the origin and the start URL as
             // they were; the shared plan has no folder to compare.
             d.settings.packaging.runtime_install = {RuntimeInstallMode::FixedRuntime, true,
                                                     "runtime"};
         },
         "tidewisp://localhost", "tidewisp://localhost/", "", false, "", std::nullopt},
    };
    for (const auto& c : cases) {
        AppDescriptor descriptor = appDescriptor();
        c.change(descriptor);
        const auto plan = planShell(descriptor, platformWith(), c.system);
        // The streamed message is evaluated only if the assertion fails, so error() is not read on
        // a plan that succeeded.
        ASSERT_TRUE(plan.has_value()) << c.name << ": " << plan.error();
        EXPECT_EQ(plan->origin, c.origin) << c.name;
        EXPECT_EQ(plan->start_url, c.start_url) << c.name;
        EXPECT_EQ(plan->protocol.origin, plan->origin) << c.name;
        // Only the Linux stream decodes as it is read; Windows' copies the pieces in hand.
        EXPECT_EQ(plan->protocol.streams_from,
                  c.system == Platform::Linux ? std::size_t{1} << 20 : SIZE_MAX)
            << c.name;
        // Only Windows' plan has the remaining columns; Linux rows leave them empty.
        if (c.system == Platform::Windows) {
            // Planned a second time, because planShell has already dropped the fields that are
            // particular to Windows.
            const auto windows = planWindowsShell(descriptor, platformWith());
            ASSERT_TRUE(windows.has_value()) << c.name;
            EXPECT_EQ(windows->web_resource_filter, c.web_resource_filter) << c.name;
            EXPECT_EQ(windows->plain_http_origin, c.plain_http_origin) << c.name;
            EXPECT_EQ(windows->browser_arguments, c.browser_arguments) << c.name;
            EXPECT_EQ(windows->fixed_runtime_folder, c.fixed_runtime_folder) << c.name;
            // The start page's URL maps back to the scheme, so the shell can answer it.
            EXPECT_TRUE(internalUriFromWebViewUrl(windows->start_url, kAppScheme,
                                                  windows->plain_http_origin))
                << c.name;
        }
    }
}

TEST(PlanShell, CarriesTheWindowProfileAndBundle) {
    // The descriptor is a temporary that is gone after this statement. Whatever is checked below
    // must be held by the plan itself or, like the bundle, live elsewhere.
    const auto plan = planWindowsShell(appDescriptor(), platformWith());
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->window.window_id, "main");
    EXPECT_EQ(plan->window.caption, "Tidewisp");
    EXPECT_EQ(plan->window_icon.pixels.size(), 1024u);
    EXPECT_EQ(plan->app_version, (SemanticVersion{0, 1, 0, "", ""}));
    EXPECT_EQ(plan->profile_folder_name, "com.brookfold.tidewisp");
    // Compared by address: both members must refer to the very bundle the descriptor named, not to
    // a copy of it.
    EXPECT_EQ(plan->protocol.bundle, &kAssets);
    EXPECT_EQ(plan->assets.get(), &kAssets);
}

TEST(PlanShell, TheEnvironmentSetsTheSettingsScriptAndAutomation) {
    // Automation needs the exact text true. TRUE, 1 and true with a trailing space all leave it
    // off, so neither case nor white space is forgiven.
    const struct {
        std::map<std::string, std::string> variables;
        std::string settings_script;
        bool automation;
    } cases[] = {
        {{}, settingsScript(std::nullopt, std::nullopt, "gemini-flash-latest"), false},
        {{{"GEMINI_API_KEY", "k-1"}, {"GOOGLE_GEMINI_BASE_URL", "http://127.0.0.1:4000/v1beta"}},
         settingsScript("k-1", "http://127.0.0.1:4000/v1beta", "gemini-flash-latest"),
         false},
        {{{"GEMINI_API_KEY", ""}, {"TIDEWISP_AUTOMATION", "true"}},
         settingsScript("", std::nullopt, "gemini-flash-latest"),
         true},
        {{{"TIDEWISP_AUTOMATION", "TRUE"}},
         settingsScript(std::nullopt, std::nullopt, "gemini-flash-latest"),
         false},
        {{{"TIDEWISP_AUTOMATION", "1"}},
         settingsScript(std::nullopt, std::nullopt, "gemini-flash-latest"),
         false},
        {{{"TIDEWISP_AUTOMATION", "true "}},
         settingsScript(std::nullopt, std::nullopt, "gemini-flash-latest"),
         false},
    };
    for (const auto& c : cases) {
        for (Platform system : {Platform::Linux, Platform::Windows}) {
            const auto plan = planShell(appDescriptor(), platformWith(c.variables), system);
            ASSERT_TRUE(plan.has_value());
            // The expected script comes from settingsScript itself, so this checks which values
            // the plan passes in; the script's text has its own tests.
            EXPECT_EQ(plan->settings_script, c.settings_script);
            EXPECT_EQ(plan->automation, c.automation);
        }
        // Windows opens the debugging port for automation, and only then.
        const std::string windows_arguments =
            c.automation ? "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
                           "--remote-debugging-port=9222"
                         : "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
        EXPECT_EQ(planWindowsShell(appDescriptor(), platformWith(c.variables))->browser_arguments,
                  windows_arguments);
    }
    // The port joins a window's own switches too, and stands alone when they are empty.
    for (const auto& [switches, arguments] :
         {std::pair{"--lang=de", "--lang=de --remote-debugging-port=9222"},
          std::pair{"", "--remote-debugging-port=9222"}}) {
        AppDescriptor descriptor = appDescriptor();
        // Empty switches still count as the window's own: the default list stays away, and the
        // port follows without a leading space.
        descriptor.settings.window_specs[0].extra_browser_switches = switches;
        const auto plan =
            planWindowsShell(descriptor, platformWith({{"TIDEWISP_AUTOMATION", "true"}}));
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->browser_arguments, arguments);
    }
    // A shell without a reader gets the plan of an empty environment.
    const auto plan = planLinuxShell(appDescriptor(), ShellPlatform{nullptr, nullptr}, false);
    // A null reader must be tolerated and not called. The plan then matches one made with no
    // variables set.
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->settings_script,
              settingsScript(std::nullopt, std::nullopt, "gemini-flash-latest"));
    EXPECT_FALSE(plan->automation);
}

TEST(PlanShell, OnLinuxTheRendererFollowsTheRenderNodeUnlessTheUserSaid) {
    // Without a render node the plan picks shared memory and asks for
    // WEBKIT_DISABLE_DMABUF_RENDERER to be set to 1. With a node, or once the user has set the
    // variable, there is no value to set. The last row shows the user's 0 winning even though no
    // node exists.
    const struct {
        std::map<std::string, std::string> variables;
        bool render_node;
        Renderer renderer;
        std::optional<std::string> value_set;
    } cases[] = {
        {{}, false, Renderer::SharedMemory, "1"},
        {{}, true, Renderer::DmaBuf, std::nullopt},
        {{{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}, false, Renderer::DmaBuf, std::nullopt},
    };
    for (const auto& c : cases) {
        // The render node is passed in as a plain flag, so the result does not depend on the
        // machine that runs the test.
        const auto plan = planLinuxShell(appDescriptor(), platformWith(c.variables), c.render_node);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->renderer.renderer, c.renderer);
        EXPECT_EQ(plan->renderer.disable_dmabuf_value, c.value_set);
    }
}

TEST(PlanShell, OnLinuxThePageGetsItsOwnMediaPluginsUnlessTheUserSetGStreamersPaths) {
    // What counts is whether a variable is set, not what it holds: GST_PLUGIN_SYSTEM_PATH_1_0
    // lifts the limit even when empty. The plain and the _1_0 spellings both count.
    const struct {
        std::map<std::string, std::string> variables;
        bool limited;
    } cases[] = {
        {{}, true},
        // Only adds to the plugins: the page's own are still all there is besides.
        {{{"GST_PLUGIN_PATH", "/opt/plugins"}}, true},
        {{{"GST_PLUGIN_SYSTEM_PATH", "/opt/gst"}}, false},
        {{{"GST_PLUGIN_SYSTEM_PATH_1_0", ""}}, false},
        {{{"GST_REGISTRY", "/tmp/registry.bin"}}, false},
        {{{"GST_REGISTRY_1_0", "/tmp/registry.bin"}}, false},
    };
    for (const auto& c : cases) {
        const auto plan = planLinuxShell(appDescriptor(), platformWith(c.variables), false);
        ASSERT_TRUE(plan.has_value());
        // The name is taken from the map only when there is one, since begin() of an empty map
        // must not be dereferenced.
        EXPECT_EQ(plan->limit_media_plugins, c.limited)
            << (c.variables.empty() ? "nothing set" : c.variables.begin()->first);
    }
}

TEST(PlanShell, TheModelServiceSettings) {
    // The notice names the variable, the reason and the address used instead, but does not repeat
    // the refused address.
    const std::string refused_base = "GOOGLE_GEMINI_BASE_URL refused: plain http:// to a host "
                                     "other than this machine would carry the key unencrypted; "
                                     "using https://generativelanguage.googleapis.com";
    const std::string ignored_model = "TIDEWISP_MODEL ignored: a model id is 1 to 64 characters "
                                      "from a-z, 0-9, \".\" and \"-\"; using gemini-flash-latest";
    // Each row sets variables and perhaps a stored key, then gives everything the plan derives
    // from them. The variable beats the store, as the row with env-1 and stored-1 shows.
    const struct {
        std::map<std::string, std::string> variables;
        std::optional<std::string> stored;
        std::string key;
        ApiKeySource source;
        std::string model;
        std::string service_base;
        // What the page is told, spelled out: a refused base must never reach it.
        std::string settings_base_url;
        // Compared in order: when both settings are bad, the model's notice comes before the
        // address's.
        std::vector<std::string> notices;
        // True when no key was found or the variable's value was rejected. False when there is a
        // usable key, when the variable is deliberately empty, and under automation, where nobody
        // is there to answer.
        bool offer_api_key_dialog;
    } cases[] = {
        {{},
         std::nullopt,
         "",
         ApiKeySource::None,
         "gemini-flash-latest",
         "https://generativelanguage.googleapis.com",
         "",
         {},
         true},
        {{},
         "stored-1",
         "stored-1",
         ApiKeySource::SecretStore,
         "gemini-flash-latest",
         "https://generativelanguage.googleapis.com",
         "",
         {},
         false},
        {{{"GEMINI_API_KEY", "env-1"}, {"TIDEWISP_MODEL", "gemini-3.5-flash-lite"}},
         "stored-1",
         "env-1",
         ApiKeySource::Environment,
         "gemini-3.5-flash-lite",
         "https://generativelanguage.googleapis.com",
         "",
         {},
         false},
        // An empty variable means no key, and asks nothing.
        {{{"GEMINI_API_KEY", ""}},
         "stored-1",
         "",
         ApiKeySource::Environment,
         "gemini-flash-latest",
         "https://generativelanguage.googleapis.com",
         "",
         {},
         false},
        // A variable that cannot be a key is never sent, and the dialog says why.
        {{{"GEMINI_API_KEY", "AIza-key\r\nX-Injected: 1"}},
         "stored-1",
         "",
         ApiKeySource::Environment,
         "gemini-flash-latest",
         "https://generativelanguage.googleapis.com",
         "",
         {},
         true},
        {{{"TIDEWISP_AUTOMATION", "true"}},
         std::nullopt,
         "",
         ApiKeySource::None,
         "gemini-flash-latest",
         "https://generativelanguage.googleapis.com",
         "",
         {},
         false},
        {{{"GOOGLE_GEMINI_BASE_URL", "http://10.1.2.3:8089"}, {"TIDEWISP_MODEL", "Gemini/Pro"}},
         std::nullopt,
         "",
         ApiKeySource::None,
         "gemini-flash-latest",
         "https://generativelanguage.googleapis.com",
         "",
         {ignored_model, refused_base},
         true},
        {{{"GOOGLE_GEMINI_BASE_URL", "http://127.0.0.1:8089/"}},
         std::nullopt,
         "",
         ApiKeySource::None,
         "gemini-flash-latest",
         "http://127.0.0.1:8089",
         "http://127.0.0.1:8089/",
         {},
         true},
    };
    for (const auto& c : cases) {
        ShellPlatform platform = platformWith(c.variables);
        // Replaces the helper's null store. The capture by reference holds because the platform is
        // used within this turn of the loop.
        platform.stored_key = [&c] {
            return c.stored;
        };
        const auto plan = planShell(appDescriptor(), platform, Platform::Linux);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->api_key.value, c.key);
        EXPECT_EQ(plan->api_key.source, c.source);
        EXPECT_EQ(plan->model, c.model);
        EXPECT_EQ(plan->service_base, c.service_base);
        EXPECT_EQ(plan->notices, c.notices);
        EXPECT_EQ(plan->offer_api_key_dialog, c.offer_api_key_dialog);
        // The prefix test is enough for these rows, whose one accepted local address is 127.0.0.1.
        // A row using localhost or [::1] would need a column of its own.
        EXPECT_EQ(plan->service_without_proxy, c.service_base.starts_with("http://127."));
        EXPECT_EQ(plan->settings_base_url, c.settings_base_url);
        // Here an unset key and an unset address are passed as empty strings. settingsScript
        // writes the same text for those as for nullopt, so one expression serves every row.
        EXPECT_EQ(plan->settings_script, settingsScript(c.key, c.settings_base_url, c.model));
    }
}

// The key's value is already in the plan when its variable is listed for dropping, so removing the
// variable loses nothing. A variable set to nothing is listed as well.
TEST(PlanShell, TheKeyVariableIsDroppedOnEveryPlatform) {
    for (Platform system : {Platform::Linux, Platform::Windows}) {
        for (const char* value : {"k-1", ""}) {
            // Automation is switched on to keep the list down to this one name; without it the
            // debugging variables would be listed too.
            const auto plan = planShell(
                appDescriptor(),
                platformWith({{"GEMINI_API_KEY", value}, {"TIDEWISP_AUTOMATION", "true"}}), system);
            EXPECT_EQ(plan->api_key.value, value);
            EXPECT_EQ(plan->dropped_variables, std::vector<std::string>{"GEMINI_API_KEY"});
        }
    }
}

TEST(PlanShell, OneInstanceThatRemembersItsViewUnlessAutomating) {
    // Any value other than true, such as false, leaves the single instance in place.
    const struct {
        std::map<std::string, std::string> variables;
        bool single_instance;
    } cases[] = {
        {{}, true},
        {{{"TIDEWISP_AUTOMATION", "false"}}, true},
        {{{"TIDEWISP_AUTOMATION", "true"}}, false},
    };
    for (const auto& c : cases) {
        for (Platform system : {Platform::Linux, Platform::Windows}) {
            const auto plan = planShell(appDescriptor(), platformWith(c.variables), system);
            ASSERT_TRUE(plan.has_value());
            EXPECT_EQ(plan->application_id, "com.brookfold.tidewisp");
            EXPECT_EQ(plan->single_instance, c.single_instance);
            // Both settings turn off together under automation, so one column serves for the two.
            EXPECT_EQ(plan->remember_view_state, c.single_instance);
        }
    }
}

TEST(PlanShell, TheWindowStartsInThePagesOwnBackground) {
    // The chat pane's colour in the stylesheet the page is built from.
    std::ifstream in(TIDEWISP_SITE_CSS);
    // The empty braces make a default iterator, which marks the end of the stream. If the file
    // cannot be opened the text is empty, and the search below fails the test.
    const std::string css{std::istreambuf_iterator<char>(in), {}};
    // Matched character for character, so the stylesheet must be in this compact form, without
    // spaces around the braces or the colon.
    const std::string rule = ".bg-gray-800{background-color:rgb(";
    const std::size_t at = css.find(rule);
    ASSERT_NE(at, std::string::npos);
    std::istringstream channels(css.substr(at + rule.size()));
    int red = 0, green = 0, blue = 0;
    // Reads three numbers separated by white space: 1 2 3 gives red 1, green 2 and blue 3. With
    // commas the second read would fail and leave green and blue at 0.
    channels >> red >> green >> blue;
    // The casts are needed because braces do not allow an int variable to narrow to eight bits.
    const RgbColor page{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                        static_cast<std::uint8_t>(blue)};
    for (Platform system : {Platform::Linux, Platform::Windows}) {
        EXPECT_EQ(planShell(appDescriptor(), platformWith(), system)->background, page);
    }
}

TEST(PlanShell, DebuggingVariablesAreDroppedUnlessAutomating) {
    // These two names are dropped on Windows as well as on Linux. The lists are compared in order,
    // so the plan must name them in this sequence.
    const std::vector<std::string> inspector = {"WEBKIT_INSPECTOR_SERVER",
                                                "WEBKIT_INSPECTOR_HTTP_SERVER"};
    std::vector<std::string> windows = inspector;
    // Windows adds its own two names after the shared ones.
    windows.insert(windows.end(),
                   {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER"});
    // As elsewhere, yes and TRUE are not automation, so the full list is still dropped; the exact
    // word true empties it.
    const struct {
        Platform system;
        std::optional<std::string> automation;
        std::vector<std::string> dropped;
    } cases[] = {
        {Platform::Linux, std::nullopt, inspector},
        {Platform::Linux, "yes", inspector},
        {Platform::Linux, "true", {}},
        {Platform::Windows, std::nullopt, windows},
        {Platform::Windows, "TRUE", windows},
        {Platform::Windows, "true", {}},
    };
    for (const auto& c : cases) {
        // Set for the Linux rows too, where the name is not expected in the list: the platform
        // decides which debugging names are dropped. The inspector names are listed although no
        // row sets them.
        std::map<std::string, std::string> variables = {
            {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--remote-debugging-port=9229"}};
        if (c.automation) {
            variables["TIDEWISP_AUTOMATION"] = *c.automation;
        }
        const auto plan = planShell(appDescriptor(), platformWith(variables), c.system);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->dropped_variables, c.dropped) << c.automation.value_or("unset");
        // The switches never get into the arguments the shell passes itself.
        EXPECT_EQ(planWindowsShell(appDescriptor(), platformWith(variables))
                      ->browser_arguments.find("9229"),
                  std::string::npos);
    }
}

TEST(PlanShell, TheTraceOnLinux) {
    // The whole text must be a decimal number from 3 to 1023. That leaves out 0 to 2, the standard
    // streams, and any sign, space or trailing letter. 99999999999 does not fit an int and must
    // give nothing instead of a wrapped number.
    const struct {
        std::optional<std::string> value;
        std::optional<int> fd;
    } descriptors[] = {
        {"3", 3},
        {"1023", 1023},
        {std::nullopt, std::nullopt},
        {"2", std::nullopt},
        {"1024", std::nullopt},
        {"", std::nullopt},
        {"3x", std::nullopt},
        {"-4", std::nullopt},
        {" 5", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& c : descriptors) {
        std::map<std::string, std::string> variables;
        // An unset value is left out of the map, so the reader reports it as missing, which
        // differs from the row with an empty string.
        if (c.value) {
            variables["TIDEWISP_TRACE_FD"] = *c.value;
        }
        EXPECT_EQ(traceDescriptor(platformWith(variables).environment), c.fd)
            << c.value.value_or("unset");
    }

    // Automation is on so that the debugging names stay out of the lists and the trace variable
    // can be seen alone.
    const std::map<std::string, std::string> hooks = {{"TIDEWISP_TRACE_FD", "5"},
                                                      {"TIDEWISP_AUTOMATION", "true"}};
    const auto linux_plan = planLinuxShell(appDescriptor(), platformWith(hooks), false);
    // On Linux the trace variable is dropped even under automation, unlike the debugging names.
    EXPECT_EQ(linux_plan->dropped_variables, std::vector<std::string>{"TIDEWISP_TRACE_FD"});
    const auto windows_plan = planWindowsShell(appDescriptor(), platformWith(hooks));
    // Windows does not list the trace variable, although it is set here.
    EXPECT_TRUE(windows_plan->dropped_variables.empty());
}

} // namespace
} // namespace tidewisp
