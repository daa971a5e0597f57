// The bundle format both sides share: the lookup arithmetic against a known table, the
// reciprocal reduction against division, and the stored-block form written and read back.
#include "bundle/asset_bundle.h"
#include "bundle/bundle_format.h"
#include "test_support.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tidewisp {
namespace {

using testing::bytesOf;
using testing::kReferenceDisplacements;
using testing::kReferenceEntryCount;
using testing::kReferenceHashKey;

// Checks the arithmetic and the byte layout that bundle writing and lookup must agree on. Keys are
// hashed, assigned to a bucket and moved by that bucket's displacement pair to a slot, which is
// compared with known results, with and without reciprocals. Stored streams are written from
// generated noise, then read back by storedBlocksOf and by libbrotli, and streams of another form
// or size must be refused.
TEST(BundleFormat, LookupArithmeticMatchesTheReferenceTable) {
    EXPECT_EQ(bucketCountFor(kReferenceEntryCount), kReferenceDisplacements.size());
    const KeyHash index = splitKeyHash(kReferenceHashKey, "/index.html");
    EXPECT_EQ(bucketOf(index, 8), 3u);
    // /index.html falls in bucket 3, so this is the pair that takes it to slot 1 below.
    const Displacement pair = kReferenceDisplacements[3];
    EXPECT_EQ(pair.d1, 21u);
    EXPECT_EQ(pair.d2, 34u);

    const std::pair<const char*, std::size_t> expected[] = {
        {"/index.html", 1}, {"/icon.png", 0}, {"/404.html", 17}, {"/about.html", 32}};
    for (const auto& [key, slot] : expected) {
        EXPECT_EQ(
            perfectHashSlot(kReferenceHashKey, kReferenceDisplacements, kReferenceEntryCount, key),
            slot)
            << key;
        // The generator's reciprocals give the same slot without dividing.
        EXPECT_EQ(slotFor(splitKeyHash(kReferenceHashKey, key), kReferenceDisplacements,
                          kReferenceEntryCount, moduloReciprocal(8),
                          moduloReciprocal(kReferenceEntryCount)),
                  slot)
            << key;
    }
    // With no buckets or no entries there is nothing to reduce by, and the answer is an empty
    // optional instead of a division by zero.
    EXPECT_EQ(perfectHashSlot(kReferenceHashKey, {}, kReferenceEntryCount, "/index.html"),
              std::nullopt);
    EXPECT_EQ(perfectHashSlot(kReferenceHashKey, kReferenceDisplacements, 0, "/index.html"),
              std::nullopt);
}

TEST(BundleFormat, BucketCountIsOnePerFiveKeysRoundedUp) {
    // 18 keys fill three buckets of five and start a fourth; no keys need no bucket.
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {1, 1}, {5, 1}, {6, 2}, {18, 4}};
    for (const auto& [keys, buckets] : cases) {
        EXPECT_EQ(bucketCountFor(keys), buckets) << keys;
    }
}

TEST(BundleFormat, ReciprocalReductionEqualsDivision) {
    // Divisors and values reach up to the largest 32-bit number, and values on both sides of 36
    // test the step where the remainder returns to 0. A reciprocal rounded wrongly would be off by
    // one at such places.
    const std::uint32_t divisors[] = {2, 3, 5, 7, 8, 18, 36, 1000003, 0x80000001u, 0xFFFFFFFFu};
    const std::uint32_t values[] = {0,  1,           2,           35,          36,
                                    37, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (const std::uint32_t divisor : divisors) {
        for (const std::uint32_t value : values) {
            EXPECT_EQ(reduce(value, moduloReciprocal(divisor), divisor), value % divisor)
                << value << " % " << divisor;
        }
    }
}

// A xorshift generator with a fixed seed gives the same bytes on each run. The seed must not be
// zero, because shifts and xors would then leave the state at zero for good.
std::vector<std::uint8_t> noise(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 0x2545F491u;
    for (auto& byte : bytes) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        byte = static_cast<std::uint8_t>(state);
    }
    return bytes;
}

TEST(BundleFormat, StoredStreamsReadBackAndDecode) {
    // Around the block-length field's growth from four to five nibbles, and a second block.
    const std::size_t sizes[] = {0, 1, 65536, 65537, kStoredBlockSize, kStoredBlockSize + 1};
    for (const std::size_t size : sizes) {
        const std::vector<std::uint8_t> content = noise(size);
        const std::vector<std::uint8_t> stream = storedStream(content);
        EXPECT_EQ(stream[0] & 0x0F, 0x0B) << size; // WBITS field: 22

        const auto blocks = storedBlocksOf(stream, size);
        ASSERT_TRUE(blocks) << size;
        // This rounds up: an empty file has no content blocks, and one byte over kStoredBlockSize
        // gives two.
        EXPECT_EQ(blocks->size(), (size + kStoredBlockSize - 1) / kStoredBlockSize) << size;
        std::vector<std::uint8_t> copied;
        for (const StoredBlock& block : *blocks) {
            // Block offsets count from the start of the stream, so joining these ranges must give
            // the content without any decoding.
            copied.insert(copied.end(), stream.begin() + block.offset,
                          stream.begin() + block.offset + block.length);
        }
        EXPECT_EQ(copied, content) << size;

        // One spare byte lets a stream that decodes too long show up as a size mismatch.
        // decoded_size goes in as the capacity and comes back as the number of bytes written.
        std::vector<std::uint8_t> decoded(size + 1);
        std::size_t decoded_size = decoded.size();
        ASSERT_EQ(
            BrotliDecoderDecompress(stream.size(), stream.data(), &decoded_size, decoded.data()),
            BROTLI_DECODER_RESULT_SUCCESS)
            << size;
        decoded.resize(decoded_size);
        EXPECT_EQ(decoded, content) << size;
    }
}

TEST(BundleFormat, OnlyExactStoredStreamsAreRead) {
    const std::vector<std::uint8_t> content = noise(300);
    const std::vector<std::uint8_t> stream = storedStream(content);
    // The stream holds 300 bytes, and a size off by one either way is refused.
    EXPECT_FALSE(storedBlocksOf(stream, 299));
    EXPECT_FALSE(storedBlocksOf(stream, 301));
    std::vector<std::uint8_t> trailing = stream;
    trailing.push_back(0);
    EXPECT_FALSE(storedBlocksOf(trailing, 300));
    // Even an empty file has a stream of at least one byte, so no bytes at all is not a stored
    // stream of size 0.
    EXPECT_FALSE(storedBlocksOf({}, 0));
    // A compressed stream is left to libbrotli.
    const AssetEntry* page = findAssetEntry(testing::fixtureBundle(), "/index.html");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(storedBlocksOf(page->data, page->decoded_size));
    // The text is 17 bytes long, the size passed with it, but its bytes do not have the stored
    // form.
    EXPECT_FALSE(storedBlocksOf(bytesOf("not brotli at all"), 17));
}

} // namespace
} // namespace tidewisp
