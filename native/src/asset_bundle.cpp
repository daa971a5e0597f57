// Bundle lookup: a CHD perfect hash over SipHash-1-3, then a Brotli decode into a fresh buffer.
#include "asset_bundle.h"

#include "siphash.h"

#include <brotli/decode.h>

#include <memory>

namespace tidewisp {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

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

struct StoredBlock {
    std::size_t offset;
    std::size_t length;
};

// Media barely compresses, so the generator's streams for it are usually nothing but stored
// (uncompressed) meta-blocks. Copying those straight out skips libbrotli's detour through its
// 4 MB ring buffer, which made a large file cost three times a memcpy. Returns nothing unless
// the stream is plainly valid, all stored, and exactly `decoded_size` long: every other stream,
// damaged ones included, goes to libbrotli, which has the last word.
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

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

} // namespace

std::optional<std::size_t> perfectHashSlot(std::uint64_t hash_key,
                                           std::span<const Displacement> displacements,
                                           std::size_t entry_count, std::string_view key) {
    if (displacements.empty() || entry_count == 0) {
        return std::nullopt;
    }
    const SipHash128 hash = sipHash13_128(0, hash_key, bytesOf(key));
    const auto g = static_cast<std::uint32_t>(hash.h1 >> 32);
    const auto f1 = static_cast<std::uint32_t>(hash.h1);
    const auto f2 = static_cast<std::uint32_t>(hash.h2);
    // 32-bit divisions: a 64-bit one costs as much as the whole hash on common hardware.
    const Displacement& d = displacements[g % static_cast<std::uint32_t>(displacements.size())];
    const std::uint32_t mixed = d.d2 + f1 * d.d1 + f2; // wraps modulo 2^32 by design
    return mixed % static_cast<std::uint32_t>(entry_count);
}

const AssetEntry* findAssetEntry(const AssetBundle& bundle, std::string_view key) {
    const auto slot =
        perfectHashSlot(bundle.hash_key, bundle.displacements, bundle.entries.size(), key);
    if (!slot) {
        return nullptr;
    }
    const AssetEntry& entry = bundle.entries[*slot];
    return entry.key == key ? &entry : nullptr;
}

std::optional<std::vector<std::uint8_t>> decodeAssetEntry(const AssetEntry& entry) {
    if (const auto blocks = storedBlocksOf(entry.data, entry.decoded_size)) {
        std::vector<std::uint8_t> out;
        out.reserve(entry.decoded_size);
        for (const StoredBlock& block : *blocks) {
            const auto* start = entry.data.data() + block.offset;
            out.insert(out.end(), start, start + block.length);
        }
        return out;
    }
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(entry.decoded_size);
    std::size_t available_in = entry.data.size();
    const std::uint8_t* next_in = entry.data.data();
    // Measured: taking output straight from the decoder's ring buffer beats both the one-shot
    // call and decoding through a small bounce buffer, for media and for scripts alike.
    for (;;) {
        const std::size_t in_before = available_in;
        const std::size_t out_before = out.size();
        std::size_t available_out = 0;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
        while (BrotliDecoderHasMoreOutput(decoder.get())) {
            std::size_t size = 0;
            const std::uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &size);
            if (size > entry.decoded_size - out.size()) {
                return std::nullopt; // longer than recorded: damaged
            }
            out.insert(out.end(), chunk, chunk + size);
        }
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            break;
        }
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            return std::nullopt; // an error, or a stream cut short
        }
        if (available_in == in_before && out.size() == out_before) {
            return std::nullopt; // no progress: never spin on a confused decoder
        }
    }
    if (available_in != 0 || out.size() != entry.decoded_size) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> get(const AssetBundle& bundle, const AssetKey& key) {
    const AssetEntry* entry = findAssetEntry(bundle, key.text);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return decodeAssetEntry(*entry);
}

std::vector<PolicyHash> policyHashes(const AssetBundle& bundle, const AssetKey& page) {
    std::vector<PolicyHash> hashes(bundle.script_hashes.begin(), bundle.script_hashes.end());
    const PageHashMap& pages = bundle.page_hashes;
    const auto slot =
        perfectHashSlot(pages.hash_key, pages.displacements, pages.entries.size(), page.text);
    if (slot && pages.entries[*slot].key == page.text) {
        const auto& own = pages.entries[*slot].hashes;
        hashes.insert(hashes.end(), own.begin(), own.end());
    }
    return hashes;
}

} // namespace tidewisp
