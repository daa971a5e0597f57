// Bundle lookup: a CHD perfect hash over SipHash-1-3, then a Brotli decode into a fresh buffer.
#include "bundle/asset_bundle.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tidewisp {
namespace {

// Key equality without a library call: keys are short, and on a hit every byte is compared.
bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) {
            return false;
        }
    }
    for (; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

} // namespace

const AssetEntry* findAssetEntry(const AssetBundle& bundle, std::string_view key) {
    const auto bucket_count = static_cast<std::uint32_t>(bundle.displacements.size());
    const auto entry_count = static_cast<std::uint32_t>(bundle.entries.size());
    if (bucket_count == 0 || entry_count == 0) {
        return nullptr;
    }
    const KeyHash hash = splitKeyHash(bundle.hash_key, key);
    const std::uint32_t slot =
        bundle.bucket_count_reciprocal != 0 && bundle.entry_count_reciprocal != 0
            ? slotFor(hash, bundle.displacements, entry_count, bundle.bucket_count_reciprocal,
                      bundle.entry_count_reciprocal)
            : slotFor(hash, bundle.displacements, entry_count);
    const AssetEntry& entry = bundle.entries[slot];
    return sameKey(entry.key, key) ? &entry : nullptr;
}

std::optional<std::vector<std::span<const std::uint8_t>>> storedContent(const AssetEntry& entry) {
    const auto blocks = storedBlocksOf(entry.data, entry.decoded_size);
    if (!blocks) {
        return std::nullopt;
    }
    std::vector<std::span<const std::uint8_t>> parts;
    parts.reserve(blocks->size());
    for (const StoredBlock& block : *blocks) {
        parts.push_back(entry.data.subspan(block.offset, block.length));
    }
    return parts;
}

std::optional<std::vector<std::uint8_t>> decodeAssetEntry(const AssetEntry& entry) {
    return decodeAssetPrefix(entry, entry.decoded_size);
}

std::optional<std::vector<std::uint8_t>> decodeAssetPrefix(const AssetEntry& entry,
                                                           std::size_t size) {
    const bool whole = size >= entry.decoded_size;
    const std::size_t wanted = whole ? entry.decoded_size : size;
    // Media barely compresses, so the generator's streams for it are usually in stored form.
    // Copying those straight out skips libbrotli's detour through its 4 MB ring buffer, which
    // made a large file cost three times a memcpy. Every other stream, damaged ones included,
    // goes to libbrotli, which has the last word.
    if (const auto parts = storedContent(entry)) {
        std::vector<std::uint8_t> out;
        out.reserve(wanted);
        for (const auto part : *parts) {
            out.insert(out.end(), part.begin(),
                       part.begin() +
                           static_cast<std::ptrdiff_t>(std::min(part.size(), wanted - out.size())));
        }
        return out;
    }
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) {
        return std::nullopt;
    }
    std::size_t available_in = entry.data.size();
    const std::uint8_t* next_in = entry.data.data();
    if (!whole) {
        // Into a buffer of just that size: the decoder stops once it is full.
        std::vector<std::uint8_t> out(wanted);
        std::uint8_t* next_out = out.data();
        std::size_t available_out = wanted;
        while (available_out > 0) {
            const std::size_t in_before = available_in;
            const std::size_t out_before = available_out;
            const BrotliDecoderResult result = BrotliDecoderDecompressStream(
                decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
            if (result == BROTLI_DECODER_RESULT_ERROR ||
                (result == BROTLI_DECODER_RESULT_SUCCESS && available_out > 0) ||
                (available_in == in_before && available_out == out_before)) {
                return std::nullopt; // damaged, shorter than recorded, or stuck
            }
        }
        return out;
    }
    std::vector<std::uint8_t> out;
    out.reserve(wanted);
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
