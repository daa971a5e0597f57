// The bundle format's out-of-line parts: the slot of a key, and the stored-block form of a
// Brotli stream (RFC 7932, section 9.2), written by the generator and read by the lookup.
#include "bundle/bundle_format.h"

#include <algorithm>

namespace tidewisp {
namespace {

// Writes bits least significant first, as Brotli reads them.
struct BitWriter {
    std::vector<std::uint8_t> bytes;
    unsigned used = 8; // bits used in the last byte

    void write(std::uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << used);
            ++used;
        }
    }
    void padToByte() { used = 8; }
};

// Reads a Brotli stream's bits, least significant first.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::optional<std::uint32_t> read(unsigned count) {
        if (position_ + count > bytes_.size() * 8) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i, ++position_) {
            value |= ((bytes_[position_ / 8] >> (position_ % 8)) & 1u) << i;
        }
        return value;
    }

    // Skips to the next byte boundary; the skipped bits must be zero.
    bool alignToByte() {
        while (position_ % 8 != 0) {
            if (read(1) != 0u) {
                return false;
            }
        }
        return true;
    }

    std::size_t bytePosition() const { return position_ / 8; }
    void skipBytes(std::size_t count) { position_ += count * 8; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// WBITS 18 to 24 is a set bit, then WBITS - 17 in three bits.
static_assert(kStreamWindowBits >= 18 && kStreamWindowBits <= 24);
constexpr std::uint32_t kWindowCode = kStreamWindowBits - 17;

} // namespace

std::optional<std::size_t> perfectHashSlot(std::uint64_t hash_key,
                                           std::span<const Displacement> displacements,
                                           std::size_t entry_count, std::string_view key) {
    if (displacements.empty() || entry_count == 0) {
        return std::nullopt;
    }
    return slotFor(splitKeyHash(hash_key, key), displacements,
                   static_cast<std::uint32_t>(entry_count));
}

std::vector<std::uint8_t> storedStream(std::span<const std::uint8_t> content) {
    BitWriter out;
    out.write(1, 1);
    out.write(kWindowCode, 3);
    for (std::size_t offset = 0; offset < content.size(); offset += kStoredBlockSize) {
        const std::size_t length = std::min(kStoredBlockSize, content.size() - offset);
        const auto length_minus_one = static_cast<std::uint32_t>(length - 1);
        unsigned nibbles = 4;
        while (nibbles < 6 && (length_minus_one >> (4 * nibbles)) != 0) {
            ++nibbles;
        }
        out.write(0, 1);           // ISLAST
        out.write(nibbles - 4, 2); // MNIBBLES
        out.write(length_minus_one, 4 * nibbles);
        out.write(1, 1); // ISUNCOMPRESSED
        out.padToByte();
        const auto block = content.subspan(offset, length);
        out.bytes.insert(out.bytes.end(), block.begin(), block.end());
    }
    out.write(1, 1); // ISLAST
    out.write(1, 1); // ISLASTEMPTY
    return out.bytes;
}

std::optional<std::vector<StoredBlock>> storedBlocksOf(std::span<const std::uint8_t> stream,
                                                       std::size_t decoded_size) {
    BitReader bits(stream);
    const auto window_flag = bits.read(1);
    if (!window_flag) {
        return std::nullopt;
    }
    if (*window_flag == 1) {
        const auto n = bits.read(3);
        if (!n || (*n == 0 && bits.read(3) == 1u)) { // absent, or a large-window stream
            return std::nullopt;
        }
    }
    std::vector<StoredBlock> blocks;
    std::size_t total = 0;
    for (;;) {
        const auto is_last = bits.read(1);
        if (!is_last) {
            return std::nullopt;
        }
        if (*is_last == 1) {
            if (bits.read(1) != 1u || !bits.alignToByte() || bits.bytePosition() != stream.size() ||
                total != decoded_size) {
                return std::nullopt; // a non-empty last block, or bits after the end
            }
            return blocks;
        }
        const auto nibbles_code = bits.read(2);
        if (!nibbles_code || *nibbles_code == 3) {
            return std::nullopt; // metadata block
        }
        const unsigned nibbles = 4 + *nibbles_code;
        const auto length_minus_one = bits.read(4 * nibbles);
        if (!length_minus_one || (nibbles > 4 && (*length_minus_one >> (4 * (nibbles - 1))) == 0)) {
            return std::nullopt;
        }
        if (bits.read(1) != 1u || !bits.alignToByte()) {
            return std::nullopt; // compressed block
        }
        const std::size_t length = std::size_t{*length_minus_one} + 1;
        const std::size_t offset = bits.bytePosition();
        if (length > stream.size() - offset || length > decoded_size - total) {
            return std::nullopt;
        }
        blocks.push_back({offset, length});
        total += length;
        bits.skipBytes(length);
    }
}

} // namespace tidewisp
