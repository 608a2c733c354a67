/*
 * Loads a scene memory file from a SceneSource (an open file or bytes in memory) and answers
 * per-channel value lookups on the loaded scenes. loadScenes runs readHeader, readIndex and
 * readScenes in that order. The file is read at fixed offsets: an 8-byte chunk header at 0, the
 * file header at 8, the index chunk header at 16 and 8-byte index entries from 24. Each data chunk
 * is bounds-checked, must not overlap the headers or another chunk, and is expanded with lzhDecode
 * behind its uncompressed leading bytes. toNative then byte-swaps the listed word ranges, so
 * getSceneValue can read 16-bit fields in native order.
 */
#include "SceneMgr.h"

#include "LzhDecoder.h"

#include "Files.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace {

// Inclusive byte ranges of the record that hold big-endian 16-bit words.
struct WordRange
{
    std::uint16_t first;
    std::uint16_t last;
};

// Every range starts on an even offset and ends on an odd one, so toNative swaps whole words only.
// The I16 fields below lie inside these ranges: for example, Att for channels 0-23 spans 456..503,
// inside 344..511.
constexpr WordRange kWordRanges[] = {
    {16, 17},     {20, 39},     {96, 97},     {114, 115},   {214, 269},   {344, 511},   {718, 765},   {940, 987},
    {1144, 1199}, {1260, 1315}, {1372, 1427}, {1484, 1539}, {1600, 1647}, {1700, 1755}, {1764, 1819}, {1828, 1883},
    {1892, 1947}, {1956, 2011}, {2020, 2075}, {2084, 2139}, {2148, 2203}, {2212, 2267}, {2276, 2331}, {2340, 2395},
    {2404, 2459}, {2960, 2963}, {2972, 2983}, {3002, 3005}, {3020, 3023}, {3030, 3033}, {3038, 3041}, {3046, 3049},
    {3054, 3057}, {3060, 3063}, {3066, 3069}, {3072, 3075}, {3078, 3081}, {3084, 3087}, {3090, 3093}, {3096, 3099},
    {3102, 3105}, {3116, 3119}, {3138, 3145}, {3160, 3183}, {3218, 3225}, {3236, 3243}, {3254, 3261}, {3270, 3277},
    {3286, 3293}, {3298, 3305}, {3308, 3315}, {3318, 3325}, {3328, 3335}, {3338, 3345}, {3348, 3355}, {3358, 3365},
    {3368, 3375}, {3378, 3385}, {3418, 3421}, {3430, 3441}, {3460, 3463}, {3478, 3481}, {3488, 3491}, {3496, 3499},
    {3504, 3507}, {3512, 3515}, {3518, 3521}, {3524, 3527}, {3530, 3533}, {3536, 3539}, {3542, 3545}, {3548, 3551},
    {3554, 3557}, {3560, 3563}, {3604, 3731}, {3736, 3739}, {3752, 3815}, {4032, 4033},
};

// Decoding used by getSceneValue: Bit is one bit per channel; U8 is an unsigned byte; I16 is a
// signed word already in native order after toNative; RangeDb is a signed byte multiplied by 10,
// so a stored 0xFB (-5) reads as -50.
enum class FieldKind {
    Bit,
    U8,
    I16,
    RangeDb,
};

struct ChannelField
{
    FieldKind kind;
    std::uint16_t offset;
};

