// SipHash-1-3 with its 128-bit output: the hash behind the asset bundle's perfect-hash table.
#pragma once

#include <cstdint>
#include <span>

namespace tidewisp {

struct SipHash128 {
    std::uint64_t h1; // output bytes 0 to 7, little-endian
    std::uint64_t h2; // output bytes 8 to 15, little-endian
};

SipHash128 sipHash13_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes);

} // namespace tidewisp
