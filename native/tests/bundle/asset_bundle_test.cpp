// Bundle lookup: hits and misses in the perfect-hash table, damaged streams, fresh buffers, and
// what the generator recorded (window size, decoded sizes, script hashes in walk order).
#include "bundle/asset_bundle.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace tidewisp {
namespace {

using testing::bytesOf;
using testing::damagedFixtureBundle;
using testing::fixtureBundle;
using testing::fixtureFile;
using testing::kReferenceDisplacements;
using testing::kReferenceEntryCount;
using testing::kReferenceHashKey;

// Looks up and decodes assets from three sources: a small table built around the reference hash
// key, the generated fixture bundle and a damaged copy of it. A key is hashed to one slot, the key
// stored there is compared, and the entry's stream is then decoded whole, as a prefix or piece by
// piece. Results are checked against the fixture files on disk, and failures must show as empty
// optionals. The last tests read what the generator recorded in the bundle itself.
TEST(PerfectHash, AKeyLandingOnAnotherKeysSlotIsAbsent) {
    // A table with only "/index.html" filled in (slot 1); find a stranger that hashes to slot 1.
    std::array<AssetEntry, kReferenceEntryCount> entries{};
    entries[1].key = "/index.html";
    // The bundle refers to the array and does not copy it: lookups return addresses inside
    // entries, and keys written there later are seen through both bundles.
    const AssetBundle bundle{entries, kReferenceHashKey, kReferenceDisplacements, {}, {}};
    std::string stranger;
    // Every key hashes to some slot, known or not, so trying numbered names in turn finds one that
    // shares slot 1. The loop ends once a candidate is taken, as no candidate is empty.
    for (int i = 0; stranger.empty(); ++i) {
        const std::string candidate = "/stranger-" + std::to_string(i);
        if (perfectHashSlot(kReferenceHashKey, kReferenceDisplacements, kReferenceEntryCount,
                            candidate) == 1u) {
            stranger = candidate;
        }
    }
    EXPECT_EQ(findAssetEntry(bundle, "/index.html"), &entries[1]);
    // The slot is occupied, so only comparing the stored key with the one asked for can turn this
    // into a miss.
    EXPECT_EQ(findAssetEntry(bundle, stranger), nullptr);
    EXPECT_FALSE(get(bundle, AssetKey{stranger}));

    // The same through the generator's precomputed reciprocals instead of divisions.
    AssetBundle fast = bundle;
    // Each reciprocal belongs to one divisor: 8 is the number of buckets in the reference
    // displacements, the other the number of entries. A reciprocal of a different count would send
    // keys to wrong slots.
    fast.bucket_count_reciprocal = moduloReciprocal(8);
    fast.entry_count_reciprocal = moduloReciprocal(kReferenceEntryCount);
    const std::pair<const char*, std::size_t> placed[] = {
        {"/index.html", 1}, {"/icon.png", 0}, {"/404.html", 17}, {"/about.html", 32}};
    // Each key is put in the slot the reference table gives it, then looked up with and without
    // reciprocals. Both ways must reach the same entry.
    for (const auto& [key, slot] : placed) {
        entries[slot].key = key;
        EXPECT_EQ(findAssetEntry(fast, key), &entries[slot]) << key;
        EXPECT_EQ(findAssetEntry(bundle, key), &entries[slot]) << key;
    }
    EXPECT_EQ(findAssetEntry(fast, stranger), nullptr);
}

TEST(PerfectHash, EmptyTablesFindNothing) {
    const AssetBundle empty{};
    EXPECT_EQ(findAssetEntry(empty, "/index.html"), nullptr);
    EXPECT_FALSE(get(empty, AssetKey{"/"}));
    EXPECT_TRUE(fixtureBundle().page_hashes.displacements.empty());
    // With no displacements there is no bucket to choose, so the result is an empty optional even
    // though the entry count is 5.
    EXPECT_EQ(perfectHashSlot(123, {}, 5, "/index.html"), std::nullopt);
}

TEST(Get, EveryFixtureFileComesBackWhole) {
    const std::pair<const char*, const char*> files[] = {
        {"/index.html", "index.html"},
        {"/about.txt", "about.txt"},
        {"/brooksong.mp3", "brooksong.mp3"},
        {"/a b.txt", "a b.txt"},
        {"/_quarn/static/chunks/app/_not-found/page.js",
         "_quarn/static/chunks/app/_not-found/page.js"},
    };
    for (const auto& [key, file] : files) {
        const auto body = get(fixtureBundle(), AssetKey{key});
        ASSERT_TRUE(body) << key;
        EXPECT_EQ(*body, fixtureFile(file)) << key;
    }
    // The reciprocal stored in the bundle must fit its entry count, here 20, or the lookups above
    // would miss.
    EXPECT_EQ(fixtureBundle().entries.size(), 20u);
    EXPECT_EQ(fixtureBundle().entry_count_reciprocal, moduloReciprocal(20));
}

TEST(Get, KeysAreExactAndCaseSensitive) {
    // An AssetKey made directly is looked up as it stands: no case folding, no added slash, no
    // resolving of dot-dot, no index page for a directory.
    const char* absent[] = {"/Index.html",
                            "/INDEX.HTML",
                            "index.html",
                            "/index.html/",
                            "/_quarn/static/css/../css/site.css",
                            "/docs",
                            "/",
                            ""};
    for (const char* key : absent) {
        EXPECT_FALSE(get(fixtureBundle(), AssetKey{key})) << key;
    }
    // These spellings pass through assetKeyFrom, which turns each into /index.html before the
    // lookup.
    for (const char* spelling : {"index.html", "/index.html", "\\index.html"}) {
        EXPECT_TRUE(get(fixtureBundle(), assetKeyFrom(spelling))) << spelling;
    }
}

TEST(Get, DamagedStreamsAreMisses) {
    EXPECT_FALSE(get(damagedFixtureBundle(), AssetKey{"/about.html"}));
    EXPECT_FALSE(get(damagedFixtureBundle(), AssetKey{"/brooksong.mp3"}));
    // Damage stays confined to its own entry; an intact file in the same bundle still decodes.
    EXPECT_TRUE(get(damagedFixtureBundle(), AssetKey{"/index.html"}));
}

TEST(Get, AWrongRecordedSizeCountsAsDamage) {
    const AssetEntry* entry = findAssetEntry(fixtureBundle(), "/about.txt");
    ASSERT_NE(entry, nullptr);
    // One byte too few, one too many and zero: the decoded length must equal the recorded size
    // exactly, though the stream itself is intact.
    for (const std::uint32_t size : {entry->decoded_size - 1, entry->decoded_size + 1, 0u}) {
        const AssetEntry wrong{entry->key, entry->data, size};
        EXPECT_FALSE(decodeAssetEntry(wrong)) << size;
    }
    const AssetEntry trailing_garbage{
        entry->key, {entry->data.data(), entry->data.size() + 1}, entry->decoded_size};
    EXPECT_FALSE(decodeAssetEntry(trailing_garbage));
    const AssetEntry garbage{entry->key, bytesOf("definitely not brotli"), entry->decoded_size};
    EXPECT_FALSE(decodeAssetEntry(garbage));
}

TEST(Get, StoredStreamsAreCheckedLikeAnyOther) {
    // Barely compressible files are packed as stored meta-blocks and copied straight out.
    const AssetEntry* song = findAssetEntry(fixtureBundle(), "/brooksong.mp3");
    ASSERT_NE(song, nullptr);
    std::vector<std::uint8_t> stream(song->data.begin(), song->data.end());
    // The mask keeps five bits: the low four, 1011, are the window size, and the fifth is the zero
    // ISLAST flag.
    ASSERT_EQ(stream[0] & 0x1F, 0x0B); // WBITS 22, then ISLAST = 0 of the first block
    EXPECT_EQ(decodeAssetEntry(*song), fixtureFile("brooksong.mp3"));

    std::vector<std::uint8_t> bad_padding = stream;
    bad_padding.back() |= 0x80; // a set bit after the final empty block
    EXPECT_FALSE(decodeAssetEntry(AssetEntry{song->key, bad_padding, song->decoded_size}));
    // Dropping the last byte removes the final empty block but none of the content, so the decoder
    // must insist on a proper end and not just on enough bytes.
    std::vector<std::uint8_t> cut = stream;
    cut.pop_back();
    EXPECT_FALSE(decodeAssetEntry(AssetEntry{song->key, cut, song->decoded_size}));
}

TEST(DecodeAssetPrefix, GivesTheFirstBytesOfCompressedAndStoredFilesAlike) {
    for (const char* file : {"index.html", "about.txt", "brooksong.mp3"}) {
        const AssetEntry* entry = findAssetEntry(fixtureBundle(), std::string("/") + file);
        ASSERT_NE(entry, nullptr) << file;
        const std::vector<std::uint8_t> whole = fixtureFile(file);
        // The sizes cover nothing, a few bytes, one short of the file, the exact length and more
        // than there is. Asking for too much is no error and gives the whole file, hence the
        // std::min below.
        for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7},
                                       whole.size() - 1, whole.size(), whole.size() + 5}) {
            const auto prefix = decodeAssetPrefix(*entry, size);
            ASSERT_TRUE(prefix) << file << " " << size;
            EXPECT_EQ(*prefix,
                      std::vector<std::uint8_t>(whole.begin(),
                                                whole.begin() + static_cast<std::ptrdiff_t>(
                                                                    std::min(size, whole.size()))))
                << file << " " << size;
        }
    }
    const AssetEntry* entry = findAssetEntry(fixtureBundle(), "/about.txt");
    ASSERT_NE(entry, nullptr);
    const AssetEntry garbage{entry->key, bytesOf("definitely not brotli"), entry->decoded_size};
    EXPECT_FALSE(decodeAssetPrefix(garbage, 4));
    // Half the stream cannot supply all but one of the bytes, and the call must fail instead of
    // returning a shorter prefix.
    const AssetEntry cut{entry->key, entry->data.first(entry->data.size() / 2),
                         entry->decoded_size};
    EXPECT_FALSE(decodeAssetPrefix(cut, entry->decoded_size - 1));
}

