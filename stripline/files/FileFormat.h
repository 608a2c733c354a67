#pragma once
// Byte layout shared by the mixer's scene memory and channel library files: chunk headers, the file header,
// index entries, big-endian access and the result codes of every file operation.

#include <cstddef>
#include <cstdint>

// Result codes of the file operations; 0 is success, the editor shows the others with fileErrorText.
enum FileResult : int {
    kFileOk = 0,
    kFileNoMemory = 1,
    kFileOpenFailed = 2,
    kFileWriteFailed = 3,
    kFileReadFailed = 4,
};

// Copies the message of code 1-4 into out (cut to outSize - 1 characters, always terminated) and returns true;
// any other code, a null out or a zero outSize returns false and leaves out unchanged.
bool fileErrorText(int code, char* out, std::size_t outSize);

inline std::uint16_t readBe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t readBe32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

inline void writeBe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

inline void writeBe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Kinds of chunk and of file as the mixer writes them.
inline constexpr std::uint8_t kChunkFileHeader = 1;
inline constexpr std::uint8_t kChunkIndex = 2;
inline constexpr std::uint8_t kChunkData = 3;
inline constexpr std::uint8_t kFileKindScene = 0x10;
inline constexpr std::uint8_t kFileKindChannelLibrary = 0x35;

// 8 bytes: kind, three bytes the reader ignores, then the length of the chunk's data.
struct ChunkHeader
{
    static constexpr std::size_t kSize = 8;
    std::uint8_t kind = 0;
    std::uint32_t length = 0;

    static ChunkHeader parse(const std::uint8_t* bytes);
    void store(std::uint8_t* bytes) const;
};

// 8 bytes, the data of the first chunk.
struct FileHeader
{
    static constexpr std::size_t kSize = 8;
    std::uint16_t formatWord = 0x0100;
    std::uint8_t fileKind = 0;
    std::uint8_t reserved = 0;
    std::uint16_t entryCount = 0;
    std::uint16_t capacityWord = 0x0400;

    static FileHeader parse(const std::uint8_t* bytes);
    void store(std::uint8_t* bytes) const;
};

// 8 bytes per entry of the index chunk; offset is where the entry's data chunk header starts.
struct IndexEntry
{
    static constexpr std::size_t kSize = 8;
    std::uint16_t entryWord = 2;
    std::uint8_t reserved1 = 0;
    std::uint8_t reserved2 = 0;
    std::uint32_t offset = 0;

    static IndexEntry parse(const std::uint8_t* bytes);
    void store(std::uint8_t* bytes) const;
};
