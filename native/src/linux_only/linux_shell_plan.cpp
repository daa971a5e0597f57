// The Linux parts of the shell plan, added to the shared plan.
#include "linux_only/linux_shell_plan.h"

#include "linux_only/media_plugin_choice.h"

#include <algorithm>

namespace tidewisp {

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

Expected<LinuxShellPlan, std::string> planLinuxShell(const AppDescriptor& descriptor,
                                                     const ShellPlatform& platform,
                                                     bool gpu_render_node) {
    auto shared = planShell(descriptor, platform, std::string(kLinuxOrigin));
    if (!shared) {
        return Unexpected{shared.error()};
    }
    const auto environment = [&](std::string_view name) -> std::optional<std::string> {
        return platform.environment ? platform.environment(name) : std::nullopt;
    };
    LinuxShellPlan plan;
    static_cast<ShellPlan&>(plan) = std::move(*shared);
    plan.renderer = chooseRenderer(environment(kDisableDmabufVariable), gpu_render_node);
    if (environment(kTraceVariable)) {
        // Neither the web processes nor their descriptors see the trace.
        plan.dropped_variables.emplace_back(kTraceVariable);
    }
    plan.limit_media_plugins =
        std::none_of(std::begin(kMediaPluginUserVariables), std::end(kMediaPluginUserVariables),
                     [&](std::string_view name) { return environment(name).has_value(); });
    // WebKitGTK cannot play media from the scheme, yet its media sniffer asks for the first
    // bytes of the music; answered whole, it read all 7.7 MB. WebView2 plays from the scheme as
    // it is answered now, so Windows keeps whole answers.
    plan.protocol.answers_ranges = true;
    // The page fetches the music itself and appends it as it arrives: decoded whole first, its
    // first byte waited tens of milliseconds (hundreds on a busy machine), and the whole file sat
    // in this process meanwhile. The Linux stream decodes as WebKit reads it.
    plan.protocol.streams_from = 1024 * 1024;
    return plan;
}

} // namespace tidewisp
