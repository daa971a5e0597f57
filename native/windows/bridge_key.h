// The page-bridge key: 16 bytes from the system's preferred random source.
#pragma once

#include "../src/expected.h"

#include <array>
#include <cstdint>
#include <string>

namespace tidewisp::windows {

using BridgeKey = std::array<std::uint8_t, 16>;

// The error text names the failing call; there is no weaker fallback source.
Expected<BridgeKey, std::string> drawBridgeKey();

} // namespace tidewisp::windows
