// Start-up milestones for the benchmark only. Given an open file descriptor (the shell plan's
// startupTraceDescriptor), the shell writes one line per milestone to it, "<milestone> <wall-clock
// ms> [detail]"; otherwise every call does nothing and the app prints nothing more. The detail is
// never a setting: no key, no service address.
#pragma once

#include <optional>
#include <string_view>

namespace tidewisp {

// Marks the descriptor close-on-exec, so the web processes do not inherit it; nothing, or a
// descriptor that is not open, leaves the trace off.
void openStartupTrace(std::optional<int> fd);

void traceMilestone(std::string_view milestone, std::string_view detail = {});

} // namespace tidewisp