// Everything decodeNext gives in pieces of `piece` bytes, or nothing once it fails; a bound on
// the calls turns a stuck decoder into a failure instead of a hang.
std::optional<std::vector<std::uint8_t>> decodeInPieces(const AssetEntry& entry,
                                                        std::size_t piece) {
    AssetDecoder decoder = startDecoding(entry);
    std::vector<std::uint8_t> joined;
    std::vector<std::uint8_t> buffer(piece);
    // With one-byte pieces a file of n bytes takes n calls that write something and one more that
    // returns zero, which the bound leaves room for.
    for (std::size_t calls = 0; calls <= entry.decoded_size + 2; ++calls) {
        const auto written = decodeNext(decoder, buffer);
        if (!written) {
            // A failed decoder is asked again to show that the error is lasting and that a later
            // call does not resume or report a normal end.
            EXPECT_FALSE(decodeNext(decoder, buffer)) << "a failed decode stays failed";
            return std::nullopt;
        }
        // Zero bytes written means the end of the file. This reading needs a buffer that is not
        // empty, so piece must be at least 1.
        if (*written == 0) {
            return joined;
        }
        // Only the first *written bytes are new; the rest of the reused buffer may still hold an
        // earlier piece.
        joined.insert(joined.end(), buffer.begin(),
                      buffer.begin() + static_cast<std::ptrdiff_t>(*written));
    }
    // The empty optional returned next looks just like a failed decode, which the damage test
    // expects, so a stuck decoder has to be recorded as a failure here.
    ADD_FAILURE() << "no end after " << entry.decoded_size + 2 << " calls";
    return std::nullopt;
}

