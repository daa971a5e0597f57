// The embedded front end's lookup: a perfect-hash table (CHD over SipHash-1-3, laid out as
// bundle_format.h says) of Brotli streams in the executable's read-only data, decoded on demand.
#pragma once

#include "base/expected.h"
#include "bundle/asset_key.h"
#include "bundle/bundle_format.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tidewisp {

// The entry stored under the key, or null: one hash, one slot, one key comparison, no decoding.
const AssetEntry* findAssetEntry(const AssetBundle& bundle, std::string_view key);

// The file's bytes where they lie in the executable's read-only data, for a stream in stored form
// (what barely shrinks: pictures, music, fonts); nothing for any other stream.
std::optional<std::vector<std::span<const std::uint8_t>>> storedContent(const AssetEntry& entry);

// The whole stream decoded into a fresh buffer; nothing when it is damaged, has bytes after its
// end, or decodes to a length other than the recorded one.
std::optional<std::vector<std::uint8_t>> decodeAssetEntry(const AssetEntry& entry);

// The first `size` bytes of the file (all of it when `size` reaches the recorded length), decoded
// no further than needed; nothing when the stream is damaged before they are out.
std::optional<std::vector<std::uint8_t>> decodeAssetPrefix(const AssetEntry& entry,
                                                           std::size_t size);

struct AssetDecoderState;
struct AssetDecoderStateDeleter {
    void operator()(AssetDecoderState* state) const;
};

// A file decoded piece by piece, for answers that send a large file as it is made and never hold
// all of it. It reads the entry's stream, which must outlive it.
struct AssetDecoder {
    AssetEntry entry;
    std::unique_ptr<AssetDecoderState, AssetDecoderStateDeleter> state; // null once done
    std::size_t produced = 0;
    bool failed = false;
};

struct AssetDecodeError {};

AssetDecoder startDecoding(const AssetEntry& entry);

// The next bytes of the file written to the front of `out` (it fills unless the file ends
// first): their count, 0 once the whole file is out. A damaged stream, one that ends early or
// decodes longer than recorded, or bytes after its end are an error, and the last byte only
// goes out once the stream's end is checked; after an error every call fails.
Expected<std::size_t, AssetDecodeError> decodeNext(AssetDecoder& decoder,
                                                   std::span<std::uint8_t> out);

// The decompressed bytes of the file, a fresh buffer on every call; nothing when the key is
// absent or its stream does not decode.
std::optional<std::vector<std::uint8_t>> get(const AssetBundle& bundle, const AssetKey& key);

// script_hashes followed by the page's own list from page_hashes.
std::vector<PolicyHash> policyHashes(const AssetBundle& bundle, const AssetKey& page);

} // namespace tidewisp
