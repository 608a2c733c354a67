#include "LzhDecoder.h"
#include "LzhWriter.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace lzhtest;

namespace {

struct Decoded
{
    std::int64_t result;
    std::vector<std::uint8_t> bytes;
};

// Decodes into a buffer guarded with sentinels on both sides, which must survive.
Decoded decode(const std::vector<std::uint8_t>& in, std::size_t capacity)
{
    std::vector<std::uint8_t> buf(capacity + 32, 0xA5);
    Decoded d;
    d.result = lzhDecode(in.data(), in.size(), buf.data() + 16, capacity);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(buf[i], 0xA5);
        EXPECT_EQ(buf[capacity + 16 + i], 0xA5);
    }
    d.bytes.assign(buf.begin() + 16, buf.begin() + 16 + static_cast<std::ptrdiff_t>(capacity));
    return d;
}

std::string text(const Decoded& d)
{
    return {d.bytes.begin(), d.bytes.end()};
}

std::vector<std::uint8_t> bytesOf(const std::string& s)
{
    return {s.begin(), s.end()};
}

std::vector<std::uint8_t> pseudoRandom(std::size_t n, std::uint32_t seed)
{
    std::vector<std::uint8_t> v(n);
    corvan::test::SeededRandom random(seed);
    for (auto& b : v)
        b = random.byte();
    return v;
}

// Eight literal/length codes of 3 bits ('a', 'b', 'x', ' ' and the match lengths 3, 4, 9, 255) and position
// codes of 3 bits for classes 0-4 and of 4 bits for classes 5-10.
Block matchBlock(std::vector<Token> tokens)
{
    Block b;
    b.tokens = std::move(tokens);
    for (int s : {int{'a'}, int{'b'}, int{'x'}, int{' '}, 256, 257, 262, 508}) {
        b.cLen[static_cast<std::size_t>(s)] = 3;
    }
    b.pLen = {3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4};
    return b;
}

// What the decoder must produce for tokens, computed on a window of spaces.
std::string expand(const std::vector<Token>& tokens, std::size_t size)
{
    std::string window(1024, ' ');
    std::string out;
    std::size_t pos = 0;
    auto put = [&](char ch) {
        window[pos] = ch;
        pos = (pos + 1) % 1024;
        out += ch;
    };
    for (const Token& t : tokens) {
        if (t.symbol < 256) {
            put(static_cast<char>(t.symbol));
            continue;
        }
        std::size_t from = (pos + 1024 - static_cast<std::size_t>(t.distance)) % 1024;
        for (int k = 0; k < t.symbol - 253; ++k) {
            put(window[from]);
            from = (from + 1) % 1024;
        }
    }
    return out.substr(0, size);
}

} // namespace

TEST(LzhDecoder, StoredBlocksReproduceAnyBytes)
{
    for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{1023}, std::size_t{1024}, std::size_t{1025},
                          std::size_t{4014}, std::size_t{65535}, std::size_t{65536}, std::size_t{70000}}) {
        SCOPED_TRACE(n);
        const std::vector<std::uint8_t> data = pseudoRandom(n, static_cast<std::uint32_t>(n));
        const Decoded d = decode(stored(data), n);
        EXPECT_EQ(d.result, static_cast<std::int64_t>(n));
        EXPECT_TRUE(d.bytes == data) << "decoded bytes differ";
    }
}

TEST(LzhDecoder, EmptySizeWritesNothing)
{
    const Decoded d = decode(stream(0, storedBlocks(bytesOf("abc"))), 4);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.bytes, std::vector<std::uint8_t>(4, 0xA5));
    EXPECT_EQ(lzhDecode(nullptr, 0, nullptr, 0), 0);
}

TEST(LzhDecoder, ExhaustedInputReadsAsZeroBits)
{
    // Only D: every table reads as n = 0 with symbol 0, so the output is D zero bytes.
    const Decoded d = decode({0x00, 0x00, 0x0F, 0xAE}, 4014);
    EXPECT_EQ(d.result, 4014);
    EXPECT_TRUE(d.bytes == std::vector<std::uint8_t>(4014, 0)) << "expected zero bytes";
}

