// The descriptor checks and every derived value of the shell plan. What the app's own variables
// mean is decided here; the shells read the environment only for what belongs to their toolkit
// (DISPLAY, XDG_RUNTIME_DIR, GDK's and EGL's variables while the display opens) and copy it
// whole for the programs they start for the user.
#include "app/shell_plan.h"

#include "app/settings_script.h"
#include "linux_only/media_plugin_choice.h"

#include <algorithm>

namespace tidewisp {
namespace {

// The home page's chat pane (bg-gray-800), the colour most of the first frame has.
constexpr RgbColor kPageBackground{31, 41, 55};

Expected<void, std::string> checkDescriptor(const AppDescriptor& descriptor) {
    const AppSettings& settings = descriptor.settings;
    if (settings.window_specs.empty()) {
        return Unexpected{std::string("the descriptor lists no window")};
    }
    for (const WindowSpec& spec : settings.window_specs) {
        if (!isValidWindowLabel(spec.window_id)) {
            return Unexpected{"window label \"" + spec.window_id +
                              "\" may hold only letters, digits, \"-\", \"/\", \":\" and \"_\""};
        }
    }
    if (settings.window_specs.size() > 1) {
        return Unexpected{std::string("this shell hosts exactly one window")};
    }
    if (!std::holds_alternative<LocalFolder>(settings.front_end.front_end_dir)) {
        return Unexpected{std::string("pages from a server are not supported by this build")};
    }
    if (!descriptor.assets) {
        return Unexpected{std::string("the descriptor carries no asset bundle")};
    }
    return {};
}

// WebView2 serves custom schemes as a host under http(s): "https://tidewisp." begins the
// origin and every request URL of the scheme.
std::string webViewSchemeHost(const SecuritySettings& security) {
    return (security.plain_http_origin ? "http://" : "https://") + std::string(kAppScheme) + ".";
}

std::string originFor(Platform platform, const SecuritySettings& security) {
    if (platform == Platform::Linux) {
        return std::string(kLinuxOrigin);
    }
    return webViewSchemeHost(security) + "localhost";
}

} // namespace

std::optional<int> traceDescriptor(const EnvironmentReader& environment) {
    const std::optional<std::string> value =
        environment ? environment(kTraceVariable) : std::nullopt;
    if (!value || value->empty() || value->size() > 4 ||
        !std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int fd = std::stoi(*value);
    return fd > 2 && fd < 1024 ? std::optional<int>(fd) : std::nullopt;
}

Expected<ShellPlan, std::string> planShell(const AppDescriptor& descriptor,
                                           const ShellPlatform& platform) {
    if (auto checked = checkDescriptor(descriptor); !checked) {
        return Unexpected{checked.error()};
    }
    const auto environment = [&](std::string_view name) -> std::optional<std::string> {
        return platform.environment ? platform.environment(name) : std::nullopt;
    };
    const AppSettings& settings = descriptor.settings;
    const bool windows = platform.system == Platform::Windows;

    ShellPlan plan;
    plan.window = settings.window_specs.front();
    plan.background = kPageBackground;
    plan.window_icon = descriptor.default_window_icon;
    plan.app_version = descriptor.product.app_version;
    plan.origin = originFor(platform.system, settings.security);
    plan.start_url = startUrlFor(plan.window, plan.origin);
    if (windows) {
        plan.web_resource_filter = webViewSchemeHost(settings.security) + "*";
        plan.plain_http_origin = settings.security.plain_http_origin;
    }

    plan.automation = environment(kAutomationVariable) == "true";
    if (environment(kApiKeyVariable)) {
        plan.dropped_variables.emplace_back(kApiKeyVariable);
    }
    if (!plan.automation) {
        plan.dropped_variables.insert(plan.dropped_variables.end(), std::begin(kInspectorVariables),
                                      std::end(kInspectorVariables));
        if (windows) {
            plan.dropped_variables.insert(plan.dropped_variables.end(),
                                          std::begin(kWebView2DebugVariables),
                                          std::end(kWebView2DebugVariables));
        }
    }
    const ModelChoice model = chooseModel(environment(kModelVariable));
    plan.model = model.model;
    if (model.problem) {
        plan.notices.push_back(std::string(kModelVariable) + " ignored: " + *model.problem +
                               "; using " + plan.model);
    }
    const ServiceBase base = chooseServiceBase(environment(kApiBaseUrlVariable));
    plan.settings_base_url = base.url;
    plan.service_base = effectiveServiceBase(base);
    plan.service_without_proxy = base.on_this_machine;
    if (base.refusal) {
        plan.notices.push_back(std::string(kApiBaseUrlVariable) + " refused: " + *base.refusal +
                               "; using " + std::string(kPublicEndpoint));
    }
    plan.api_key = chooseApiKey(environment(kApiKeyVariable), [&] {
        return platform.stored_key ? platform.stored_key() : std::nullopt;
    });
    plan.offer_api_key_dialog = plan.api_key.source == ApiKeySource::None && !plan.automation;
    plan.settings_script = settingsScript(plan.api_key.value, plan.settings_base_url, plan.model);

    plan.profile_folder_name = settings.packaging.bundle_id;
    plan.application_id = settings.packaging.bundle_id;
    plan.single_instance = !plan.automation;
    plan.remember_view_state = !plan.automation;
    if (windows) {
        plan.browser_arguments = plan.window.extra_browser_switches.value_or(
            std::string(kDefaultWindowsBrowserArguments));
        if (plan.automation) {
            if (!plan.browser_arguments.empty())
                plan.browser_arguments += ' ';
            plan.browser_arguments += kWindowsAutomationBrowserArgument;
        }
        const RuntimeInstall& runtime = settings.packaging.runtime_install;
        if (runtime.mode == RuntimeInstallMode::FixedRuntime) {
            plan.fixed_runtime_folder = runtime.fixed_runtime_path;
        }
    } else {
        plan.renderer =
            chooseRenderer(environment(kDisableDmabufVariable), platform.gpu_render_node);
        if (environment(kTraceVariable)) {
            // Neither the web processes nor their descriptors see the trace.
            plan.dropped_variables.emplace_back(kTraceVariable);
        }
        plan.limit_media_plugins =
            std::none_of(std::begin(kMediaPluginUserVariables), std::end(kMediaPluginUserVariables),
                         [&](std::string_view name) { return environment(name).has_value(); });
    }

    plan.assets = descriptor.assets;
    plan.protocol = AssetProtocol{plan.origin, plan.assets.get()};
    // WebKitGTK cannot play media from the scheme, yet its media sniffer asks for the first
    // bytes of the music; answered whole, it read all 7.7 MB. WebView2 plays from the scheme as
    // it is answered now, so Windows keeps whole answers.
    plan.protocol.answers_ranges = platform.system == Platform::Linux;
    // The page fetches the music itself and appends it as it arrives: decoded whole first, its
    // first byte waited tens of milliseconds (hundreds on a busy machine), and the whole file sat
    // in this process meanwhile. The Linux stream decodes as WebKit reads it.
    if (platform.system == Platform::Linux) {
        plan.protocol.streams_from = 1024 * 1024;
    }
    return plan;
}

} // namespace tidewisp
