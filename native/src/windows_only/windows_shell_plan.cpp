// The Windows parts of the shell plan, added to the shared plan.
#include "windows_only/windows_shell_plan.h"

namespace tidewisp {

Expected<WindowsShellPlan, std::string> planWindowsShell(const AppDescriptor& descriptor,
                                                         const ShellPlatform& platform) {
    const SecuritySettings& security = descriptor.settings.security;
    // WebView2 serves custom schemes as a host under http(s): "https://tidewisp." begins the
    // origin and every request URL of the scheme.
    const std::string scheme_host =
        (security.plain_http_origin ? "http://" : "https://") + std::string(kAppScheme) + ".";
    auto shared = planShell(descriptor, platform, scheme_host + "localhost");
    if (!shared) {
        return Unexpected{shared.error()};
    }
    WindowsShellPlan plan;
    static_cast<ShellPlan&>(plan) = std::move(*shared);
    plan.web_resource_filter = scheme_host + "*";
    plan.plain_http_origin = security.plain_http_origin;
    if (!plan.automation) {
        plan.dropped_variables.insert(plan.dropped_variables.end(),
                                      std::begin(kWebView2DebugVariables),
                                      std::end(kWebView2DebugVariables));
    }
    plan.browser_arguments =
        plan.window.extra_browser_switches.value_or(std::string(kDefaultWindowsBrowserArguments));
    if (plan.automation) {
        if (!plan.browser_arguments.empty())
            plan.browser_arguments += ' ';
        plan.browser_arguments += kWindowsAutomationBrowserArgument;
    }
    const RuntimeInstall& runtime = descriptor.settings.packaging.runtime_install;
    if (runtime.mode == RuntimeInstallMode::FixedRuntime) {
        plan.fixed_runtime_folder = runtime.fixed_runtime_path;
    }
    return plan;
}

} // namespace tidewisp
