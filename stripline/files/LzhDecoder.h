#pragma once
// Decoder of the compressed part of a scene: static-Huffman LZ77 blocks with a 1 KB window and matches of 3 to
// 255 bytes. The decoder keeps its window, bit reader and tables in process-wide state (one decoding at a time,
// GUI thread only); every call starts from a fully reset state.

#include <cstddef>
#include <cstdint>

inline constexpr std::int64_t kLzhCorrupt = -1; // the stream's code tables are not a valid prefix code
inline constexpr std::int64_t kLzhNoRoom = -2;  // the stream announces more bytes than the caller has room for

// input: a big-endian u32 D (the decoded size), then the bit stream; bytes beyond inputLength read as zero.
// Writes exactly D bytes to output and returns D, or kLzhCorrupt / kLzhNoRoom (then output holds a partial
// result that the caller must not use).
std::int64_t lzhDecode(const std::uint8_t* input, std::size_t inputLength, std::uint8_t* output,
                       std::size_t outputCapacity);
