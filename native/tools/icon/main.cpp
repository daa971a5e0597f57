// tidewisp-icon-gen: the build's uses of the application icon, read by the core's ICO reader.
//   tidewisp-icon-gen window-icon ICO OUT.cpp
//     the first picture, a 16 x 16 bitmap, as the C++ definition of kDefaultWindowIconRgba;
//   tidewisp-icon-gen hicolor ICO OUT_DIR NAME
//     every picture as OUT_DIR/{W}x{H}/apps/NAME.png, so the desktop gets the icon at each size
//     Windows gets it: PNG pictures copied, bitmaps written as PNG with their alpha.
// Writes nothing when the icon cannot serve, and says why.
#include "app/default_window_icon.h"
#include "base/hex_digits.h"
#include "desktop/ico_images.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace tidewisp;

namespace {

using Bytes = std::vector<std::uint8_t>;
using PictureBytes = std::span<const std::uint8_t>;

std::string ico_path; // for messages

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "tidewisp-icon-gen: %s: %s\n", ico_path.c_str(), why.c_str());
    std::exit(1);
}

Bytes readIco() {
    std::ifstream in(ico_path, std::ios::binary);
    if (!in) {
        fail("cannot be read");
    }
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "tidewisp-icon-gen: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

std::vector<PictureBytes> everyPicture(const Bytes& file) {
    auto pictures = icoPictureBytes(file);
    if (!pictures) {
        fail(pictures.error());
    }
    if (pictures->empty()) {
        fail("the icon file holds no picture");
    }
    return std::move(*pictures);
}

IcoPicture decoded(PictureBytes bytes, std::size_t index) {
    auto picture = decodeIcoPicture(bytes);
    if (!picture) {
        fail("picture " + std::to_string(index + 1) + " cannot be used: " + picture.error());
    }
    return std::move(*picture);
}

std::string windowIconSource(const RgbaImage& image) {
    std::string body;
    const std::size_t row_bytes = image.pixel_width * 4;
    for (std::size_t y = 0; y < image.pixel_height; ++y) {
        body += "   ";
        for (std::size_t x = 0; x < row_bytes; ++x) {
            const std::uint8_t byte = image.pixels[y * row_bytes + x];
            body += " 0x";
            body += hexDigit(byte >> 4);
            body += hexDigit(byte);
            body += ',';
        }
        body += '\n';
    }
    return "// Generated at build time from the first picture of " +
           fs::path(ico_path).filename().string() +
           "; do not edit.\n"
           "#include \"app/default_window_icon.h\"\n\n"
           "namespace tidewisp {\n\n"
           "const std::uint8_t kDefaultWindowIconRgba[kDefaultWindowIconBytes] = {\n" +
           body + "};\n\n} // namespace tidewisp\n";
}

void writeWindowIcon(const fs::path& out) {
    const IcoPicture first = decoded(everyPicture(readIco()).front(), 0);
    if (!first.png.empty()) {
        fail("the first picture is a PNG, not a bitmap");
    }
    const RgbaImage& image = first.rgba;
    if (image.pixel_width != kDefaultWindowIconSize ||
        image.pixel_height != kDefaultWindowIconSize) {
        fail("the first picture is " + std::to_string(image.pixel_width) + " x " +
             std::to_string(image.pixel_height) + ", not " +
             std::to_string(kDefaultWindowIconSize) + " x " +
             std::to_string(kDefaultWindowIconSize));
    }
    writeFile(out, windowIconSource(image));
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

void appendChunk(std::string& png, std::string_view type, std::string_view data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type) + std::string(data);
    png += typed;
    appendBigEndian(
        png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                              static_cast<uInt>(typed.size()))));
}

// 8-bit RGBA, no interlace, filter "none" on every row, deflated at zlib's best.
std::string pngOf(const RgbaImage& image) {
    const std::size_t row_bytes = image.pixel_width * 4;
    std::string raw;
    for (std::size_t y = 0; y < image.pixel_height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(image.pixels.data()) + y * row_bytes, row_bytes);
    }
    uLongf deflated_size = compressBound(static_cast<uLong>(raw.size()));
    std::string deflated(deflated_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflated_size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        fail("zlib could not compress a picture");
    }
    deflated.resize(deflated_size);

    std::string header;
    appendBigEndian(header, image.pixel_width);
    appendBigEndian(header, image.pixel_height);
    header += std::string{8, 6, 0, 0, 0}; // depth, colour type RGBA, compression, filter, interlace
    std::string png = "\x89PNG\r\n\x1A\n";
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", deflated);
    appendChunk(png, "IEND", "");
    return png;
}

// Width and height from a PNG picture's header chunk.
std::pair<std::uint32_t, std::uint32_t> pngSize(PictureBytes png, std::size_t index) {
    const auto at = [&](std::size_t offset) {
        return std::uint32_t{png[offset]} << 24 | std::uint32_t{png[offset + 1]} << 16 |
               std::uint32_t{png[offset + 2]} << 8 | std::uint32_t{png[offset + 3]};
    };
    if (png.size() < 24 || std::string_view(reinterpret_cast<const char*>(&png[12]), 4) != "IHDR") {
        fail("picture " + std::to_string(index + 1) + " is a PNG without its header");
    }
    return {at(16), at(20)};
}

void writeHicolor(const fs::path& out_dir, const std::string& name) {
    const Bytes file = readIco();
    const auto pictures = everyPicture(file);
    for (std::size_t index = 0; index < pictures.size(); ++index) {
        const IcoPicture picture = decoded(pictures[index], index);
        const bool is_png = !picture.png.empty();
        const auto [width, height] =
            is_png ? pngSize(picture.png, index)
                   : std::pair{picture.rgba.pixel_width, picture.rgba.pixel_height};
        const fs::path folder =
            out_dir / (std::to_string(width) + "x" + std::to_string(height)) / "apps";
        fs::create_directories(folder);
        writeFile(folder / (name + ".png"),
                  is_png ? std::string(picture.png.begin(), picture.png.end())
                         : pngOf(picture.rgba));
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "window-icon") {
        ico_path = args[1];
        writeWindowIcon(args[2]);
        return 0;
    }
    if (args.size() == 4 && args[0] == "hicolor") {
        ico_path = args[1];
        writeHicolor(args[2], std::string(args[3]));
        return 0;
    }
    std::fprintf(stderr, "usage: tidewisp-icon-gen window-icon ICO OUT.cpp\n"
                         "       tidewisp-icon-gen hicolor ICO OUT_DIR NAME\n");
    return 2;
}
