// A decoded picture: the window icon the descriptor carries and the ICO reader's bitmaps.
#pragma once

#include <cstdint>
#include <vector>

namespace tidewisp {

struct RgbaImage {
    std::vector<std::uint8_t> pixels; // rows top first, each pixel R, G, B, A
    std::uint32_t pixel_width = 0;
    std::uint32_t pixel_height = 0;
};

} // namespace tidewisp
