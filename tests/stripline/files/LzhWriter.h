#pragma once
// Test-side writer of the scene compression format, so that every fixture is made by our own code: literal and
// match tokens coded with code lengths the test chooses, including the degenerate one-symbol tables, and any
// hostile variation of the table headers a test needs.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace lzhtest {

inline constexpr int kNC = 509;
inline constexpr int kNT = 19;
inline constexpr int kNP = 11;

class BitWriter
{
public:
    void put(std::uint32_t value, int bits)
    {
        if (bits < 0 || bits > 32) {
            throw std::logic_error("bit writer: field wider than 32 bits");
        }
        for (int b = bits - 1; b >= 0; --b) {
            if (mUsed == 0) {
                mBytes.push_back(0);
            }
            if ((value >> b) & 1u) {
                mBytes.back() |= static_cast<std::uint8_t>(0x80u >> mUsed);
            }
            mUsed = (mUsed + 1) & 7;
        }
    }
    const std::vector<std::uint8_t>& bytes() const { return mBytes; }

private:
    std::vector<std::uint8_t> mBytes;
    int mUsed = 0;
};

struct Token
{
    int symbol;   // 0-255 literal, 256-508 match of length symbol - 253
    int distance; // matches: 1..1024 bytes back
};

inline Token lit(int byte)
{
    return {byte, 0};
}
inline Token match(int length, int distance)
{
    return {length + 253, distance};
}

// Canonical codes: shorter codes first, equal lengths in symbol order (the deflate formulation).
inline std::vector<std::uint32_t> canonicalCodes(const std::vector<int>& lengths)
{
    int maxLen = 0;
    for (int l : lengths) {
        maxLen = l > maxLen ? l : maxLen;
    }
    std::vector<std::uint32_t> count(static_cast<std::size_t>(maxLen) + 2, 0), next(count.size(), 0);
    for (int l : lengths) {
        if (l > 0) {
            ++count[static_cast<std::size_t>(l)];
        }
    }
    std::uint32_t code = 0;
    for (int l = 1; l <= maxLen; ++l) {
        code = (code + count[static_cast<std::size_t>(l) - 1]) << 1;
        next[static_cast<std::size_t>(l)] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] > 0) {
            codes[s] = next[static_cast<std::size_t>(lengths[s])]++;
        }
    }
    return codes;
}

// A complete code-length code that can express every literal length 0..16: 13 codes of 4 bits, 6 of 5 bits.
inline std::vector<int> defaultPtLengths()
{
    std::vector<int> l(kNT, 4);
    for (int s = 13; s < kNT; ++s) {
        l[static_cast<std::size_t>(s)] = 5;
    }
    return l;
}

struct Block
{
    std::vector<Token> tokens;
    // Code lengths; a table given as a single symbol is written with n = 0.
    std::vector<int> cLen = std::vector<int>(kNC, 0);
    std::vector<int> pLen = std::vector<int>(kNP, 0);
    std::vector<int> ptLen = defaultPtLengths();
    std::optional<int> cSingle, pSingle, ptSingle;
    // Counts written in the table headers; by default the last non-zero length + 1.
    std::optional<int> cCount, pCount, ptCount;
    std::optional<std::uint32_t> blockSize;
    bool cZeroRuns = true; // code runs of zero lengths with the run symbols 1 and 2
};

inline int usedCount(const std::vector<int>& l)
{
    int n = 0;
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (l[i] != 0) {
            n = static_cast<int>(i) + 1;
        }
    }
    return n;
}

inline void putPtLengths(BitWriter& w, const std::vector<int>& l, int n, int nbit, int special)
{
    w.put(static_cast<std::uint32_t>(n), nbit);
    for (int i = 0; i < n;) {
        const int len = i < static_cast<int>(l.size()) ? l[static_cast<std::size_t>(i)] : 0;
        if (len < 7) {
            w.put(static_cast<std::uint32_t>(len), 3);
        } else {
            w.put(7, 3);
            for (int k = 7; k < len; ++k) {
                w.put(1, 1);
            }
            w.put(0, 1);
        }
        ++i;
        if (i == special) {
            int zeros = 0;
            while (zeros < 3 && i + zeros < n &&
                   (i + zeros >= static_cast<int>(l.size()) || l[static_cast<std::size_t>(i + zeros)] == 0)) {
                ++zeros;
            }
            w.put(static_cast<std::uint32_t>(zeros), 2);
            i += zeros;
        }
    }
}

