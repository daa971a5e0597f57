// Every picture of an ICO file, for a window icon list: 32-bit bitmaps decoded to RGBA, PNG
// pictures handed on as their bytes for the toolkit's own decoder. The one reader of the format:
// the Linux shell (its window icon list; Windows reads the exe's icon resource itself), and the
// build's icon generator for the default window icon and the icon theme.
#pragma once

#include "base/expected.h"
#include "base/rgba_image.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tidewisp {

struct IcoPicture {
    RgbaImage rgba;                    // filled for bitmap pictures
    std::span<const std::uint8_t> png; // non-empty for PNG pictures, within the file's bytes
};

// Pictures in directory order. Bitmaps that decodeIcoPicture refuses are skipped; a file whose
// directory or pictures run past its end is an error.
Expected<std::vector<IcoPicture>, std::string> icoPictures(std::span<const std::uint8_t> file);

// Each picture's bytes, in directory order, within the file's bytes; an error when the file is
// not an icon file or its directory or a picture runs past its end.
Expected<std::vector<std::span<const std::uint8_t>>, std::string>
icoPictureBytes(std::span<const std::uint8_t> file);

// One picture's bytes: a PNG handed on, a 32-bit uncompressed bitmap decoded (its alpha, or
// where no pixel has any, the AND mask's transparency, as Windows draws such old-style
// pictures); anything else is an error that says why.
Expected<IcoPicture, std::string> decodeIcoPicture(std::span<const std::uint8_t> bytes);

} // namespace tidewisp
