// Differential fuzz target: decodeAssetEntry (with its copy-out path for stored meta-blocks)
// accepts exactly the streams that libbrotli decodes completely to the recorded size, and
// returns the same bytes.
#include "bundle/asset_bundle.h"

#include <brotli/decode.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Gives libbrotli the whole stream in a single call, and returns bytes only if the stream ends,
// uses up its input and yields exactly decoded_size bytes.
std::optional<std::vector<std::uint8_t>> referenceDecode(std::span<const std::uint8_t> stream,
                                                         std::size_t decoded_size) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    // The spare byte lets a stream that decodes to more than the recorded size show itself, and
    // gives the decoder room even when that size is 0.
    std::vector<std::uint8_t> out(decoded_size + 1);
    std::size_t available_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    std::size_t available_out = out.size();
    std::uint8_t* next_out = out.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        state, &available_in, &next_in, &available_out, &next_out, nullptr);
    BrotliDecoderDestroyInstance(state);
    const std::size_t produced = out.size() - available_out;
    // Success alone is not enough: bytes after the end of the stream leave available_in above 0,
    // and a shorter result leaves produced below decoded_size.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 || produced != decoded_size) {
        return std::nullopt;
    }
    out.resize(produced);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // Little-endian: bytes 0x34 0x12 give 0x1234, or 4660. Two bytes cap the size at 65535, which
    // keeps each run's buffers small.
    const std::uint32_t decoded_size = data[0] | (std::uint32_t{data[1]} << 8);
    const std::span<const std::uint8_t> stream(data + 2, size - 2);
    const auto ours = tidewisp::decodeAssetEntry(tidewisp::AssetEntry{"/x", stream, decoded_size});
    const auto reference = referenceDecode(stream, decoded_size);
    // The has_value comparison comes first, so *reference is read only when both sides hold bytes.
    if (ours.has_value() != reference.has_value() || (ours && *ours != *reference)) {
        std::abort();
    }
    return 0;
}
