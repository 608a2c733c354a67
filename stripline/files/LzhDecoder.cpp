#include "LzhDecoder.h"

#include <cstring>

namespace {

constexpr int kWindowSize = 1024;
constexpr int kNC = 509; // 256 literals and the match lengths 3..255
constexpr int kNT = 19;  // symbols of the code-length code
constexpr int kNP = 11;  // position classes of a 10-bit window
constexpr int kTBit = 5;
constexpr int kPBit = 4;
constexpr int kCBit = 9;
constexpr int kThreshold = 3;
constexpr int kMaxCodeLength = 16;
constexpr int kCTableBits = 12;
constexpr int kPtTableBits = 8;
constexpr int kMaxNodes = 2 * kNC - 1;
constexpr int kNPT = kNT > kNP ? kNT : kNP;

// One canonical Huffman code: a direct table over its first tableBits bits and, for longer codes, a tree of
// two-way nodes numbered from the symbol count up.
template <int TableBits, int MaxSymbols> struct HuffmanTable
{
    std::uint16_t table[1 << TableBits];
    std::uint8_t length[MaxSymbols];
    std::uint16_t left[kMaxNodes];
    std::uint16_t right[kMaxNodes];
    int symbolCount;

    void reset(int nchar)
    {
        std::memset(table, 0, sizeof(table));
        std::memset(length, 0, sizeof(length));
        std::memset(left, 0, sizeof(left));
        std::memset(right, 0, sizeof(right));
        symbolCount = nchar;
    }

    // Every entry decodes to symbol without consuming bits; the symbol must exist.
    bool makeSingle(int nchar, int symbol)
    {
        reset(nchar);
        if (symbol < 0 || symbol >= nchar) {
            return false;
        }
        for (auto& entry : table) {
            entry = static_cast<std::uint16_t>(symbol);
        }
        return true;
    }

    // Builds the lookup from length[0..nchar); false when the lengths are not a complete prefix code.
    bool build()
    {
        std::uint32_t count[kMaxCodeLength + 1] = {};
        for (int i = 0; i < symbolCount; ++i) {
            if (length[i] > kMaxCodeLength) {
                return false;
            }
            ++count[length[i]];
        }
        std::uint32_t next[kMaxCodeLength + 2] = {};
        std::uint32_t total = 0;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            next[len] = total;
            total += count[len] << (kMaxCodeLength - len);
        }
        if (total != (1u << kMaxCodeLength)) {
            return false;
        }
        std::memset(table, 0, sizeof(table));
        int avail = symbolCount;
        // Codes in order of length, then of symbol: walking the symbols in order and taking the next code of
        // each length gives exactly that assignment.
        for (int sym = 0; sym < symbolCount; ++sym) {
            const int len = length[sym];
            if (len == 0) {
                continue;
            }
            const std::uint32_t code = next[len]; // left-aligned in 16 bits
            next[len] += 1u << (kMaxCodeLength - len);
            if (len <= TableBits) {
                const std::uint32_t first = code >> (kMaxCodeLength - TableBits);
                const std::uint32_t n = 1u << (TableBits - len);
                for (std::uint32_t k = 0; k < n; ++k) {
                    table[first + k] = static_cast<std::uint16_t>(sym);
                }
                continue;
            }
            // A complete prefix code never puts a leaf on another code's path, so 0 marks a free slot.
            std::uint16_t* slot = &table[code >> (kMaxCodeLength - TableBits)];
            for (int bit = kMaxCodeLength - 1 - TableBits; bit >= kMaxCodeLength - len; --bit) {
                if (*slot == 0) {
                    if (avail >= kMaxNodes) {
                        return false;
                    }
                    left[avail] = 0;
                    right[avail] = 0;
                    *slot = static_cast<std::uint16_t>(avail++);
                }
                const int node = *slot;
                slot = ((code >> bit) & 1u) ? &right[node] : &left[node];
            }
            *slot = static_cast<std::uint16_t>(sym);
        }
        return true;
    }
};

struct LzhState
{
    const std::uint8_t* input;
    std::size_t inputLength;
    std::uint64_t bitPos; // position of the first bit of bitbuf in the stream
    std::uint16_t bitbuf; // the next 16 bits, most significant first
    std::uint16_t blockSize;
    std::uint8_t window[kWindowSize];
    int windowPos;
    HuffmanTable<kCTableBits, kNC> c;
    HuffmanTable<kPtTableBits, kNPT> pt; // the code-length code, then the position code of the same block

    std::uint8_t byteAt(std::uint64_t i) const { return i < inputLength ? input[i] : 0; }

    void fillbuf(int n)
    {
        bitPos += static_cast<std::uint64_t>(n);
        const std::uint64_t byte = bitPos >> 3;
        const unsigned shift = static_cast<unsigned>(bitPos & 7);
        const std::uint32_t v = (std::uint32_t{byteAt(byte)} << 16) | (std::uint32_t{byteAt(byte + 1)} << 8) |
                                std::uint32_t{byteAt(byte + 2)};
        bitbuf = static_cast<std::uint16_t>(v >> (8 - shift));
    }

    unsigned getbits(int n)
    {
        const unsigned x = n == 0 ? 0u : static_cast<unsigned>(bitbuf >> (16 - n));
        fillbuf(n);
        return x;
    }

