// The descriptor checks and every derived value of the shell plan that all platforms share. What
// the app's own variables mean is decided here; the shells read the environment only for what
// belongs to their toolkit (DISPLAY, XDG_RUNTIME_DIR, GDK's and EGL's variables while the display
// opens) and copy it whole for the programs they start for the user.
#include "app/shell_plan.h"

#include "app/settings_script.h"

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

} // namespace

Expected<ShellPlan, std::string> planShell(const AppDescriptor& descriptor,
                                           const ShellPlatform& platform, std::string origin) {
    if (auto checked = checkDescriptor(descriptor); !checked) {
        return Unexpected{checked.error()};
    }
    const auto environment = [&](std::string_view name) -> std::optional<std::string> {
        return platform.environment ? platform.environment(name) : std::nullopt;
    };
    const AppSettings& settings = descriptor.settings;

    ShellPlan plan;
    plan.window = settings.window_specs.front();
    plan.background = kPageBackground;
    plan.window_icon = descriptor.default_window_icon;
    plan.app_version = descriptor.product.app_version;
    plan.origin = std::move(origin);
    plan.start_url = startUrlFor(plan.window, plan.origin);

    plan.automation = environment(kAutomationVariable) == "true";
    if (environment(kApiKeyVariable)) {
        plan.dropped_variables.emplace_back(kApiKeyVariable);
    }
    if (!plan.automation) {
        plan.dropped_variables.insert(plan.dropped_variables.end(), std::begin(kInspectorVariables),
                                      std::end(kInspectorVariables));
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
    // No key anywhere, or one that cannot be a key: the dialog says which.
    plan.offer_api_key_dialog =
        (plan.api_key.source == ApiKeySource::None || plan.api_key.problem) && !plan.automation;
    plan.settings_script = settingsScript(plan.api_key.value, plan.settings_base_url, plan.model);

    plan.profile_folder_name = settings.packaging.bundle_id;
    plan.application_id = settings.packaging.bundle_id;
    plan.single_instance = !plan.automation;
    plan.remember_view_state = !plan.automation;

    plan.assets = descriptor.assets;
    plan.protocol = AssetProtocol{plan.origin, plan.assets.get()};
    return plan;
}

} // namespace tidewisp