TEST(LzhDecoder, MatchesCopyFromTheWindow)
{
    struct Case
    {
        const char* name;
        std::vector<Token> tokens;
        std::uint32_t size;
        std::string expected;
    };
    const Case cases[] = {
        {"overlapping copy repeats the last bytes", {lit('a'), lit('b'), match(4, 2)}, 6, "ababab"},
        {"match before the first byte copies spaces", {match(3, 5), lit('a')}, 4, "   a"},
        {"reach-back mixes spaces and bytes", {lit('a'), lit('b'), match(4, 3)}, 6, "ab ab "},
        {"distance 1 repeats one byte", {lit('x'), match(9, 1)}, 10, "xxxxxxxxxx"},
        {"full window reach", {lit('a'), match(255, 1024)}, 256, "a" + std::string(255, ' ')},
        {"longest match cut at the end", {lit('b'), lit('a'), match(255, 2)}, 12, "babababababa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(expand(c.tokens, c.size), c.expected); // the test's own model agrees with the hand result
        const Decoded d = decode(stream(c.size, {matchBlock(c.tokens)}), c.size);
        EXPECT_EQ(d.result, static_cast<std::int64_t>(c.size));
        EXPECT_EQ(text(d), c.expected);
    }
}

TEST(LzhDecoder, MatchesReadAcrossTheWindowWrap)
{
    // 1500 literals wrap the 1 KB window; a match of distance 1000 then reads bytes written before the wrap.
    std::vector<std::uint8_t> data = pseudoRandom(1500, 7);
    Block b;
    for (int s = 0; s < 255; ++s) {
        b.cLen[static_cast<std::size_t>(s)] = 8;
    }
    b.cLen[256] = 8; // byte 255 is never written: its code goes to the match length 3
    b.pLen[0] = 1;
    b.pLen[10] = 1;
    for (auto& byte : data) {
        byte = byte == 255 ? 254 : byte;
        b.tokens.push_back(lit(byte));
    }
    b.tokens.push_back(match(3, 1000));
    const Decoded d = decode(stream(1503, {b}), 1503);
    ASSERT_EQ(d.result, 1503);
    EXPECT_TRUE(std::equal(d.bytes.begin(), d.bytes.begin() + 1500, data.begin()));
    EXPECT_TRUE(std::equal(d.bytes.begin() + 1500, d.bytes.end(), data.begin() + 500));
}

TEST(LzhDecoder, SingleSymbolTableConsumesNoBits)
{
    // Five symbols through an n = 0 table, then a stored block: had the first block consumed any bits per
    // symbol, the second block's header would be read at the wrong place.
    Block single;
    single.tokens.assign(5, lit('q'));
    single.cSingle = 'q';
    single.ptSingle = 0;
    single.pSingle = 0;
    std::vector<Block> blocks = {single};
    for (const Block& b : storedBlocks(bytesOf("tail"))) {
        blocks.push_back(b);
    }
    const Decoded d = decode(stream(9, blocks), 9);
    EXPECT_EQ(d.result, 9);
    EXPECT_EQ(text(d), "qqqqqtail");
}

TEST(LzhDecoder, CodeLengthHeaderZeroRun)
{
    // The code-length code's lengths 3-5 come as the 2-bit run after its third length.
    Block b = storedBlocks(bytesOf("hello"))[0];
    b.ptSingle.reset();
    b.ptLen = std::vector<int>(kNT, 0);
    b.ptLen[0] = 1;
    b.ptLen[10] = 1;
    const Decoded d = decode(stream(5, {b}), 5);
    EXPECT_EQ(d.result, 5);
    EXPECT_EQ(text(d), "hello");
}

TEST(LzhDecoder, CodesLongerThanTheTablesWalkTheTree)
{
    // Literal/length code: a chain 1, 2, ..., 16, 16 reaches past the 12-bit table.
    Block b;
    const int chain[17] = {'e', 't', 'a', 'o', 'i', 'n', 's', 'h', 'r', 'd', 'l', 'u', 'c', 'm', 256, 'w', 508};
    for (int i = 0; i < 17; ++i) {
        b.cLen[static_cast<std::size_t>(chain[i])] = i < 16 ? i + 1 : 16;
    }
    // Code-length code over all 19 symbols, lengths 1-13, 15, 15, 16 x 4: literal lengths 11-16 (symbols 13-18)
    // have codes longer than its 8-bit table.
    b.ptLen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 15, 16, 16, 16, 16};
    // Position code: a chain 1, ..., 10, 10; the classes 9 and 10 are longer than 8 bits.
    b.pLen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10};
    b.tokens = {lit('e'), lit('w'), lit('m'), match(3, 1), match(255, 812), lit('t'), match(3, 300)};
    const std::uint32_t size = 3 + 3 + 255 + 1 + 3;
    const Decoded d = decode(stream(size, {b}), size);
    EXPECT_EQ(d.result, static_cast<std::int64_t>(size));
    EXPECT_EQ(text(d), expand(b.tokens, size));
    EXPECT_EQ(text(d).substr(0, 6), "ewmmmm");
}

