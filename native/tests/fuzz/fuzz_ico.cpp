// Fuzz target: the ICO reader either refuses a file with a one-line reason or gives pictures
// that are what they claim: a PNG lies within the file's bytes, a bitmap has exactly four bytes
// for each of its pixels, and none is empty or over 1024 pixels a side.
#include "desktop/ico_images.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const auto pictures = tidewisp::icoPictures(file);
    if (!pictures) {
        if (pictures.error().empty() || pictures.error().find('\n') != std::string::npos) {
            std::abort();
        }
        return 0;
    }
    for (const tidewisp::IcoPicture& picture : *pictures) {
        if (!picture.png.empty()) {
            if (picture.png.data() < data ||
                picture.png.data() + picture.png.size() > data + size) {
                std::abort();
            }
            continue;
        }
        const tidewisp::RgbaImage& image = picture.rgba;
        if (image.pixel_width == 0 || image.pixel_height == 0 || image.pixel_width > 1024 ||
            image.pixel_height > 1024 ||
            image.pixels.size() != std::size_t{image.pixel_width} * image.pixel_height * 4) {
            std::abort();
        }
    }
    return 0;
}
