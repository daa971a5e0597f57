// A test-only window into the shell's desktop behaviour: given a file (the shell plan's
// test_trace_file), the shell appends one line per event the end-to-end tests check (the final
// context menu, the mute state, the zoom level). Without one nothing is written anywhere.
#pragma once

#include <string>
#include <string_view>

namespace tidewisp {

// "" turns the trace off.
void traceTestsTo(std::string file);

void traceForTests(std::string_view line);

} // namespace tidewisp
