// SipHash-1-3, 128-bit output (one compression round per word, three finalisation rounds).
#include "bundle/siphash.h"

#include <bit>
#include <cstring>

namespace tidewisp {
namespace {

// The whole running state of one hash: sipHash13_128 seeds the four words from the key, absorb
// mixes in the input one 64-bit word at a time, and finishWord reads out each half of the result.
// Additions wrap modulo 2^64, which the unsigned type guarantees.
struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void absorb(std::uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    }

    std::uint64_t finishWord() {
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};

// Shifts build the word, so the result is the same on any host byte order. A count of 0 reads
// nothing and gives 0; above 8 the shift would be undefined.
std::uint64_t loadLittleEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) {
        word |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return word;
}

} // namespace

SipHash128 sipHash13_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes) {
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL ^ 0xee,
               k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};
    const std::size_t full_words = bytes.size() / 8;
    for (std::size_t i = 0; i < full_words; ++i) {
        s.absorb(loadLittleEndian(bytes.data() + 8 * i, 8));
    }
    const std::size_t tail = bytes.size() % 8;
    // Absorbed even when no tail is left. The tail is at most 7 bytes, so the top byte is free for
    // the length modulo 256: 11 bytes give one full word, then three bytes plus 11 in the top
    // byte.
    s.absorb(loadLittleEndian(bytes.data() + 8 * full_words, tail) |
             (std::uint64_t{bytes.size() & 0xff} << 56));
    s.v2 ^= 0xee;
    SipHash128 out{};
    out.h1 = s.finishWord();
    // The second half continues from the state the first finishWord left, so h1 has to be computed
    // before h2.
    s.v1 ^= 0xdd;
    out.h2 = s.finishWord();
    return out;
}

} // namespace tidewisp
