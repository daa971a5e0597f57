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
    const Displacement& d = displacements[g % displacements.size()];
    const std::uint32_t mixed = d.d2 + f1 * d.d1 + f2; // wraps modulo 2^32 by design
    return mixed % entry_count;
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
