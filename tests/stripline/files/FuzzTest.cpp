// A seeded, bounded mutation loop over hand-built scene files and compressed streams: bit flips, byte edits,
// inserts, deletes and edits of the fields a reader trusts (counts, offsets, lengths, sizes, kinds, table
// headers). Every outcome must be a result code; a failed load must leave the scenes held untouched. Run it under
// AddressSanitizer and UndefinedBehaviorSanitizer to have every stray read or write reported.
#include "LzhDecoder.h"
#include "SceneFixture.h"
#include "SceneMgr.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace scenetest;

namespace {

// Builds a scene chunk of 20 'H' bytes followed by one compressed block that declares 4014 output
// bytes.
std::vector<std::uint8_t> huffmanSceneChunk()
{
    // A chunk coded with long (tree-walked) codes and matches that run past D.
    lzhtest::Block b;
    // Lengths 1 through 16, with the last two both 16, form a complete code: 1/2 + ... + 1/2^16 +
    // 1/2^16 = 1.
    const int chain[17] = {'e', 't', 'a', 'o', 'i', 'n', 's', 'h', 'r', 'd', 'l', 'u', 'c', 'm', 256, 'w', 508};
    for (int i = 0; i < 17; ++i) {
        b.cLen[static_cast<std::size_t>(chain[i])] = i < 16 ? i + 1 : 16;
    }
    // This code is complete too. Lengths 1–13 leave 1/2^13, which two lengths of 15 and four of 16
    // fill. pLen likewise ends with two lengths of 10.
    b.ptLen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 15, 16, 16, 16, 16};
    b.pLen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10};
    b.tokens = {lzhtest::lit('w'), lzhtest::lit('e'), lzhtest::match(3, 900)};
    // Sixteen more matches take 1 + 37k as their second argument, from 1 up to 556.
    for (int k = 0; k < 16; ++k) {
        b.tokens.push_back(lzhtest::match(255, 1 + 37 * k));
    }
    std::vector<std::uint8_t> chunk(20, 'H');
    const std::vector<std::uint8_t> packed = lzhtest::stream(4014, {b});
    chunk.insert(chunk.end(), packed.begin(), packed.end());
    return chunk;
}

// Three seeds: two scenes with every value set, a file of raw chunks (a 24-byte one and the
// Huffman-coded one), and a file with no scenes.
std::vector<std::vector<std::uint8_t>> seedFiles()
{
    StoredScene a;
    a.setName("Seed A");
    StoredScene b;
    b.setName("Seed B");
    for (int c = 0; c < 24; ++c) {
        for (int item = 0; item < 28; ++item) {
            // Scene A holds 0 to 671, a different value in each cell. Scene B holds 0 down to -50.
            a.set(c, item, c * 28 + item);
            b.set(c, item, -(c + item));
        }
    }
    std::vector<std::uint8_t> smallest(24, 0);
    smallest[22] = 0x0F;
    smallest[23] = 0xAE;
    return {
        buildSceneFile({a, b}).bytes,
        buildSceneFile({smallest, huffmanSceneChunk()}).bytes,
        buildSceneFile(std::vector<std::vector<std::uint8_t>>{}).bytes,
    };
}

// Edits are drawn from one mt19937, so a failing iteration repeats given the same seed.
class Mutator
{
public:
    explicit Mutator(std::uint32_t seed) : mRng(seed) {}