// Where the channel-strip values of channel c sit in a scene, by plug-in parameter index. A bit field holds
// channel c in bit c & 7 of byte offset + c / 8; a byte field is at offset + c, a word field at offset + 2c.
constexpr ChannelField kChannelFields[kSceneItems] = {
    {FieldKind::Bit, 270},     // Phase
    {FieldKind::I16, 456},     // Att
    {FieldKind::Bit, 790},     // Dynamics SW
    {FieldKind::U8, 796},      // Type
    {FieldKind::U8, 820},      // Attack
    {FieldKind::U8, 844},      // Release
    {FieldKind::U8, 868},      // Ratio
    {FieldKind::U8, 892},      // Out Gain
    {FieldKind::U8, 916},      // Knee
    {FieldKind::I16, 940},     // Threshold
    {FieldKind::RangeDb, 988}, // Range
    {FieldKind::U8, 1012},     // Hold
    {FieldKind::U8, 1036},     // Decay
    {FieldKind::Bit, 1544},    // 4BEQ SW
    {FieldKind::U8, 1088},     // LowQ
    {FieldKind::U8, 1116},     // LowF
    {FieldKind::I16, 1144},    // LowG
    {FieldKind::Bit, 1200},    // HPFOn
    {FieldKind::U8, 1204},     // LowMidQ
    {FieldKind::U8, 1232},     // LowMidF
    {FieldKind::I16, 1260},    // LowMidG
    {FieldKind::U8, 1316},     // HiMidQ
    {FieldKind::U8, 1344},     // HiMidF
    {FieldKind::I16, 1372},    // HiMidG
    {FieldKind::U8, 1428},     // HiQ
    {FieldKind::U8, 1456},     // HiF
    {FieldKind::I16, 1484},    // HiG
    {FieldKind::Bit, 1540},    // LPFOn
};

// Reads by seeking the whole stream to each offset, so calls share one file position. An offset
// that a long cannot hold, or a failed seek, yields 0 bytes, and a short fread count is returned
// unchanged. Either way the caller's size check rejects the read.
class FileSceneSource : public SceneSource
{
public:
    explicit FileSceneSource(std::FILE* file) : mFile(file) {}
    std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override
    {
        if (offset > static_cast<std::uint64_t>(LONG_MAX) || std::fseek(mFile, static_cast<long>(offset), SEEK_SET)) {
            return 0;
        }
        return std::fread(out, 1, count, mFile);
    }

private:
    std::FILE* mFile;
};

// Deleter that lets std::unique_ptr close the FILE when loadSceneFile returns on any path.
struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A half-open span [begin, end) of file bytes.
struct ByteRange
{
    std::uint64_t begin;
    std::uint64_t end;
};

bool overlapsAny(const std::vector<ByteRange>& taken, ByteRange r)
{
    // Half-open test: {0,24} and {24,40} only touch, so they do not overlap, while {0,24} and
    // {23,40} do.
    return std::any_of(taken.begin(), taken.end(),
                       [&](const ByteRange& t) { return r.begin < t.end && t.begin < r.end; });
}

} // namespace

// Copies what lies between offset and the end, so mSize 30, offset 24 and count 8 give 6 bytes. A
// short count lets the callers' exact-size checks detect a truncated file.
std::size_t MemorySceneSource::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count)
{
    if (offset >= mSize) {
        return 0;
    }
    const std::size_t n = std::min<std::uint64_t>(count, mSize - offset);
    std::memcpy(out, mData + offset, n);
    return n;
}

int CSceneMgr::getSceneCount() const
{
    return static_cast<int>(mScenes.size());
}

// The record's first 16 bytes need not contain a NUL, which is why out[16] is always set.
void CSceneMgr::getSceneName(int n, char out[17]) const
{
    if (out == nullptr || n < 0 || n >= getSceneCount()) {
        return;
    }
    std::memcpy(out, mScenes[static_cast<std::size_t>(n)].bytes.data(), 16);
    out[16] = '\0';
}

// Example: Phase for channel 10 is bit 10 & 7 = 2 of byte 270 + 10/8 = 271. I16 fields are copied
// with memcpy in native order because toNative has already swapped them.
int CSceneMgr::getSceneValue(int n, int channel, int item) const
{
    if (n < 0 || n >= getSceneCount() || channel < 0 || channel >= kSceneChannels || item < 0 || item >= kSceneItems) {
        return 0;
    }
    const std::uint8_t* rec = mScenes[static_cast<std::size_t>(n)].bytes.data();
    const ChannelField& f = kChannelFields[item];
    switch (f.kind) {
    case FieldKind::Bit:
        return (rec[f.offset + channel / 8] >> (channel & 7)) & 1;
    case FieldKind::U8:
        return rec[f.offset + channel];
    case FieldKind::RangeDb:
        return static_cast<std::int8_t>(rec[f.offset + channel]) * 10;
    case FieldKind::I16: {
        std::int16_t v;
        std::memcpy(&v, rec + f.offset + 2 * channel, sizeof(v));
        return v;
    }
    }
    return 0;
}