    template <int TableBits, int MaxSymbols>
    bool decodeSymbol(const HuffmanTable<TableBits, MaxSymbols>& t, int& symbol)
    {
        int j = t.table[bitbuf >> (16 - TableBits)];
        if (j >= t.symbolCount) {
            unsigned mask = 1u << (15 - TableBits);
            do {
                if (mask == 0 || j >= kMaxNodes) {
                    return false;
                }
                j = (bitbuf & mask) ? t.right[j] : t.left[j];
                mask >>= 1;
            } while (j >= t.symbolCount);
        }
        fillbuf(t.length[j]);
        symbol = j;
        return true;
    }

    bool readPtLen(int nn, int nbit, int special)
    {
        const int n = static_cast<int>(getbits(nbit));
        if (n == 0) {
            return pt.makeSingle(nn, static_cast<int>(getbits(nbit)));
        }
        pt.reset(nn);
        if (n > nn) {
            return false;
        }
        int i = 0;
        while (i < n) {
            int len = bitbuf >> 13;
            if (len == 7) {
                for (unsigned mask = 1u << 12; mask != 0 && (bitbuf & mask) != 0; mask >>= 1) {
                    ++len;
                }
            }
            if (len > kMaxCodeLength) {
                return false;
            }
            fillbuf(len < 7 ? 3 : len - 3);
            pt.length[i++] = static_cast<std::uint8_t>(len);
            if (i == special) {
                int zeros = static_cast<int>(getbits(2));
                if (i + zeros > nn) {
                    return false;
                }
                while (zeros-- > 0) {
                    pt.length[i++] = 0;
                }
            }
        }
        return pt.build();
    }

    bool readCLen()
    {
        const int n = static_cast<int>(getbits(kCBit));
        if (n == 0) {
            return c.makeSingle(kNC, static_cast<int>(getbits(kCBit)));
        }
        c.reset(kNC);
        if (n > kNC) {
            return false;
        }
        int i = 0;
        while (i < n) {
            int sym = 0;
            if (!decodeSymbol(pt, sym)) {
                return false;
            }
            if (sym <= 2) {
                int zeros = sym == 0   ? 1
                            : sym == 1 ? static_cast<int>(getbits(4)) + 3
                                       : static_cast<int>(getbits(kCBit)) + 20;
                if (i + zeros > kNC) {
                    return false;
                }
                while (zeros-- > 0) {
                    c.length[i++] = 0;
                }
            } else {
                c.length[i++] = static_cast<std::uint8_t>(sym - 2);
            }
        }
        return c.build();
    }

    bool decodeChar(int& symbol)
    {
        if (blockSize == 0) {
            blockSize = static_cast<std::uint16_t>(getbits(16));
            if (!readPtLen(kNT, kTBit, 3) || !readCLen() || !readPtLen(kNP, kPBit, -1)) {
                return false;
            }
        }
        --blockSize; // a block announced as 0 runs for 65536 symbols, as a 16-bit counter does
        return decodeSymbol(c, symbol);
    }

    bool decodePosition(int& position)
    {
        int j = 0;
        if (!decodeSymbol(pt, j)) {
            return false;
        }
        position = j > 0 ? (1 << (j - 1)) + static_cast<int>(getbits(j - 1)) : 0;
        return true;
    }
};

LzhState gLzh;

} // namespace

std::int64_t lzhDecode(const std::uint8_t* input, std::size_t inputLength, std::uint8_t* output,
                       std::size_t outputCapacity)
{
    LzhState& s = gLzh;
    // Nothing of a previous stream may leak into this one, whether it ended well or not.
    std::memset(&s, 0, sizeof(s));
    s.input = input;
    s.inputLength = input == nullptr ? 0 : inputLength;
    std::memset(s.window, 0x20, sizeof(s.window));

    const std::uint64_t size = (std::uint64_t{s.byteAt(0)} << 24) | (std::uint64_t{s.byteAt(1)} << 16) |
                               (std::uint64_t{s.byteAt(2)} << 8) | s.byteAt(3);
    s.bitPos = 32;
    s.fillbuf(0);
    if (size == 0) {
        return 0;
    }
    if (output == nullptr || size > outputCapacity) {
        return kLzhNoRoom;
    }

    std::uint64_t produced = 0;
    auto put = [&](std::uint8_t b) {
        s.window[s.windowPos] = b;
        s.windowPos = (s.windowPos + 1) & (kWindowSize - 1);
        output[produced++] = b;
    };
    while (produced < size) {
        int c = 0;
        if (!s.decodeChar(c)) {
            return kLzhCorrupt;
        }
        if (c < 256) {
            put(static_cast<std::uint8_t>(c));
            continue;
        }
        int p = 0;
        if (!s.decodePosition(p)) {
            return kLzhCorrupt;
        }
        // The window starts as spaces, so a match reaching before the first byte copies spaces.
        int from = (s.windowPos - p - 1) & (kWindowSize - 1);
        for (int k = c - (256 - kThreshold); k > 0 && produced < size; --k) {
            put(s.window[from]);
            from = (from + 1) & (kWindowSize - 1);
        }
    }
    return static_cast<std::int64_t>(size);
}
