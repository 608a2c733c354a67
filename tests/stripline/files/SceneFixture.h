#pragma once
// Hand-built scene memory files: a stored (big-endian) scene record whose channel-strip fields are set by item
// number, and a file builder that lays out headers, index and data chunks and remembers where each field is.

#include "LzhWriter.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace scenetest {

inline constexpr std::size_t kRecordSize = 4034;

enum class Width {
    Bit,
    Byte,
    Word,
    RangeByte,
};

struct Field
{
    Width width;
    std::size_t offset;
};

// Channel-strip fields of a stored scene, by plug-in parameter index.
inline constexpr Field kFields[28] = {
    {Width::Bit, 270},       {Width::Word, 456},  {Width::Bit, 790},   {Width::Byte, 796},  {Width::Byte, 820},
    {Width::Byte, 844},      {Width::Byte, 868},  {Width::Byte, 892},  {Width::Byte, 916},  {Width::Word, 940},
    {Width::RangeByte, 988}, {Width::Byte, 1012}, {Width::Byte, 1036}, {Width::Bit, 1544},  {Width::Byte, 1088},
    {Width::Byte, 1116},     {Width::Word, 1144}, {Width::Bit, 1200},  {Width::Byte, 1204}, {Width::Byte, 1232},
    {Width::Word, 1260},     {Width::Byte, 1316}, {Width::Byte, 1344}, {Width::Word, 1372}, {Width::Byte, 1428},
    {Width::Byte, 1456},     {Width::Word, 1484}, {Width::Bit, 1540},
};

// A scene record as the mixer stores it (big-endian words).
class StoredScene
{
public:
    StoredScene() : bytes(kRecordSize, 0) { setName(""); }

    void setName(const std::string& name)
    {
        std::memset(bytes.data(), ' ', 16);
        std::memcpy(bytes.data(), name.data(), name.size() < 16 ? name.size() : 16);
    }

    // value in the parameter's plain unit; Range in tenths of a dB (stored as whole dB).
    void set(int channel, int item, int value)
    {
        const Field& f = kFields[item];
        const std::size_t c = static_cast<std::size_t>(channel);
        switch (f.width) {
        case Width::Bit: {
            std::uint8_t& b = bytes[f.offset + c / 8];
            const std::uint8_t mask = static_cast<std::uint8_t>(1u << (c & 7));
            b = value ? static_cast<std::uint8_t>(b | mask) : static_cast<std::uint8_t>(b & ~mask);
            break;
        }
        case Width::Byte:
            bytes[f.offset + c] = static_cast<std::uint8_t>(value);
            break;
        case Width::RangeByte:
            bytes[f.offset + c] = static_cast<std::uint8_t>(static_cast<std::int8_t>(value / 10));
            break;
        case Width::Word:
            bytes[f.offset + 2 * c] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
            bytes[f.offset + 2 * c + 1] = static_cast<std::uint8_t>(value);
            break;
        }
    }

    // The data of a data chunk: the first 20 bytes as they are, then the rest compressed.
    std::vector<std::uint8_t> chunkData() const
    {
        std::vector<std::uint8_t> data(bytes.begin(), bytes.begin() + 20);
        const std::vector<std::uint8_t> rest(bytes.begin() + 20, bytes.end());
        const std::vector<std::uint8_t> packed = lzhtest::stored(rest);
        data.insert(data.end(), packed.begin(), packed.end());
        return data;
    }

    std::vector<std::uint8_t> bytes;
};

inline void putBe16(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v)
{
    f[at] = static_cast<std::uint8_t>(v >> 8);
    f[at + 1] = static_cast<std::uint8_t>(v);
}

inline void putBe32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v)
{
    putBe16(f, at, v >> 16);
    putBe16(f, at + 2, v);
}

// A whole file; chunkOffsets tells where each data chunk's header landed.
struct SceneFile
{
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> chunkOffsets;
};

inline SceneFile buildSceneFile(const std::vector<std::vector<std::uint8_t>>& chunks, std::uint8_t fileKind = 0x10)
{
    SceneFile file;
    const std::size_t n = chunks.size();
    std::vector<std::uint8_t>& f = file.bytes;
    f.assign(24 + 8 * n, 0);
    f[0] = 1;
    putBe32(f, 4, 8);
    putBe16(f, 8, 0x0100);
    f[10] = fileKind;
    putBe16(f, 12, static_cast<std::uint32_t>(n));
    putBe16(f, 14, 0x0400);
    f[16] = 2;
    putBe32(f, 20, static_cast<std::uint32_t>(8 * n));
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = f.size();
        file.chunkOffsets.push_back(at);
        putBe16(f, 24 + 8 * i, 2);
        putBe32(f, 24 + 8 * i + 4, static_cast<std::uint32_t>(at));
        f.resize(at + 8, 0);
        f[at] = 3;
        putBe32(f, at + 4, static_cast<std::uint32_t>(chunks[i].size()));
        f.insert(f.end(), chunks[i].begin(), chunks[i].end());
    }
    return file;
}

inline SceneFile buildSceneFile(const std::vector<StoredScene>& scenes)
{
    std::vector<std::vector<std::uint8_t>> chunks;
    for (const StoredScene& s : scenes) {
        chunks.push_back(s.chunkData());
    }
    return buildSceneFile(chunks);
}

} // namespace scenetest
