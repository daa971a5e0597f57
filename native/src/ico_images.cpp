// ICO directory and 32-bit bitmap decoding (rows bottom first, BGRA, height counted twice for
// the AND mask that 32-bit pictures do not need).
#include "ico_images.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tidewisp {
namespace {

// Reads a little-endian number of `size` bytes, starting from the last and most significant one:
// 34 12 gives 0x12, then 0x1234. There is no bounds check here, so callers first make sure that
// the bytes exist.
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

// Gives nothing for a bitmap it does not handle, which icoPictures takes as a reason to skip the
// picture, not to fail.
std::optional<RgbaImage> decodeBitmap(std::span<const std::uint8_t> data) {
    if (data.size() < kBitmapHeaderSize) {
        return std::nullopt;
    }
    const auto width = static_cast<std::int32_t>(readLe(data, 4, 4));
    const auto doubled_height = static_cast<std::int32_t>(readLe(data, 8, 4));
    const std::uint32_t bits = readLe(data, 14, 2);
    const std::uint32_t compression = readLe(data, 16, 4);
    const std::uint32_t header = readLe(data, 0, 4);
    // The stored height covers picture and mask, so 32 by 64 means a 32 by 32 picture and an odd
    // height is refused. The 1024 limits keep the pixel data within 4 MiB, so the size products
    // below cannot overflow.
    if (bits != 32 || compression != 0 || width <= 0 || width > 1024 || doubled_height <= 0 ||
        doubled_height % 2 != 0 || doubled_height / 2 > 1024 || header < kBitmapHeaderSize) {
        return std::nullopt;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(doubled_height / 2);
    // The header length is compared first, so the subtraction cannot wrap below zero. Only the
    // colour rows have to be present; a missing mask is accepted.
    if (header > data.size() || data.size() - header < w * h * 4) {
        return std::nullopt;
    }
    RgbaImage image{std::vector<std::uint8_t>(w * h * 4), static_cast<std::uint32_t>(w),
                    static_cast<std::uint32_t>(h)};
    for (std::size_t row = 0; row < h; ++row) {
        // Turns the rows over: with h = 32, target row 0 comes from stored row 31.
        const std::uint8_t* source = data.data() + header + (h - 1 - row) * w * 4;
        std::uint8_t* target = image.pixels.data() + row * w * 4;
        for (std::size_t x = 0; x < w; ++x, source += 4, target += 4) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = source[3];
        }
    }
    return image;
}

} // namespace

Expected<std::vector<IcoPicture>, std::string> icoPictures(std::span<const std::uint8_t> file) {
    // The length test comes first because the reads after it need those bytes. Type 1 marks an
    // icon.
    if (file.size() < 6 || readLe(file, 0, 2) != 0 || readLe(file, 2, 2) != 1) {
        return Unexpected{std::string("not an icon file")};
    }
    const std::size_t count = readLe(file, 4, 2);
    if (file.size() < 6 + count * kDirectoryEntrySize) {
        return Unexpected{std::string("icon directory runs past the end of the file")};
    }
    std::vector<IcoPicture> pictures;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t entry = 6 + index * kDirectoryEntrySize;
        const std::size_t size = readLe(file, entry + 8, 4);
        const std::size_t offset = readLe(file, entry + 12, 4);
        // Subtracting after the offset test avoids a sum of two file-supplied numbers that could
        // overflow where size_t has 32 bits.
        if (offset > file.size() || file.size() - offset < size) {
            return Unexpected{"icon picture " + std::to_string(index + 1) +
                              " runs past the end of the file"};
        }
        const auto data = file.subspan(offset, size);
        if (data.size() >= kPngSignature.size() &&
            std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin())) {
            // The picture refers to the caller's bytes, which must outlive it.
            pictures.push_back({{}, data});
        } else if (auto bitmap = decodeBitmap(data)) {
            pictures.push_back({std::move(*bitmap), {}});
        }
    }
    // Skipped pictures leave no gap, so the list can be shorter than `count`, or empty, without an
    // error.
    return pictures;
}

} // namespace tidewisp
