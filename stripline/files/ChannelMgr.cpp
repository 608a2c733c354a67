/*
 * Collects one mixer channel's settings and writes them as a one-channel library file.
 * setParameterValue routes each parameter by index to a setter that keeps only the low 8 or 16
 * bits of the value. writeChannelFile names the record after the path's file name and lays out the
 * headers, one index entry and the record in a single buffer. It then writes that buffer in one
 * call. buildRecord overlays the fields onto a template at fixed offsets and finishes with a
 * checksum.
 */
#include "ChannelMgr.h"

#include "FileFormat.h"
#include "FileTypes.h"

#include "Files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

std::uint8_t low8(int v)
{
    // Keeps only the low byte: -1 becomes 255 and 300 becomes 44.
    return static_cast<std::uint8_t>(static_cast<unsigned>(v) & 0xFFu);
}

std::int16_t low16(int v)
{
    // Keeps the low 16 bits as a signed value: -1 stays -1 and 70000 becomes 4464.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned>(v) & 0xFFFFu));
}

void putI16(std::uint8_t* record, std::size_t offset, std::int16_t v)
{
    writeBe16(record + offset, static_cast<std::uint16_t>(v));
}

} // namespace

void CChannelMgr::setPhase(int value)
{
    mPhase = low8(value);
}
void CChannelMgr::setAtt(int value)
{
    mAtt = low16(value);
}
void CChannelMgr::setDynamicsSW(int value)
{
    mDynamicsSW = low8(value);
}
void CChannelMgr::setType(int value)
{
    mType = low8(value);
}
void CChannelMgr::setAttack(int value)
{
    mAttack = low8(value);
}
void CChannelMgr::setRelease(int value)
{
    mRelease = low8(value);
}
void CChannelMgr::setRatio(int value)
{
    mRatio = low8(value);
}
void CChannelMgr::setOutGain(int value)
{
    mOutGain = low8(value);
}
void CChannelMgr::setKnee(int value)
{
    mKnee = low8(value);
}
void CChannelMgr::setThreshold(int value)
{
    mThreshold = low16(value);
}
// The mixer keeps the range in whole dB; the plug-in's tenths are truncated towards zero.
void CChannelMgr::setRange(int value)
{
    // For -125 the division gives -12, which is stored as byte 0xF4 and reads back as -12; 129
    // gives 12.
    mRange = static_cast<std::int8_t>(low8(value / 10));
}
void CChannelMgr::setHold(int value)
{
    mHold = low8(value);
}
void CChannelMgr::setDecay(int value)
{
    mDecay = low8(value);
}
void CChannelMgr::set4BEQSW(int value)
{
    m4BEQSW = low8(value);
}
void CChannelMgr::setLowQ(int value)
{
    mLowQ = low8(value);
}
void CChannelMgr::setLowF(int value)
{
    mLowF = low8(value);
}
void CChannelMgr::setLowG(int value)
{
    mLowG = low16(value);
}
void CChannelMgr::setHPFOn(int value)
{
    mHPFOn = low8(value);
}
void CChannelMgr::setLowMidQ(int value)
{
    mLowMidQ = low8(value);
}
void CChannelMgr::setLowMidF(int value)
{
    mLowMidF = low8(value);
}
void CChannelMgr::setLowMidG(int value)
{
    mLowMidG = low16(value);
}
void CChannelMgr::setHiMidQ(int value)
{
    mHiMidQ = low8(value);
}
void CChannelMgr::setHiMidF(int value)
{
    mHiMidF = low8(value);
}
void CChannelMgr::setHiMidG(int value)
{
    mHiMidG = low16(value);
}
void CChannelMgr::setHiQ(int value)
{
    mHiQ = low8(value);
}
void CChannelMgr::setHiF(int value)
{
    mHiF = low8(value);
}
void CChannelMgr::setHiG(int value)
{
    mHiG = low16(value);
}
void CChannelMgr::setLPFOn(int value)
{
    mLPFOn = low8(value);
}

bool CChannelMgr::setParameterValue(int index, int value)
{
    using Setter = void (*)(CChannelMgr&, int);
    // The order follows the parameter indices, kPhase at 0 through kLpfOn at 27, so moving an
    // entry sends values to the wrong field.
    static constexpr Setter kSetters[28] = {
        [](CChannelMgr& m, int v) { m.setPhase(v); },      [](CChannelMgr& m, int v) { m.setAtt(v); },
        [](CChannelMgr& m, int v) { m.setDynamicsSW(v); }, [](CChannelMgr& m, int v) { m.setType(v); },
        [](CChannelMgr& m, int v) { m.setAttack(v); },     [](CChannelMgr& m, int v) { m.setRelease(v); },
        [](CChannelMgr& m, int v) { m.setRatio(v); },      [](CChannelMgr& m, int v) { m.setOutGain(v); },
        [](CChannelMgr& m, int v) { m.setKnee(v); },       [](CChannelMgr& m, int v) { m.setThreshold(v); },
        [](CChannelMgr& m, int v) { m.setRange(v); },      [](CChannelMgr& m, int v) { m.setHold(v); },
        [](CChannelMgr& m, int v) { m.setDecay(v); },      [](CChannelMgr& m, int v) { m.set4BEQSW(v); },
        [](CChannelMgr& m, int v) { m.setLowQ(v); },       [](CChannelMgr& m, int v) { m.setLowF(v); },
        [](CChannelMgr& m, int v) { m.setLowG(v); },       [](CChannelMgr& m, int v) { m.setHPFOn(v); },
        [](CChannelMgr& m, int v) { m.setLowMidQ(v); },    [](CChannelMgr& m, int v) { m.setLowMidF(v); },
        [](CChannelMgr& m, int v) { m.setLowMidG(v); },    [](CChannelMgr& m, int v) { m.setHiMidQ(v); },
        [](CChannelMgr& m, int v) { m.setHiMidF(v); },     [](CChannelMgr& m, int v) { m.setHiMidG(v); },
        [](CChannelMgr& m, int v) { m.setHiQ(v); },        [](CChannelMgr& m, int v) { m.setHiF(v); },
        [](CChannelMgr& m, int v) { m.setHiG(v); },        [](CChannelMgr& m, int v) { m.setLPFOn(v); },
    };
    // An index outside 0 to 27 changes nothing and reports false.
    if (index < 0 || index >= 28) {
        return false;
    }
    kSetters[index](*this, value);
    return true;
}