// Copies the whole record first, then overwrites each listed word with its big-endian value.
// stored must hold at least kSceneRecordSize bytes; readScenes ensures this through its
// decodedSize check.
void CSceneMgr::toNative(const std::uint8_t* stored, SceneRecord& record) const
{
    if (stored == nullptr) {
        return;
    }
    std::memcpy(record.bytes.data(), stored, kSceneRecordSize);
    for (const WordRange& r : kWordRanges) {
        // For {16,17}: at=16 passes because 17 <= 17 and is converted; at=18 ends the loop.
        for (std::size_t at = r.first; at + 1 <= r.last; at += 2) {
            const std::uint16_t v = readBe16(stored + at);
            std::memcpy(record.bytes.data() + at, &v, sizeof(v));
        }
    }
}

// Fills header only when both the chunk framing and the file header pass, so on failure the
// caller's header is left untouched.
int CSceneMgr::readHeader(SceneSource& stream, FileHeader& header)
{
    std::uint8_t b[8];
    if (stream.readAt(0, b, sizeof(b)) != sizeof(b)) {
        return kFileReadFailed;
    }
    const ChunkHeader chunk = ChunkHeader::parse(b);
    if (chunk.kind != kChunkFileHeader || chunk.length != FileHeader::kSize) {
        return kFileReadFailed;
    }
    if (stream.readAt(8, b, sizeof(b)) != sizeof(b)) {
        return kFileReadFailed;
    }
    const FileHeader h = FileHeader::parse(b);
    if (h.fileKind != kFileKindScene || h.reserved != 0) {
        return kFileReadFailed;
    }
    header = h;
    return kFileOk;
}

int CSceneMgr::readIndex(SceneSource& stream, const FileHeader& header, std::vector<IndexEntry>& entries)
{
    std::uint8_t b[8];
    if (stream.readAt(16, b, sizeof(b)) != sizeof(b) || ChunkHeader::parse(b).kind != kChunkIndex) {
        return kFileReadFailed;
    }
    // The count is capped before anything is reserved, so a hostile count cannot trigger a huge
    // allocation.
    if (header.entryCount > kMaxSceneCount) {
        return kFileReadFailed;
    }
    std::vector<IndexEntry> list;
    try {
        list.reserve(header.entryCount);
    } catch (const std::bad_alloc&) {
        return kFileNoMemory;
    }
    for (std::uint32_t i = 0; i < header.entryCount; ++i) {
        if (stream.readAt(24 + 8 * std::uint64_t{i}, b, sizeof(b)) != sizeof(b)) {
            return kFileReadFailed;
        }
        list.push_back(IndexEntry::parse(b));
    }
    // entries is replaced only after every entry has been read.
    entries.swap(list);
    return kFileOk;
}

