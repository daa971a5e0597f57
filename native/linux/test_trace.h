// A test-only window into the shell's desktop behaviour: with TIDEWISP_TEST_TRACE naming a
// file, the shell appends one line per event the end-to-end tests check (the final context
// menu, the mute state, the zoom level). Without the variable nothing is written anywhere.
#pragma once

#include <string_view>

namespace tidewisp {

void traceForTests(std::string_view line);

} // namespace tidewisp