    // Draws a value from 0 to n-1, or 0 when n is 0, so empty files need no special case.
    std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(mRng() % n); }

    // Boundary values for counts, sizes and lengths. For an empty file, fileSize - 1 wraps to
    // 0xFFFFFFFF. below(65536) is drawn on every call, whether or not it is chosen.
    std::uint32_t interesting(std::size_t fileSize)
    {
        const std::uint32_t values[] = {0,
                                        1,
                                        7,
                                        8,
                                        23,
                                        24,
                                        4013,
                                        4014,
                                        4034,
                                        kMaxDecodedSceneSize,
                                        kMaxDecodedSceneSize + 1,
                                        kMaxSceneChunkLength,
                                        kMaxSceneChunkLength + 1,
                                        kMaxSceneCount,
                                        kMaxSceneCount + 1,
                                        0x7FFFFFFF,
                                        0xFFFFFFFF,
                                        static_cast<std::uint32_t>(fileSize),
                                        static_cast<std::uint32_t>(fileSize - 1),
                                        static_cast<std::uint32_t>(fileSize / 2),
                                        below(65536)};
        return values[below(std::size(values))];
    }

    void mutate(std::vector<std::uint8_t>& f)
    {
        // Each file gets one to four edits.
        const int edits = 1 + static_cast<int>(below(4));
        for (int e = 0; e < edits; ++e) {
            switch (below(6)) {
            case 0: // bit flip
                if (!f.empty()) {
                    f[below(static_cast<std::uint32_t>(f.size()))] ^= static_cast<std::uint8_t>(1u << below(8));
                }
                break;
            case 1: { // insert
                // Any position is allowed, including the end, hence size + 1 choices.
                const std::size_t at = below(static_cast<std::uint32_t>(f.size() + 1));
                const std::size_t n = 1 + below(16);
                std::vector<std::uint8_t> bytes(n);
                for (auto& b : bytes) {
                    b = static_cast<std::uint8_t>(mRng());
                }
                f.insert(f.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
                break;
            }
            case 2: { // delete
                if (f.empty()) {
                    break;
                }
                const std::size_t at = below(static_cast<std::uint32_t>(f.size()));
                // The run is clipped so that the erase stays inside the file.
                const std::size_t n = std::min<std::size_t>(1 + below(64), f.size() - at);
                f.erase(f.begin() + static_cast<std::ptrdiff_t>(at), f.begin() + static_cast<std::ptrdiff_t>(at + n));
                break;
            }
            case 3: // byte set
                if (!f.empty()) {
                    const std::uint8_t values[] = {0, 1, 2, 3, 0x10, 0x35, 0x7F, 0x80, 0xFF};
                    f[below(static_cast<std::uint32_t>(f.size()))] = values[below(std::size(values))];
                }
                break;
            case 4: // a field the reader trusts
                editField(f);
                break;
            case 5: // the start of a compressed stream: block size and table headers
                editStreamHeader(f);
                break;
            }
        }
    }

private:
    // Where the chunks of f are, as far as its index says.
    std::vector<std::size_t> chunkOffsets(const std::vector<std::uint8_t>& f)
    {
        std::vector<std::size_t> offsets;
        if (f.size() < 24) {
            return offsets;
        }
        // The entry count is big-endian at bytes 12–13, and entries are 8 bytes long from byte 24,
        // each with its offset in its second four bytes. Reading stops at the file's end, so an
        // inflated count yields fewer offsets.
        const std::size_t n = static_cast<std::size_t>(f[12] << 8 | f[13]);
        for (std::size_t i = 0; i < n && 24 + 8 * i + 8 <= f.size(); ++i) {
            const std::size_t at = 24 + 8 * i + 4;
            offsets.push_back(static_cast<std::size_t>(f[at]) << 24 | static_cast<std::size_t>(f[at + 1]) << 16 |
                              static_cast<std::size_t>(f[at + 2]) << 8 | f[at + 3]);
        }
        return offsets;
    }

    // Writes only when all four bytes fit, so edits on a short file do nothing.
    void put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v)
    {
        if (at + 4 <= f.size()) {
            putBe32(f, at, v);
        }
    }

    void editField(std::vector<std::uint8_t>& f)
    {
        const std::vector<std::size_t> chunks = chunkOffsets(f);
        // With no chunks, offset 0 is used, so chunk edits land on the file's first bytes.
        const std::size_t chunk = chunks.empty() ? 0 : chunks[below(static_cast<std::uint32_t>(chunks.size()))];
        switch (below(7)) {
        case 0: // entry count
            if (f.size() >= 14) {
                putBe16(f, 12, interesting(f.size()) & 0xFFFF);
            }
            break;
        case 1: // an index entry's offset: anything, or another chunk's
            if (!chunks.empty()) {
                const std::size_t i = below(static_cast<std::uint32_t>(chunks.size()));
                // Half the time this is a boundary value. Otherwise it is a real chunk offset plus
                // 0, 4 or 8, so entries can point at the same chunk or a shifted one.
                const std::uint32_t v =
                    below(2) ? interesting(f.size())
                             : static_cast<std::uint32_t>(chunks[below(static_cast<std::uint32_t>(chunks.size()))]) +
                                   below(3) * 4;
                put32(f, 24 + 8 * i + 4, v);
            }
            break;
        case 2: // a data chunk's length
            put32(f, chunk + 4, interesting(f.size()));
            break;
        case 3: // a scene's decoded size
            put32(f, chunk + 28, interesting(f.size()));
            break;
        case 4: // a chunk kind
        {
            // The kind byte at 0, at 16 or at a chunk's start gets a value from 0 to 4.
            const std::size_t at[] = {0, 16, chunk};
            const std::size_t where = at[below(3)];
            if (where < f.size()) {
                f[where] = static_cast<std::uint8_t>(below(5));
            }
            break;
        }
        case 5: // the first chunk's length or the file kind and byte 3
            if (f.size() >= 12) {
                if (below(2)) {
                    put32(f, 4, interesting(f.size()));
                } else {
                    // Byte 10 or 11 gets either 0x35 or any byte.
                    f[10 + below(2)] = static_cast<std::uint8_t>(below(2) ? 0x35 : below(256));
                }
            }
            break;
        case 6: // truncate at a boundary
            if (!chunks.empty() && chunk < f.size()) {
                f.resize(chunk + below(40) < f.size() ? chunk + below(40) : f.size());
            }
            break;
        }
    }

    void editStreamHeader(std::vector<std::uint8_t>& f)
    {
        const std::vector<std::size_t> chunks = chunkOffsets(f);
        if (chunks.empty()) {
            return;
        }
        // Flips one bit within the 12 bytes that start 32 past a chunk's start.
        const std::size_t start = chunks[below(static_cast<std::uint32_t>(chunks.size()))] + 8 + 24;
        const std::size_t at = start + below(12);
        if (at < f.size()) {
            f[at] ^= static_cast<std::uint8_t>(1u << below(8));
        }
    }

    std::mt19937 mRng;
};

} // namespace