TEST(LzhDecoder, CorruptTablesAreRefused)
{
    // Each case starts from a valid block coding "hello" with 256 literal codes of 8 bits through a full
    // code-length code, and breaks one table.
    auto base = [] {
        Block b = storedBlocks(bytesOf("hello"))[0];
        b.ptSingle.reset();
        return b;
    };
    struct Case
    {
        const char* name;
        void (*edit)(Block&);
    };
    const Case cases[] = {
        {"incomplete literal code", [](Block& b) { b.cLen['z'] = 0; }},
        {"over-full literal code", [](Block& b) { b.cLen[300] = 8; }},
        {"literal count beyond NC", [](Block& b) { b.cCount = 510; }},
        {"single literal symbol 509", [](Block& b) { b.cSingle = 509; }},
        {"single literal symbol 511", [](Block& b) { b.cSingle = 511; }},
        {"single position symbol 11", [](Block& b) { b.pSingle = 11; }},
        {"single position symbol 15", [](Block& b) { b.pSingle = 15; }},
        {"position count beyond NP",
         [](Block& b) {
             b.pSingle.reset();
             b.pLen[0] = 1;
             b.pLen[1] = 1;
             b.pCount = 12;
         }},
        {"position lengths all zero",
         [](Block& b) {
             b.pSingle.reset();
             b.pCount = 3;
         }},
        {"single code-length symbol 19", [](Block& b) { b.ptSingle = 19; }},
        {"code-length count beyond NT", [](Block& b) { b.ptCount = 20; }},
        {"code length of 17 bits", [](Block& b) { b.ptLen[0] = 17; }},
        {"over-full code-length code",
         [](Block& b) {
             b.ptLen = {1, 1, 1, 1};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block b = base();
        c.edit(b);
        EXPECT_EQ(decode(stream(5, {b}), 5).result, kLzhCorrupt);
    }
}

TEST(LzhDecoder, ZeroRunPastTheLiteralTableIsRefused)
{
    const std::vector<int> pt = defaultPtLengths();
    const std::vector<std::uint32_t> code = canonicalCodes(pt);
    BitWriter w;
    w.put(5, 32);
    w.put(1, 16);
    putPtLengths(w, pt, kNT, 5, 3);
    w.put(509, 9);
    for (int i = 0; i < 256; ++i) {
        w.put(code[10], pt[10]); // length 8
    }
    w.put(code[2], pt[2]); // a run of 20 + 280 zeros from symbol 256 on passes 509
    w.put(280, 9);
    EXPECT_EQ(decode(w.bytes(), 5).result, kLzhCorrupt);
}

TEST(LzhDecoder, NoRoomForTheAnnouncedSize)
{
    const std::vector<std::uint8_t> in = stored(bytesOf("abcdef"));
    EXPECT_EQ(decode(in, 5).result, kLzhNoRoom);
    EXPECT_EQ(lzhDecode(in.data(), in.size(), nullptr, 0), kLzhNoRoom);
}

TEST(LzhDecoder, EachDecodeStartsFromAFreshState)
{
    // A stream that reaches back before its first byte sees spaces, whatever the streams before it left in the
    // window, and a failed stream leaves nothing behind either.
    ASSERT_EQ(decode(stored(pseudoRandom(3000, 3)), 3000).result, 3000);
    Block bad = storedBlocks(bytesOf("xy"))[0];
    bad.cSingle = 510;
    ASSERT_EQ(decode(stream(2, {bad}), 2).result, kLzhCorrupt);

    const Decoded d = decode(stream(4, {matchBlock({match(3, 700), lit('a')})}), 4);
    EXPECT_EQ(d.result, 4);
    EXPECT_EQ(text(d), "   a");
}
