// The default window icon: the build step's bytes against an independent decode of the ICO,
// and the build step (the icon generator) itself on small hand-made icon files.
#include "app/default_window_icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace tidewisp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that can't be opened yields an empty vector and no error, so the caller has to check the
// size.
Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The top byte is widened before its shift because a byte promotes to int, where 0x80 << 24
// doesn't fit. Indexes aren't checked: the caller makes sure that at + 3 is inside the vector.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

void put16(Bytes& b, std::uint16_t v) {
    b.push_back(v & 0xFF), b.push_back(v >> 8);
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF), put16(b, v >> 16);
}

// A one-image ICO: 16 x 16, 32-bit BGRA rows bottom first, then the AND mask.
Bytes makeIco(const Bytes& bottom_up_bgra, const Bytes& mask, std::uint8_t size = 16,
              std::uint16_t bit_count = 32) {
    // The image is built before the directory because the directory entry stores its length.
    Bytes image;
    // Starts the 40-byte bitmap header. The height is doubled because it counts the colour rows
    // and the mask rows together: 32 for a 16-pixel icon.
    put32(image, 40), put32(image, size), put32(image, size * 2u);
    put16(image, 1), put16(image, bit_count);
    put32(image, 0), put32(image, size * size * 4u), put32(image, 0), put32(image, 0);
    put32(image, 0), put32(image, 0);
    image.insert(image.end(), bottom_up_bgra.begin(), bottom_up_bgra.end());
    image.insert(image.end(), mask.begin(), mask.end());
    Bytes ico;
    put16(ico, 0), put16(ico, 1), put16(ico, 1);
    ico.push_back(size), ico.push_back(size), ico.push_back(0), ico.push_back(0);
    // The entry says 32 bits whatever bit_count is, so a 24-bit case differs only in the bitmap
    // header.
    put16(ico, 1), put16(ico, 32), put32(ico, static_cast<std::uint32_t>(image.size()));
    // Offset of the image: 6 bytes of file header plus one 16-byte entry.
    put32(ico, 22);
    ico.insert(ico.end(), image.begin(), image.end());
    return ico;
}

struct GeneratorRun {
    bool succeeded;
    Bytes rgba;
};

// Runs the real generator as a separate process and reads the pixel bytes back from the C++ source
// it writes. The process id in the directory name keeps test processes running at the same time
// apart.
GeneratorRun runIconGenerator(const Bytes& ico) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tidewisp-icon-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto ico_path = dir / "in.ico";
    const auto cpp_path = dir / "out.cpp";
    // Without this, output left by an earlier run could pass for the result of a failed one.
    std::filesystem::remove(cpp_path);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // generator opens it.
    std::ofstream(ico_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    const std::string command = std::string("\"") + TIDEWISP_ICON_GENERATOR_PATH +
                                "\" window-icon " + ico_path.string() + " " + cpp_path.string() +
                                " >/dev/null 2>&1";
    GeneratorRun run{std::system(command.c_str()) == 0, {}};
    std::ifstream in(cpp_path);
    const std::string source((std::istreambuf_iterator<char>(in)), {});
    // Matches only two lower-case hex digits followed by a comma, so "0x1f," gives 31. A change in
    // how the generator prints bytes has to be followed here.
    const std::regex byte_pattern("0x([0-9a-f]{2}),");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), byte_pattern);
         it != std::sregex_iterator(); ++it) {
        run.rgba.push_back(static_cast<std::uint8_t>(std::stoi((*it)[1].str(), nullptr, 16)));
    }
    std::filesystem::remove_all(dir);
    return run;
}

