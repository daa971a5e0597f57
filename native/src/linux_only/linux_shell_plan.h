// The Linux shell's plan: the shared plan (app/shell_plan.h) with Linux's origin and what only
// the Linux shell decides: WebKit's renderer, the page process's media plugins, byte ranges and
// the trace.
#pragma once

#include "app/shell_plan.h"
#include "linux_only/renderer_choice.h"

#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

// The trace for the benchmark and the end-to-end tests; unset, the app writes nothing more.
inline constexpr std::string_view kTraceVariable = "TIDEWISP_TRACE_FD";

struct LinuxShellPlan : ShellPlan {
    // WebKit's renderer, and the variable the shell sets for it before WebKit starts.
    RendererChoice renderer;
    // The page process's GStreamer gets only the plugins the page uses (media_plugin_choice.h);
    // false where the user set GStreamer's own plugin path or registry.
    bool limit_media_plugins = false;
};

// The descriptor the trace goes to: a number above standard error's. Read ahead of the plan, so
// that making the plan is timed too; the plan drops the variable.
std::optional<int> traceDescriptor(const EnvironmentReader& environment);

// `gpu_render_node`: a DRM render node opens.
Expected<LinuxShellPlan, std::string> planLinuxShell(const AppDescriptor& descriptor,
                                                     const ShellPlatform& platform,
                                                     bool gpu_render_node);

} // namespace tidewisp
