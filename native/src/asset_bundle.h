// The embedded front end: a perfect-hash table (CHD over SipHash-1-3) of Brotli streams
// that live in the executable's read-only data, and its lookup.
#pragma once

#include "asset_key.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tidewisp {

struct AssetEntry {
    std::string_view key;               // an AssetKey's text
    std::span<const std::uint8_t> data; // one complete Brotli stream
    std::uint32_t decoded_size;         // recorded at build time; a mismatch counts as damage
};

struct Displacement {
    std::uint32_t d1;
    std::uint32_t d2;
};

enum class PolicyHashKind { Script, Style };

struct PolicyHash {
    PolicyHashKind kind;
    std::string_view value; // "'sha256-<base64>'"
};

struct PageHashEntry {
    std::string_view key;
    std::span<const PolicyHash> hashes;
};

struct PageHashMap {
    std::uint64_t hash_key = 0;
    std::span<const Displacement> displacements;
    std::span<const PageHashEntry> entries;
};

// Refers to constant data only; copying it copies a few spans.
struct AssetBundle {
    std::span<const AssetEntry> entries;
    std::uint64_t hash_key = 0;
    std::span<const Displacement> displacements;
    std::span<const PolicyHash> script_hashes;
    PageHashMap page_hashes;
    // Set by the generator: 2^64 / count + 1 for the bucket and entry counts (wrapping), so that
    // a lookup reduces modulo them with multiplications instead of two dependent divisions.
    // Zero (also the value for a count of 1): divide.
    std::uint64_t bucket_count_reciprocal = 0;
    std::uint64_t entry_count_reciprocal = 0;
};

// 2^64 / divisor + 1, wrapping: the reciprocal fields above for a count of `divisor`.
constexpr std::uint64_t moduloReciprocal(std::uint32_t divisor) {
    return divisor == 0 ? 0 : ~std::uint64_t{0} / divisor + 1;
}

// The slot that the perfect hash assigns to `key` in a table of `entry_count` slots; nothing
// when there are no displacement pairs or no slots.
std::optional<std::size_t> perfectHashSlot(std::uint64_t hash_key,
                                           std::span<const Displacement> displacements,
                                           std::size_t entry_count, std::string_view key);

// The entry stored under the key, or null: one hash, one slot, one key comparison, no decoding.
const AssetEntry* findAssetEntry(const AssetBundle& bundle, std::string_view key);

// The whole stream decoded into a fresh buffer; nothing when it is damaged, has bytes after its
// end, or decodes to a length other than the recorded one.
std::optional<std::vector<std::uint8_t>> decodeAssetEntry(const AssetEntry& entry);

// The decompressed bytes of the file, a fresh buffer on every call; nothing when the key is
// absent or its stream does not decode.
std::optional<std::vector<std::uint8_t>> get(const AssetBundle& bundle, const AssetKey& key);

// script_hashes followed by the page's own list from page_hashes.
std::vector<PolicyHash> policyHashes(const AssetBundle& bundle, const AssetKey& page);

} // namespace tidewisp