// chunk and expanded are reused across scenes; result and taken are reserved up front so the later
// pushes do not reallocate.
int CSceneMgr::readScenes(SceneSource& stream, const FileHeader& header, const std::vector<IndexEntry>& entries,
                          std::vector<SceneRecord>& scenes)
{
    std::vector<SceneRecord> result;
    std::vector<std::uint8_t> chunk;
    std::vector<std::uint8_t> expanded;
    std::vector<ByteRange> taken;
    try {
        result.reserve(entries.size());
        taken.reserve(entries.size() + 1);
    } catch (const std::bad_alloc&) {
        return kFileNoMemory;
    }
    // The headers and the index are no place for scene data; each data chunk owns its bytes alone.
    taken.push_back({0, 24 + 8 * std::uint64_t{header.entryCount}});

    for (const IndexEntry& entry : entries) {
        std::uint8_t b[8];
        if (stream.readAt(entry.offset, b, sizeof(b)) != sizeof(b)) {
            return kFileReadFailed;
        }
        const ChunkHeader ch = ChunkHeader::parse(b);
        // A length of at least kScenePlainBytes + 4 ensures the plain bytes and the big-endian
        // decoded size both lie inside the chunk.
        if (ch.kind != kChunkData || ch.length < kScenePlainBytes + 4 || ch.length > kMaxSceneChunkLength) {
            return kFileReadFailed;
        }
        // The range covers the chunk header as well as its payload.
        const ByteRange range{entry.offset, std::uint64_t{entry.offset} + ChunkHeader::kSize + ch.length};
        if (overlapsAny(taken, range)) {
            return kFileReadFailed;
        }
        taken.push_back(range);
        try {
            // The buffer only grows, so one allocation serves every smaller chunk that follows.
            if (chunk.size() < ch.length) {
                chunk.resize(ch.length);
            }
        } catch (const std::bad_alloc&) {
            return kFileNoMemory;
        }
        if (stream.readAt(std::uint64_t{entry.offset} + ChunkHeader::kSize, chunk.data(), ch.length) != ch.length) {
            return kFileReadFailed;
        }
        const std::uint32_t decodedSize = readBe32(chunk.data() + kScenePlainBytes);
        // The 64-bit sum cannot wrap. With 20 plain bytes, decodedSize must be at least 4014 so
        // that the expanded scene fills one 4034-byte record.
        if (decodedSize + std::uint64_t{kScenePlainBytes} < kSceneRecordSize || decodedSize > kMaxDecodedSceneSize) {
            return kFileReadFailed;
        }
        try {
            expanded.assign(kScenePlainBytes + decodedSize, 0);
        } catch (const std::bad_alloc&) {
            return kFileNoMemory;
        }
        std::memcpy(expanded.data(), chunk.data(), kScenePlainBytes);
        // The input starts at the decoded-size word, which lzhDecode reads itself. Output goes
        // just after the copied plain bytes, with room for exactly decodedSize.
        const std::int64_t got = lzhDecode(chunk.data() + kScenePlainBytes, ch.length - kScenePlainBytes,
                                           expanded.data() + kScenePlainBytes, decodedSize);
        // This rejects both negative decoder results and a stream that produced a size other than
        // the one it announced.
        if (got != static_cast<std::int64_t>(decodedSize)) {
            return kFileReadFailed;
        }
        result.emplace_back();
        toNative(expanded.data(), result.back());
    }
    scenes.swap(result);
    return kFileOk;
}

// Each step fills locals, and mScenes is swapped only when all three succeed. Any failure
// therefore keeps the scenes already held, and any bad_alloc that escapes the steps becomes
// kFileNoMemory.
int CSceneMgr::loadScenes(SceneSource& stream)
{
    try {
        FileHeader header;
        std::vector<IndexEntry> entries;
        std::vector<SceneRecord> scenes;
        int rc = readHeader(stream, header);
        if (rc == kFileOk) {
            rc = readIndex(stream, header, entries);
        }
        if (rc == kFileOk) {
            rc = readScenes(stream, header, entries, scenes);
        }
        if (rc == kFileOk) {
            mScenes.swap(scenes);
        }
        return rc;
    } catch (const std::bad_alloc&) {
        return kFileNoMemory;
    }
}

int CSceneMgr::loadSceneData(const std::uint8_t* data, std::size_t size)
{
    MemorySceneSource source(data, size);
    return loadScenes(source);
}

int CSceneMgr::loadSceneFile(const char* path)
{
    if (path == nullptr) {
        return kFileOpenFailed;
    }
    std::unique_ptr<std::FILE, FileCloser> file(platform::openFile(path, "rb"));
    // A folder opens for reading here but is no file to import.
    struct stat info;
    // fstat runs on the opened stream, so the directory check applies to the very object that will
    // be read.
    if (!file || fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
        return kFileOpenFailed;
    }
    FileSceneSource source(file.get());
    return loadScenes(source);
}