void CChannelMgr::setRecordName(std::string_view name)
{
    // The field is padded with spaces, not terminated: an empty name gives all spaces, and a
    // longer name is cut to the field's size.
    std::memset(mRecordName, ' ', sizeof(mRecordName));
    std::memcpy(mRecordName, name.data(), std::min(name.size(), sizeof(mRecordName)));
}

std::uint16_t CChannelMgr::recordChecksum(const std::uint8_t* record, std::size_t length) const
{
    std::uint16_t sum = 0;
    // Every 16-bit word except the last is added with wraparound, and the sum is then inverted.
    // For 202 bytes that is 100 words, covering bytes 0 to 199. Under 2 bytes the sum stays empty
    // and the result is 0xFFFF, and an odd last byte is never counted.
    const std::size_t words = length / 2 >= 1 ? length / 2 - 1 : 0;
    for (std::size_t i = 0; i < words; ++i) {
        sum = static_cast<std::uint16_t>(sum + readBe16(record + 2 * i));
    }
    return static_cast<std::uint16_t>(~sum);
}

void CChannelMgr::buildRecord(std::uint8_t* record) const
{
    // The template goes first so that bytes no field covers keep its values. The name then
    // overwrites the record's start, and the checksum comes last because it sums the fields
    // written before it.
    std::memcpy(record, kChannelTemplate.data(), kChannelRecordSize);
    std::memcpy(record, mRecordName, sizeof(mRecordName));
    record[23] = mPhase;
    putI16(record, 36, mAtt);
    record[53] = mDynamicsSW;
    record[55] = mType;
    record[56] = mAttack;
    record[57] = mRelease;
    record[58] = mRatio;
    record[59] = mOutGain;
    record[60] = mKnee;
    putI16(record, 62, mThreshold);
    record[64] = static_cast<std::uint8_t>(mRange);
    record[65] = mHold;
    record[66] = mDecay;
    record[69] = mLowQ;
    record[70] = mLowF;
    putI16(record, 72, mLowG);
    record[74] = mHPFOn;
    record[75] = mLowMidQ;
    record[76] = mLowMidF;
    putI16(record, 78, mLowMidG);
    record[80] = mHiMidQ;
    record[81] = mHiMidF;
    putI16(record, 82, mHiMidG);
    record[84] = mHiQ;
    record[85] = mHiF;
    putI16(record, 86, mHiG);
    record[88] = mLPFOn;
    record[89] = m4BEQSW;
    writeBe16(record + 202, recordChecksum(record, 202));
}

int CChannelMgr::writeChannelFile(const char* path)
{
    // A null path fails before anything, the record name included, is changed.
    if (path == nullptr) {
        return kFileOpenFailed;
    }
    // The record name changes before the file is opened, and it stays changed if opening or
    // writing fails.
    std::string name = fileNameFromPath(path);
    stripExtension(name);
    setRecordName(name);

    // The chunk header sits at 0, the file header at 8, the index chunk header at 16 and its entry
    // at 24. The data chunk header is at 32 with the record after it at 40, and the entry's offset
    // of 32 points at that data chunk.
    std::uint8_t bytes[kChannelFileSize];
    ChunkHeader{kChunkFileHeader, FileHeader::kSize}.store(bytes);
    FileHeader header;
    header.fileKind = kFileKindChannelLibrary;
    header.entryCount = 1;
    header.store(bytes + 8);
    ChunkHeader{kChunkIndex, IndexEntry::kSize}.store(bytes + 16);
    IndexEntry entry;
    entry.offset = 32;
    entry.store(bytes + 24);
    ChunkHeader{kChunkData, static_cast<std::uint32_t>(kChannelRecordSize)}.store(bytes + 32);
    buildRecord(bytes + 40);

    std::FILE* file = platform::openFile(path, "wb");
    if (file == nullptr) {
        return kFileOpenFailed;
    }
    struct stat info;
    // The check for a plain file is made before writing, while the handle is open, so that the
    // cleanup below can use it.
    const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    const bool written = std::fwrite(bytes, 1, sizeof(bytes), file) == sizeof(bytes) && std::fflush(file) == 0;
    // The file is closed even when writing failed, and a failing close on its own also reports
    // kFileWriteFailed.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        // Leave no truncated file that the mixer's software could take for a library; only a plain file that
        // this call created or truncated is removed, never a device or anything else the path names.
        if (regular) {
            std::remove(path);
        }
        return kFileWriteFailed;
    }
    return kFileOk;
}