inline void putBlock(BitWriter& w, const Block& given)
{
    // A test may give a shorter length list; the missing lengths are 0.
    Block b = given;
    b.cLen.resize(kNC, 0);
    b.pLen.resize(kNP, 0);
    b.ptLen.resize(kNT, 0);
    w.put(b.blockSize.value_or(static_cast<std::uint32_t>(b.tokens.size())), 16);

    // Code-length code.
    if (b.ptSingle) {
        w.put(0, 5);
        w.put(static_cast<std::uint32_t>(*b.ptSingle), 5);
    } else {
        putPtLengths(w, b.ptLen, b.ptCount.value_or(usedCount(b.ptLen)), 5, 3);
    }
    const std::vector<std::uint32_t> ptCodes = canonicalCodes(b.ptLen);
    auto putPt = [&](int sym) {
        if (!b.ptSingle) {
            w.put(ptCodes[static_cast<std::size_t>(sym)], b.ptLen[static_cast<std::size_t>(sym)]);
        }
    };

    // Literal/length code.
    if (b.cSingle) {
        w.put(0, 9);
        w.put(static_cast<std::uint32_t>(*b.cSingle), 9);
    } else {
        const int n = b.cCount.value_or(usedCount(b.cLen));
        w.put(static_cast<std::uint32_t>(n), 9);
        for (int i = 0; i < n;) {
            const int len = i < kNC ? b.cLen[static_cast<std::size_t>(i)] : 0;
            if (len != 0) {
                putPt(len + 2);
                ++i;
                continue;
            }
            int run = 0;
            while (i + run < n && (i + run >= kNC || b.cLen[static_cast<std::size_t>(i + run)] == 0)) {
                ++run;
            }
            if (b.cZeroRuns && run >= 20) {
                run = run > 20 + 511 ? 20 + 511 : run;
                putPt(2);
                w.put(static_cast<std::uint32_t>(run - 20), 9);
            } else if (b.cZeroRuns && run >= 3) {
                run = run > 18 ? 18 : run;
                putPt(1);
                w.put(static_cast<std::uint32_t>(run - 3), 4);
            } else {
                run = 1;
                putPt(0);
            }
            i += run;
        }
    }

    // Position code.
    if (b.pSingle) {
        w.put(0, 4);
        w.put(static_cast<std::uint32_t>(*b.pSingle), 4);
    } else {
        putPtLengths(w, b.pLen, b.pCount.value_or(usedCount(b.pLen)), 4, -1);
    }

    const std::vector<std::uint32_t> cCodes = canonicalCodes(b.cLen);
    const std::vector<std::uint32_t> pCodes = canonicalCodes(b.pLen);
    for (const Token& t : b.tokens) {
        if (!b.cSingle) {
            w.put(cCodes[static_cast<std::size_t>(t.symbol)], b.cLen[static_cast<std::size_t>(t.symbol)]);
        }
        if (t.symbol < 256) {
            continue;
        }
        const std::uint32_t p = static_cast<std::uint32_t>(t.distance - 1);
        int j = 0;
        while ((p >> j) != 0) {
            ++j;
        }
        if (!b.pSingle) {
            w.put(pCodes[static_cast<std::size_t>(j)], b.pLen[static_cast<std::size_t>(j)]);
        }
        if (j > 1) {
            w.put(p - (1u << (j - 1)), j - 1);
        }
    }
}

// D as a big-endian u32, then the blocks.
inline std::vector<std::uint8_t> stream(std::uint32_t decodedSize, const std::vector<Block>& blocks)
{
    BitWriter w;
    w.put(decodedSize, 32);
    for (const Block& b : blocks) {
        putBlock(w, b);
    }
    return w.bytes();
}

// Every byte as its own 8-bit code: code-length code n = 0 with symbol 10, 256 literal lengths of 8, position code
// n = 0 with symbol 0; at most 65535 symbols per block.
inline std::vector<Block> storedBlocks(const std::vector<std::uint8_t>& data)
{
    std::vector<Block> blocks;
    for (std::size_t at = 0; at < data.size(); at += 65535) {
        Block b;
        b.ptSingle = 10;
        b.pSingle = 0;
        for (int s = 0; s < 256; ++s) {
            b.cLen[static_cast<std::size_t>(s)] = 8;
        }
        for (std::size_t k = at; k < data.size() && k < at + 65535; ++k) {
            b.tokens.push_back(lit(data[k]));
        }
        blocks.push_back(std::move(b));
    }
    return blocks;
}

inline std::vector<std::uint8_t> stored(const std::vector<std::uint8_t>& data)
{
    return stream(static_cast<std::uint32_t>(data.size()), storedBlocks(data));
}

} // namespace lzhtest