// Each of 6000 iterations mutates a seed and loads it into a manager that already holds seed 0.
// The result must be one of three codes. A success must report the file's own entry count and let
// every scene be read. A failure must leave seed 0's two scenes in place, with scene 1's value as
// the reference read it.
TEST(SceneFuzz, MutatedFilesGiveResultCodesAndChangeNothingOnFailure)
{
    const std::vector<std::vector<std::uint8_t>> seeds = seedFiles();
    CSceneMgr reference;
    ASSERT_EQ(reference.loadSceneData(seeds[0].data(), seeds[0].size()), kFileOk);
    const int referenceValue = reference.getSceneValue(1, 23, 26);

    // A fixed seed makes the run repeatable.
    Mutator m(20261216);
    int loaded = 0;
    for (int iteration = 0; iteration < 6000; ++iteration) {
        std::vector<std::uint8_t> f = seeds[m.below(static_cast<std::uint32_t>(seeds.size()))];
        m.mutate(f);
        CSceneMgr mgr;
        // Preloading seed 0 gives a failed load something it must leave untouched.
        ASSERT_EQ(mgr.loadSceneData(seeds[0].data(), seeds[0].size()), kFileOk);
        const int rc = mgr.loadSceneData(f.data(), f.size());
        ASSERT_TRUE(rc == kFileOk || rc == kFileNoMemory || rc == kFileReadFailed) << "iteration " << iteration;
        if (rc == kFileOk) {
            ++loaded;
            // The scene count must equal the entry count stored at bytes 12–13.
            ASSERT_EQ(mgr.getSceneCount(), f[12] << 8 | f[13]) << "iteration " << iteration;
            char name[17];
            for (int n = 0; n < mgr.getSceneCount(); ++n) {
                mgr.getSceneName(n, name);
                // The results are discarded. The calls read every loaded scene's name and a value,
                // so the sanitizers see any stray read.
                mgr.getSceneValue(n, 23, 26);
            }
        } else {
            ASSERT_EQ(mgr.getSceneCount(), 2) << "iteration " << iteration;
            ASSERT_EQ(mgr.getSceneValue(1, 23, 26), referenceValue) << "iteration " << iteration;
        }
    }
    // The loop must reach the decoder and beyond, not only the first header checks.
    EXPECT_GT(loaded, 100);
}

// Mutates the bytes just after a stream's 4-byte size, sometimes truncates the stream, and decodes
// into a buffer of exactly the announced size. The result must be that size or kLzhCorrupt.
TEST(SceneFuzz, MutatedStreamsStayInsideTheirBuffers)
{
    const std::vector<std::uint8_t> chunk = huffmanSceneChunk();
    // The seeds are a stored stream of 300 'k' bytes and the Huffman stream without the chunk's 20
    // leading bytes.
    const std::vector<std::uint8_t> seeds[] = {
        lzhtest::stored(std::vector<std::uint8_t>(300, 'k')),
        std::vector<std::uint8_t>(chunk.begin() + 20, chunk.end()),
    };
    Mutator m(7);
    for (int iteration = 0; iteration < 6000; ++iteration) {
        std::vector<std::uint8_t> in = seeds[m.below(2)];
        // The edited byte lies in 4–27, so the size in bytes 0–3 is kept.
        const std::size_t at = 4 + m.below(static_cast<std::uint32_t>(std::min<std::size_t>(in.size() - 4, 24)));
        in[at] ^= static_cast<std::uint8_t>(1u << m.below(8));
        if (m.below(4) == 0) {
            in[at] = static_cast<std::uint8_t>(m.below(256));
        }
        if (m.below(8) == 0) {
            // Truncation keeps the size bytes and always shortens the stream by at least one byte.
            in.resize(4 + m.below(static_cast<std::uint32_t>(in.size() - 4)));
        }
        const std::uint32_t size = static_cast<std::uint32_t>(in[0] << 24 | in[1] << 16 | in[2] << 8 | in[3]);
        // Exactly the room announced, so that any write past it is reported.
        std::vector<std::uint8_t> out(size);
        const std::int64_t got = lzhDecode(in.data(), in.size(), out.data(), out.size());
        ASSERT_TRUE(got == size || got == kLzhCorrupt) << "iteration " << iteration;
    }
}
