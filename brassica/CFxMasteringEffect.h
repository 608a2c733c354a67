// The mastering effect's coefficient calculator: turns the 31 effect parameters (bank A) and the 14 common
// parameters (bank B) into the registers of CEmuMasteringEffect.
#pragma once

#include "emulation/CFxBase.h"

#include <cstdint>

class CFxMasteringEffect : public CFxBase
{
public:
    static constexpr std::uint16_t kBankACount = 31;
    static constexpr std::uint16_t kBankBCount = 14;
    // Each of the six delay streams owns this many floats of the delay memory.
    static constexpr std::uint32_t kDelayStreamSize = 12288;
    // The longest delay that cannot reach into the next stream's area.
    static constexpr std::uint32_t kMaxDelayFrames = kDelayStreamSize - 1;

    explicit CFxMasteringEffect(CLogicalRegs* regs) noexcept : CFxBase(regs) {}

    // All on the thread that changed a parameter; effect types above 15 leave the registers alone.
    void recalcAll() noexcept override;
    void recalcA(std::uint8_t index) noexcept override;
    void recalcB(std::uint8_t index) noexcept override;
    void getMemoryLayout(MemoryLayout* out) noexcept override;
    void getBankAInfo(BankInfo* out) noexcept override;
    void getBankBInfo(BankInfo* out) noexcept override;
    std::uint16_t getMaxA(std::uint8_t index) noexcept override;
    std::uint16_t getMinA(std::uint8_t index) noexcept override;
    std::uint16_t getMaxB(std::uint8_t index) noexcept override;
    std::uint16_t getMinB(std::uint8_t index) noexcept override;
    std::int32_t getEffectId() noexcept override { return effectType(); }

    virtual void computeAll() noexcept;
    virtual void computeParamA(std::uint32_t index) noexcept;
    virtual void computeParamB(std::uint32_t index) noexcept;

private:
    void computeCrossover() noexcept;
    void computeThresholdGroup(std::uint32_t band) noexcept;
    void computeDelayTaps() noexcept;
};

namespace brassica {

// Linear factor of a level index: 8192 x gain truncated to 16 bits, read back in steps of 1/8192.
float levelValue(std::uint32_t gainIndex) noexcept;
// The make-up gain of a band compressor, with the level difference rounded to single precision first.
float masteringMakeupGain(std::uint32_t thresholdIndex, std::uint32_t ratioIndex) noexcept;
// Frames of look-ahead delay for a time in tenths of a millisecond, at most CFxMasteringEffect::kMaxDelayFrames.
std::uint32_t lookAheadFrames(std::uint32_t rate, std::uint32_t tenths) noexcept;

} // namespace brassica
