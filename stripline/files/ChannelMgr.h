#pragma once
// Export of the channel strip's settings as a channel library file of the hardware mixer: 244 big-endian bytes
// with one 204-byte channel record built on the record of a reset channel. GUI thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kChannelRecordSize = 204;
inline constexpr std::size_t kChannelFileSize = 40 + kChannelRecordSize;

// The record of a reset channel, named "Reset(-oodB)"; every export starts from it.
extern const std::array<std::uint8_t, kChannelRecordSize> kChannelTemplate;

class CChannelMgr
{
public:
    CChannelMgr() = default;
    CChannelMgr(const CChannelMgr&) = delete;
    CChannelMgr& operator=(const CChannelMgr&) = delete;
    virtual ~CChannelMgr() = default;

    // Writes the file (replacing one of the same name): 0, 2 when it does not open, 3 when writing fails; a
    // file that could not be written completely is removed again.
    virtual int writeChannelFile(const char* path);

    // One setter per plug-in parameter, in parameter order; 8-bit fields keep the low 8 bits of the argument.
    virtual void setPhase(int value);
    virtual void setAtt(int value);
    virtual void setDynamicsSW(int value);
    virtual void setType(int value);
    virtual void setAttack(int value);
    virtual void setRelease(int value);
    virtual void setRatio(int value);
    virtual void setOutGain(int value);
    virtual void setKnee(int value);
    virtual void setThreshold(int value);
    virtual void setRange(int value); // tenths of a dB in, whole dB (truncated) stored
    virtual void setHold(int value);
    virtual void setDecay(int value);
    virtual void set4BEQSW(int value);
    virtual void setLowQ(int value);
    virtual void setLowF(int value);
    virtual void setLowG(int value);
    virtual void setHPFOn(int value);
    virtual void setLowMidQ(int value);
    virtual void setLowMidF(int value);
    virtual void setLowMidG(int value);
    virtual void setHiMidQ(int value);
    virtual void setHiMidF(int value);
    virtual void setHiMidG(int value);
    virtual void setHiQ(int value);
    virtual void setHiF(int value);
    virtual void setHiG(int value);
    virtual void setLPFOn(int value);

    // recordName = 16 spaces overwritten by the first (at most 16) characters of name.
    virtual void setRecordName(std::string_view name);
    // One's complement of the 16-bit sum of the first length / 2 - 1 big-endian words of record.
    virtual std::uint16_t recordChecksum(const std::uint8_t* record, std::size_t length) const;

    // Calls the setter of plug-in parameter index (0-27); false for any other index.
    bool setParameterValue(int index, int value);
    // Builds the record as it would be written now (name, values and checksum included).
    void buildRecord(std::uint8_t* record) const;
    std::string_view recordName() const { return {mRecordName, sizeof(mRecordName)}; }

private:
    std::uint8_t mPhase = 0;
    std::int16_t mAtt = 0;
    std::uint8_t mDynamicsSW = 0;
    std::uint8_t mType = 0;
    std::uint8_t mAttack = 0;
    std::uint8_t mRelease = 0;
    std::uint8_t mRatio = 0;
    std::uint8_t mOutGain = 0;
    std::uint8_t mKnee = 0;
    std::int16_t mThreshold = 0;
    std::int8_t mRange = 0;
    std::uint8_t mHold = 0;
    std::uint8_t mDecay = 0;
    std::uint8_t m4BEQSW = 0;
    std::uint8_t mLowQ = 0;
    std::uint8_t mLowF = 0;
    std::int16_t mLowG = 0;
    std::uint8_t mHPFOn = 0;
    std::uint8_t mLowMidQ = 0;
    std::uint8_t mLowMidF = 0;
    std::int16_t mLowMidG = 0;
    std::uint8_t mHiMidQ = 0;
    std::uint8_t mHiMidF = 0;
    std::int16_t mHiMidG = 0;
    std::uint8_t mHiQ = 0;
    std::uint8_t mHiF = 0;
    std::int16_t mHiG = 0;
    std::uint8_t mLPFOn = 0;
    char mRecordName[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

class ZAudioEffect;

// The export's first step: every setter i (0-27) gets trunc(getPlainValue(i)) of the effect. GUI thread.
void fillChannelMgr(CChannelMgr& mgr, ZAudioEffect& effect);
