// ICO directory and 32-bit bitmap decoding (rows bottom first, BGRA, height counted twice for
// the AND mask, which only pictures without alpha need).
#include "desktop/ico_images.h"

#include <algorithm>
#include <array>

namespace tidewisp {
namespace {

// Splits an icon file into byte ranges and turns each into a picture. icoPictures takes the ranges
// from icoPictureBytes and passes each to decodeIcoPicture, which hands PNG data through and gives
// everything else to decodeBitmap. Numbers are read through readLe, which checks no bounds itself,
// so callers compare sizes before they call it.
std::uint32_t readLe(std::span<const std::uint8_t> bytes, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
    }
    return value;
}

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kDirectoryEntrySize = 16;
constexpr std::size_t kBitmapHeaderSize = 40;
// Bounds both sides of a bitmap, so a decoded picture takes at most 4 MiB and the size products
// below cannot overflow.
constexpr std::int32_t kMaxSide = 1024;

using Decoded = Expected<RgbaImage, std::string>;

Decoded failed(std::string why) {
    return Unexpected{std::move(why)};
}

// Where no pixel has alpha, the AND mask (1 bit a pixel, rows bottom first, each padded to 32
// bits) marks the transparent ones; the others are opaque.
bool applyAndMask(RgbaImage& image, std::span<const std::uint8_t> mask) {
    const std::size_t w = image.pixel_width;
    const std::size_t h = image.pixel_height;
    // Rounds up to whole 32-bit units: a row 48 pixels wide needs 6 bytes but takes 8.
    const std::size_t row_bytes = (w + 31) / 32 * 4;
    if (mask.size() < row_bytes * h) {
        return false;
    }
    for (std::size_t row = 0; row < h; ++row) {
        const std::uint8_t* bits = mask.data() + (h - 1 - row) * row_bytes;
        for (std::size_t x = 0; x < w; ++x) {
            // The leftmost pixel is the top bit of its byte: x = 10 is bit 5 of byte 1.
            const bool transparent = (bits[x / 8] >> (7 - x % 8)) & 1;
            image.pixels[(row * w + x) * 4 + 3] = transparent ? 0x00 : 0xFF;
        }
    }
    return true;
}

Decoded decodeBitmap(std::span<const std::uint8_t> data) {
    if (data.size() < kBitmapHeaderSize) {
        return failed("its bitmap header is cut short");
    }
    const std::uint32_t header = readLe(data, 0, 4);
    const auto width = static_cast<std::int32_t>(readLe(data, 4, 4));
    const auto doubled_height = static_cast<std::int32_t>(readLe(data, 8, 4));
    const std::uint32_t bits = readLe(data, 14, 2);
    const std::uint32_t compression = readLe(data, 16, 4);
    if (bits != 32 || compression != 0) {
        return failed("it has " + std::to_string(bits) + " bits per pixel (compression " +
                      std::to_string(compression) + "), not 32 uncompressed");
    }
    // The signed values are checked before they are converted to sizes, so a negative height,
    // which bitmaps use for top-down rows, is refused here. A 32 by 32 picture states a height of
    // 64, hence the test for an even number and the halving.
    if (header < kBitmapHeaderSize || width <= 0 || width > kMaxSide || doubled_height <= 0 ||
        doubled_height % 2 != 0 || doubled_height / 2 > kMaxSide) {
        return failed("its bitmap header is not one of an icon picture");
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(doubled_height / 2);
    // The header's stated size is also where the pixels start. Comparing it with the data size
    // first keeps the subtraction from wrapping.
    if (header > data.size() || data.size() - header < w * h * 4) {
        return failed("its pixels run past its end");
    }
    RgbaImage image{std::vector<std::uint8_t>(w * h * 4), static_cast<std::uint32_t>(w),
                    static_cast<std::uint32_t>(h)};
    // A single pixel with non-zero alpha makes the stored alpha count for the whole picture. If
    // all are zero, the picture would come out invisible, so the mask decides instead.
    bool alpha_in_use = false;
    for (std::size_t row = 0; row < h; ++row) {
        // Row 0 of the result comes from the last stored row, and the copy below swaps blue and
        // red to turn BGRA into RGBA.
        const std::uint8_t* source = data.data() + header + (h - 1 - row) * w * 4;
        std::uint8_t* target = image.pixels.data() + row * w * 4;
        for (std::size_t x = 0; x < w; ++x, source += 4, target += 4) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = source[3];
            alpha_in_use = alpha_in_use || source[3] != 0;
        }
    }
    // The mask follows directly after the pixels. Its length is checked only when it is needed, so
    // a picture with alpha is accepted even if its mask is missing.
    if (!alpha_in_use && !applyAndMask(image, data.subspan(header + w * h * 4))) {
        return failed("it has no alpha and its AND mask runs past its end");
    }
    return image;
}

} // namespace

Expected<std::vector<std::span<const std::uint8_t>>, std::string>
icoPictureBytes(std::span<const std::uint8_t> file) {
    if (file.size() < 6 || readLe(file, 0, 2) != 0 || readLe(file, 2, 2) != 1) {
        return Unexpected{std::string("not an icon file")};
    }
    const std::size_t count = readLe(file, 4, 2);
    // Covers all entries at once, so the reads in the loop stay in bounds: two pictures need 6 +
    // 32 = 38 bytes. A count of zero passes and gives an empty list.
    if (file.size() < 6 + count * kDirectoryEntrySize) {
        return Unexpected{std::string("icon directory runs past the end of the file")};
    }
    std::vector<std::span<const std::uint8_t>> pictures;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t entry = 6 + index * kDirectoryEntrySize;
        const std::size_t size = readLe(file, entry + 8, 4);
        const std::size_t offset = readLe(file, entry + 12, 4);
        // Subtracting after the offset check avoids the sum of offset and size, which could
        // overflow where std::size_t has 32 bits.
        if (offset > file.size() || file.size() - offset < size) {
            return Unexpected{"icon picture " + std::to_string(index + 1) +
                              " runs past the end of the file"};
        }
        pictures.push_back(file.subspan(offset, size));
    }
    return pictures;
}

Expected<IcoPicture, std::string> decodeIcoPicture(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= kPngSignature.size() &&
        std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
        // The PNG is recognised by its signature alone and not copied: the span points into the
        // caller's bytes, which must outlive the picture.
        return IcoPicture{{}, bytes};
    }
    auto bitmap = decodeBitmap(bytes);
    if (!bitmap) {
        return Unexpected{bitmap.error()};
    }
    return IcoPicture{std::move(*bitmap), {}};
}

Expected<std::vector<IcoPicture>, std::string> icoPictures(std::span<const std::uint8_t> file) {
    auto all_bytes = icoPictureBytes(file);
    if (!all_bytes) {
        return Unexpected{all_bytes.error()};
    }
    std::vector<IcoPicture> pictures;
    for (const auto bytes : *all_bytes) {
        // The reason for a refusal is dropped along with the picture, so positions in the result
        // can differ from those in the directory, and the list may be empty without an error.
        if (auto picture = decodeIcoPicture(bytes)) {
            pictures.push_back(std::move(*picture));
        }
    }
    return pictures;
}

} // namespace tidewisp
