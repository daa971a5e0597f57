// The asset bundle's format, shared by the generator that writes it and the lookup that reads
// it: the records of the table, how a key's hash is split, which slot a key lands in, and the
// stored-block form of a Brotli stream that the run time copies out without decoding.
#pragma once

#include "bundle/siphash.h"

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

// Every stream declares this sliding window, stored ones included.
inline constexpr int kStreamWindowBits = 22;

// A table of n keys has ceil(n / 5) buckets, one displacement pair each.
constexpr std::size_t bucketCountFor(std::size_t key_count) {
    return (key_count + 4) / 5;
}

// A key's SipHash-1-3 (k0 = 0, k1 = the table's hash_key, over the key's bytes alone), split
// three ways: g picks the bucket, f1 and f2 place the key once its bucket's pair is known.
struct KeyHash {
    std::uint32_t g;  // high half of the first output word
    std::uint32_t f1; // low half of the first output word
    std::uint32_t f2; // low half of the second output word
};

inline KeyHash splitKeyHash(std::uint64_t hash_key, std::string_view key) {
    const SipHash128 hash =
        sipHash13_128(0, hash_key, {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
    return {static_cast<std::uint32_t>(hash.h1 >> 32), static_cast<std::uint32_t>(hash.h1),
            static_cast<std::uint32_t>(hash.h2)};
}

// 32-bit divisions throughout: a 64-bit one costs as much as the whole hash on common hardware.
constexpr std::uint32_t bucketOf(const KeyHash& hash, std::uint32_t bucket_count) {
    return hash.g % bucket_count;
}

// What is reduced modulo the entry count to give the slot; wraps modulo 2^32 by design.
constexpr std::uint32_t displacedHash(const KeyHash& hash, Displacement pair) {
    return pair.d2 + hash.f1 * pair.d1 + hash.f2;
}

constexpr std::uint32_t slotOf(const KeyHash& hash, Displacement pair, std::uint32_t entry_count) {
    return displacedHash(hash, pair) % entry_count;
}

// The slot of a key in a table of `entry_count` slots with these displacement pairs.
constexpr std::uint32_t slotFor(const KeyHash& hash, std::span<const Displacement> displacements,
                                std::uint32_t entry_count) {
    const auto bucket_count = static_cast<std::uint32_t>(displacements.size());
    return slotOf(hash, displacements[bucketOf(hash, bucket_count)], entry_count);
}

// 2^64 / divisor + 1, wrapping: the reciprocal fields of AssetBundle for a count of `divisor`.
constexpr std::uint64_t moduloReciprocal(std::uint32_t divisor) {
    return divisor == 0 ? 0 : ~std::uint64_t{0} / divisor + 1;
}

// a % divisor from the precomputed reciprocal (Lemire, Kaser and Kurz, "Faster remainder by
// direct computation"): exact for every 32-bit a and divisor. It stays below its divisor
// whatever the reciprocal, so a wrong one can only make a lookup miss.
constexpr std::uint32_t reduce(std::uint32_t a, std::uint64_t reciprocal, std::uint32_t divisor) {
    const std::uint64_t low_bits = reciprocal * a;
    return static_cast<std::uint32_t>((static_cast<unsigned __int128>(low_bits) * divisor) >> 64);
}

// slotFor through the reciprocals instead of divisions; both must be set.
constexpr std::uint32_t slotFor(const KeyHash& hash, std::span<const Displacement> displacements,
                                std::uint32_t entry_count, std::uint64_t bucket_count_reciprocal,
                                std::uint64_t entry_count_reciprocal) {
    const auto bucket_count = static_cast<std::uint32_t>(displacements.size());
    const Displacement& pair = displacements[reduce(hash.g, bucket_count_reciprocal, bucket_count)];
    return reduce(displacedHash(hash, pair), entry_count_reciprocal, entry_count);
}

// The slot that the perfect hash assigns to `key` in a table of `entry_count` slots; nothing
// when there are no displacement pairs or no slots.
std::optional<std::size_t> perfectHashSlot(std::uint64_t hash_key,
                                           std::span<const Displacement> displacements,
                                           std::size_t entry_count, std::string_view key);

// Stored form: a stream of nothing but stored (uncompressed) meta-blocks of at most
// kStoredBlockSize bytes, then an empty last block. The encoder emits the same for
// incompressible input; the generator picks it outright for content that barely shrinks.
inline constexpr std::size_t kStoredBlockSize = 1u << 20;

std::vector<std::uint8_t> storedStream(std::span<const std::uint8_t> content);

struct StoredBlock {
    std::size_t offset; // into the stream
    std::size_t length;
};

// The blocks of a stream in stored form that holds exactly `decoded_size` bytes; nothing for
// any other stream (compressed, damaged, a metadata block, bits after the end), which only a
// real decoder can judge.
std::optional<std::vector<StoredBlock>> storedBlocksOf(std::span<const std::uint8_t> stream,
                                                       std::size_t decoded_size);

} // namespace tidewisp
