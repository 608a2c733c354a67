#pragma once
// Import of the hardware mixer's scene memory files: a chunked, big-endian file whose data chunks each hold one
// compressed scene of 24 input channels. GUI thread only (the decoder it uses is not reentrant).

#include "FileFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::size_t kSceneRecordSize = 4034;
inline constexpr std::size_t kScenePlainBytes = 20; // stored uncompressed at the start of each data chunk
inline constexpr int kSceneChannels = 24;
inline constexpr int kSceneItems = 28; // the plug-in's parameters, by index

// Hostile files are refused before anything is allocated for them. A real scene expands to one record of 4034
// bytes and its compressed form to about as much; the caps leave room many times over (at most about 4 MB of
// scenes and 256 KB of chunk buffer per file).
inline constexpr std::uint32_t kMaxSceneCount = 1024;
inline constexpr std::uint32_t kMaxDecodedSceneSize = 0x10000;
inline constexpr std::uint32_t kMaxSceneChunkLength = 0x40000;

// One scene in native byte order: the listed 16-bit words are converted, everything else is as stored.
struct SceneRecord
{
    std::array<std::uint8_t, kSceneRecordSize> bytes{};
};

// Where the reader takes the file's bytes from; readAt returns how many bytes it could copy.
class SceneSource
{
public:
    virtual ~SceneSource() = default;
    virtual std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) = 0;
};

// A source over bytes already in memory (the bytes must outlive the source).
class MemorySceneSource : public SceneSource
{
public:
    MemorySceneSource(const std::uint8_t* data, std::size_t size) : mData(data), mSize(data ? size : 0) {}
    std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;

private:
    const std::uint8_t* mData;
    std::size_t mSize;
};

class CSceneMgr
{
public:
    CSceneMgr() = default;
    CSceneMgr(const CSceneMgr&) = delete;
    CSceneMgr& operator=(const CSceneMgr&) = delete;
    virtual ~CSceneMgr() = default;

    // Value of item 0-27 of channel 0-23 in scene n, in the parameter's plain unit; 0 for anything out of range.
    virtual int getSceneValue(int n, int channel, int item) const;
    // Copies the 16 name bytes of scene n and a NUL into out; out stays unchanged for a scene not held.
    virtual void getSceneName(int n, char out[17]) const;
    // Copies a stored record and converts its big-endian words to native order.
    virtual void toNative(const std::uint8_t* stored, SceneRecord& record) const;
    virtual int getSceneCount() const;
    // 0, or 1, 2, 4 (FileResult); only 0 replaces the scenes held.
    virtual int loadSceneFile(const char* path);

    // The steps of loadSceneFile, each returning a result code.
    virtual int readHeader(SceneSource& stream, FileHeader& header);
    virtual int readIndex(SceneSource& stream, const FileHeader& header, std::vector<IndexEntry>& entries);
    virtual int readScenes(SceneSource& stream, const FileHeader& header, const std::vector<IndexEntry>& entries,
                           std::vector<SceneRecord>& scenes);

    // loadSceneFile over bytes in memory.
    int loadSceneData(const std::uint8_t* data, std::size_t size);
    int loadScenes(SceneSource& stream);

private:
    std::vector<SceneRecord> mScenes;
};

class ZAudioEffect;

// The recall of one channel of one scene: items 0-27 in index order, each with the effect's
// setParameterAutomated(i, toNormalized(i, getSceneValue(scene, channel, i))), so that the Type is set before the
// parameters whose records follow it. A scene not held or a channel outside 0-23 (the menus' -1 included) recalls
// nothing and returns false. GUI thread.
bool applySceneChannel(ZAudioEffect& effect, const CSceneMgr& mgr, int scene, int channel);