TEST(DecodeNext, PiecesOfAnySizeJoinIntoTheFile) {
    for (const char* file : {"index.html", "about.txt", "brooksong.mp3"}) {
        const AssetEntry* entry = findAssetEntry(fixtureBundle(), std::string("/") + file);
        ASSERT_NE(entry, nullptr) << file;
        const std::vector<std::uint8_t> whole = fixtureFile(file);
        // The pieces run from single bytes to a buffer one byte larger than the file, so the end
        // is met both at a buffer's edge and inside one.
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{7}, std::size_t{8192}, whole.size(), whole.size() + 1}) {
            EXPECT_EQ(decodeInPieces(*entry, piece), whole) << file << " " << piece;
        }
    }
}

// Damage anywhere ends in an error, never in the file's last byte: a stream cut short, one with
// bytes or bits after its end, one decoding to more or fewer bytes than recorded, garbage.
TEST(DecodeNext, DamagedStreamsEndInAnErrorBeforeTheirLastByte) {
    const AssetEntry* song = findAssetEntry(fixtureBundle(), "/brooksong.mp3");
    const AssetEntry* text = findAssetEntry(fixtureBundle(), "/about.txt");
    ASSERT_TRUE(song != nullptr && text != nullptr);
    // The fixture's data is copied before a bit is changed, leaving the shared bundle intact for
    // other tests.
    std::vector<std::uint8_t> song_bad_padding(song->data.begin(), song->data.end());
    song_bad_padding.back() |= 0x80;
    std::vector<std::uint8_t> text_trailing(text->data.begin(), text->data.end());
    text_trailing.push_back(0);
    // Entries only view their bytes, so the two vectors above must outlive this array and must not
    // be resized once it is built.
    const AssetEntry damaged[] = {
        {song->key, song->data.first(song->data.size() - 1), song->decoded_size},
        {song->key, song->data.first(song->data.size() / 2), song->decoded_size},
        {song->key, song_bad_padding, song->decoded_size},
        {song->key, song->data, song->decoded_size - 1},
        {song->key, song->data, song->decoded_size + 1},
        {text->key, text_trailing, text->decoded_size},
        {text->key, text->data, text->decoded_size - 1},
        {text->key, text->data, text->decoded_size + 1},
        {text->key, text->data, 0},
        {text->key, bytesOf("definitely not brotli"), text->decoded_size},
        {text->key, {}, text->decoded_size},
    };
    for (std::size_t i = 0; i < std::size(damaged); ++i) {
        // One-byte pieces would expose a decoder that hands out the last byte before checking the
        // end of the stream; the 1 MiB buffer puts the same check to far fewer, larger calls.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}, std::size_t{1} << 20}) {
            EXPECT_FALSE(decodeInPieces(damaged[i], piece)) << "case " << i << ", " << piece;
        }
    }
}

