// Every picture of an ICO file, for a window icon list: 32-bit bitmaps decoded to RGBA, PNG
// pictures handed on as their bytes for the toolkit's own decoder.
#pragma once

#include "app_descriptor.h"
#include "expected.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tidewisp {

struct IcoPicture {
    RgbaImage rgba;                    // filled for bitmap pictures
    std::span<const std::uint8_t> png; // non-empty for PNG pictures, within the file's bytes
};

// Pictures in directory order. Bitmaps of other depths than 32 bits are skipped; a file whose
// directory or pictures run past its end is an error.
Expected<std::vector<IcoPicture>, std::string> icoPictures(std::span<const std::uint8_t> file);

} // namespace tidewisp