TEST(DefaultWindowIcon, IsTheFirstImageOfTheIcoTopRowFirst) {
    const Bytes ico = readFile(TIDEWISP_ICON_ICO);
    // 22 bytes hold the file header and the first entry, which makes the reads at 6, 7 and 18
    // valid.
    ASSERT_GT(ico.size(), 22u);
    ASSERT_EQ(ico[6], 16);
    ASSERT_EQ(ico[7], 16);
    // The entry starts at byte 6 and keeps its image offset 12 bytes in, hence 18. The image's own
    // first field is its header length, and the pixels follow that header.
    const std::size_t image = le32(ico, 18);
    const std::size_t pixels = image + le32(ico, image);
    ASSERT_EQ(ico[image + 14], 32) << "first image must be a 32-bit bitmap";

    Bytes expected(kDefaultWindowIconBytes);
    for (std::size_t y = 0; y < 16; ++y) {
        for (std::size_t x = 0; x < 16; ++x) {
            // Flips the rows: the top row, y = 0, is read from file row 15, which starts 15 * 16 *
            // 4 = 960 bytes into the pixels. The lines below swap blue and red.
            const std::size_t from = pixels + ((15 - y) * 16 + x) * 4;
            const std::size_t to = (y * 16 + x) * 4;
            expected[to + 0] = ico[from + 2];
            expected[to + 1] = ico[from + 1];
            expected[to + 2] = ico[from + 0];
            expected[to + 3] = ico[from + 3];
        }
    }
    const Bytes actual(kDefaultWindowIconRgba, kDefaultWindowIconRgba + kDefaultWindowIconBytes);
    EXPECT_EQ(actual, expected);

    std::size_t visible = 0;
    // Starts at 3 and steps by 4 to visit only the alpha bytes.
    for (std::size_t i = 3; i < actual.size(); i += 4) {
        visible += actual[i] != 0;
    }
    EXPECT_GT(visible, 32u) << "a mark, not an empty square";
    EXPECT_LT(visible, 256u) << "with transparent corners";
}

TEST(IconBuildStep, ConvertsBgraBottomUpToRgbaTopDown) {
    Bytes bgra(1024, 0);
    // Bottom-left pixel of the file is the first pixel of the last row on screen.
    bgra[0] = 0x30, bgra[1] = 0x20, bgra[2] = 0x10, bgra[3] = 0x80;
    // Top-right pixel on screen is the last pixel of the file's pixel block.
    bgra[1020] = 0x03, bgra[1021] = 0x02, bgra[1022] = 0x01, bgra[1023] = 0xFF;
    // The mask has one bit per pixel with rows padded to 4 bytes, so 16 rows take 64 bytes.
    const GeneratorRun run = runIconGenerator(makeIco(bgra, Bytes(64, 0)));
    ASSERT_TRUE(run.succeeded);
    ASSERT_EQ(run.rgba.size(), 1024u);
    // A row is 64 bytes, so the last one starts at 960; the top-right pixel checked next is at 15
    // * 4 = 60.
    EXPECT_EQ(Bytes(run.rgba.begin() + 15 * 64, run.rgba.begin() + 15 * 64 + 4),
              (Bytes{0x10, 0x20, 0x30, 0x80}));
    EXPECT_EQ(Bytes(run.rgba.begin() + 60, run.rgba.begin() + 64), (Bytes{0x01, 0x02, 0x03, 0xFF}));
}

TEST(IconBuildStep, TakesTransparencyFromTheMaskWhenAlphaIsUnused) {
    Bytes bgra(1024, 0x7F);
    // Alpha must be zero in every pixel here, as that is what makes the mask decide.
    for (std::size_t i = 3; i < bgra.size(); i += 4) {
        bgra[i] = 0;
    }
    Bytes mask(64, 0);
    // Mask rows are stored bottom first too, so row 15 is the top one, and the highest bit is the
    // leftmost pixel.
    mask[15 * 4] = 0x80; // top row on screen, leftmost pixel: transparent
    const GeneratorRun run = runIconGenerator(makeIco(bgra, mask));
    ASSERT_TRUE(run.succeeded);
    ASSERT_EQ(run.rgba.size(), 1024u);
    EXPECT_EQ(run.rgba[3], 0x00);
    EXPECT_EQ(run.rgba[7], 0xFF);
    EXPECT_EQ(run.rgba[1023], 0xFF);
}

TEST(IconBuildStep, RefusesIconsItCannotDecode) {
    const Bytes bgra(1024, 0);
    const Bytes mask(64, 0);
    Bytes truncated = makeIco(bgra, mask);
    // Removes the 64 mask bytes and the last 36 pixel bytes, while the headers still promise the
    // full size.
    truncated.resize(truncated.size() - 100);
    Bytes png_first = makeIco(bgra, mask);
    // Byte 22 is where the image starts, so the PNG signature replaces the bitmap header's length
    // field.
    png_first[22] = 0x89, png_first[23] = 'P', png_first[24] = 'N', png_first[25] = 'G';
    Bytes not_an_icon = makeIco(bgra, mask);
    not_an_icon[2] = 2; // a cursor file
    // The other inputs declare 24 bits, measure 8 x 8, or end inside the file header.
    for (const Bytes& ico : {truncated, png_first, not_an_icon, makeIco(bgra, mask, 16, 24),
                             makeIco(Bytes(256, 0), Bytes(32, 0), 8), Bytes{0, 0, 1}}) {
        EXPECT_FALSE(runIconGenerator(ico).succeeded);
    }
}

} // namespace
} // namespace tidewisp