TEST(Get, EachCallReturnsItsOwnBuffer) {
    auto first = get(fixtureBundle(), AssetKey{"/index.html"});
    auto second = get(fixtureBundle(), AssetKey{"/index.html"});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    // Both buffers are alive at this point, so equal addresses would mean shared storage.
    EXPECT_NE(first->data(), second->data());
    (*first)[0] ^= 0xFF;
    // After the first buffer is changed, a new call must still match the second, so the change
    // reached neither the bundle nor another caller.
    EXPECT_EQ(*get(fixtureBundle(), AssetKey{"/index.html"}), *second);
}

TEST(Generator, EveryStreamDeclaresA22BitWindowAndItsDecodedSize) {
    for (const AssetEntry& entry : fixtureBundle().entries) {
        ASSERT_FALSE(entry.data.empty()) << entry.key;
        // Only the four window bits are compared, since the bit above them may differ between
        // stored and compressed streams.
        EXPECT_EQ(entry.data[0] & 0x0F, 0x0B) << entry.key; // WBITS field: 22
        // Dropping the leading slash turns the key into the file's path below the fixture
        // directory.
        const std::string relative(entry.key.substr(1));
        EXPECT_EQ(entry.decoded_size, fixtureFile(relative).size()) << entry.key;
    }
}

TEST(Generator, ScriptHashesFollowTheWalkOrder) {
    // Upper-cased name order puts "_not-found" after the letters.
    const char* expected[] = {
        "'sha256-ekxhduVhewpKTXwyM7TRMG2y9hbnhircxDueU3GfOnU='", // app/about/page.js
        "'sha256-25MgU3NdYl1GzJl0RSuhC+TIYL7xNsn136fREz8C0vg='", // app/layout.js
        "'sha256-nSVuk5flLy/0GsSNpjCseKesqAY8bZf2NYCmZXJKKLs='", // app/page-ec897eab47a4d432.js
        "'sha256-l9E3IluECYpqfCvlr08gvc/zNdvprf6DvwnfJrBbJeM='", // app/_not-found/page.js
        "'sha256-dacoYG63FCPXvS2t5GFGYE1rd4XbYqe3r2NG2hmns4k='", // home.js
    };
    // Compared in upper case, the underscore (0x5F) sorts after Z (0x5A), so app/page comes before
    // app/_not-found. In lower case it would come first. The order of the hashes is part of what
    // is checked.
    const auto hashes = policyHashes(fixtureBundle(), AssetKey{"/index.html"});
    ASSERT_EQ(hashes.size(), std::size(expected));
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        EXPECT_EQ(hashes[i].kind, PolicyHashKind::Script);
        EXPECT_EQ(hashes[i].value, expected[i]);
        // A quote and sha256- make 8 characters, 32 hash bytes in base64 make 44, and the closing
        // quote brings it to 53.
        EXPECT_EQ(hashes[i].value.size(), 53u);
    }
}

} // namespace
} // namespace tidewisp
