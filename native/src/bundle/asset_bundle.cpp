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

constexpr std::size_t kDecodeStep = 4096;

struct AssetDecoderState {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> brotli;
    const std::uint8_t* next_in;
    std::size_t available_in;
    bool ended = false; // the decoder has seen the stream's last block
};

void AssetDecoderStateDeleter::operator()(AssetDecoderState* state) const {
    delete state;
}

AssetDecoder startDecoding(const AssetEntry& entry) {
    AssetDecoder decoder{entry, nullptr, 0, false};
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> brotli(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (brotli) {
        decoder.state.reset(
            new AssetDecoderState{std::move(brotli), entry.data.data(), entry.data.size()});
    } else {
        decoder.failed = true;
    }
    return decoder;
}

Expected<std::size_t, AssetDecodeError> decodeNext(AssetDecoder& decoder,
                                                   std::span<std::uint8_t> out) {
    const auto fail = [&decoder]() -> Expected<std::size_t, AssetDecodeError> {
        decoder.state.reset();
        decoder.failed = true;
        return Unexpected{AssetDecodeError{}};
    };
    if (decoder.failed) {
        return Unexpected{AssetDecodeError{}};
    }
    if (!decoder.state) {
        return std::size_t{0};
    }
    AssetDecoderState& state = *decoder.state;
    const std::size_t wanted = std::min(out.size(), decoder.entry.decoded_size - decoder.produced);
    std::size_t available_out = wanted;
    std::uint8_t* next_out = out.data();
    // The last byte waits for the end to be checked too: a zero-sized output asks the decoder
    // for the rest of the stream without room for more bytes.
    const bool last = decoder.produced + wanted == decoder.entry.decoded_size;
    while (available_out > 0 || (last && !state.ended)) {
        // Input goes in in small steps: libbrotli hands out what it has decoded only when its
        // input runs dry (or a block or its window ends), so a whole stream at once would keep
        // a large file's first bytes until its first block, megabytes long, was decoded.
        std::size_t offered = std::min(state.available_in, kDecodeStep);
        const std::size_t step = offered;
        const std::size_t out_before = available_out;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            state.brotli.get(), &offered, &state.next_in, &available_out, &next_out, nullptr);
        state.available_in -= step - offered;
        const bool progressed = offered != step || available_out != out_before;
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            state.ended = true;
            if (available_out > 0) {
                return fail(); // shorter than recorded
            }
        } else if (result == BROTLI_DECODER_RESULT_ERROR ||
                   (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && state.available_in == 0) ||
                   (last && available_out == 0 && BrotliDecoderHasMoreOutput(state.brotli.get())) ||
                   !progressed) {
            return fail(); // damaged, cut short, longer than recorded, or stuck
        }
    }
    if (last && state.available_in != 0) {
        return fail(); // bytes after the stream's end
    }
    decoder.produced += wanted;
    if (last) {
        decoder.state.reset(); // the window goes as soon as the file is out
    }
    return wanted;
}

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
    if (!whole) {
        // Into a buffer of just that size: the decoder stops once it is full.
        std::vector<std::uint8_t> out(wanted);
        AssetDecoder decoder = startDecoding(entry);
        const auto written = decodeNext(decoder, out);
        if (!written || *written != wanted) {
            return std::nullopt;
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
