// The app's one trace, for the benchmark and the end-to-end tests: given an open descriptor (the
// Linux shell plan's traceDescriptor), the shell writes one line per event to it, "<event>
// <wall-clock ms> [detail]": the start-up milestones, and the view state restored at start, which
// nothing else shows from outside. Without a descriptor nothing is formatted or written. The detail
// is never a setting: no key, no service address.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

// Marks the descriptor close-on-exec, so the web processes do not inherit it; nothing, or a
// descriptor that is not open, leaves the trace off.
void openTrace(std::optional<int> fd);

bool tracing();

void trace(std::string_view event, std::string_view detail = {});

// For a detail that costs something to make: `detail` runs only while the trace is on.
template <std::invocable MakeDetail> void trace(std::string_view event, MakeDetail&& detail) {
    if (tracing()) {
        const std::string text = detail();
        trace(event, text);
    }
}

} // namespace tidewisp
