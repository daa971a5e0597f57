// Start-up milestones for the benchmark only. When TIDEWISP_TRACE_FD names an open file
// descriptor, the shell writes one line per milestone to it, "<milestone> <wall-clock ms>
// [detail]"; otherwise every call does nothing and the app prints nothing more. The detail is
// never a setting: no key, no service address.
#pragma once

#include <string_view>

namespace tidewisp {

// Reads TIDEWISP_TRACE_FD once and removes it, so the web processes neither see it nor inherit
// the descriptor.
void openStartupTrace();

void traceMilestone(std::string_view milestone, std::string_view detail = {});

} // namespace tidewisp
