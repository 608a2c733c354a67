// The register-file model of the mastering effect: three-band crossover, a compressor, look-ahead delay and
// limiter per band, band solo, soft clip and output level, run per frame over interleaved stereo.
#pragma once

#include "emulation/DenormalNoise.h"

#include "emulation/CLogicalRegs.h"

#include <array>
#include <cstdint>
#include <memory>

class CEmuMasteringEffect : public CLogicalRegs
{
public:
    static constexpr std::uint32_t kDelayMemorySize = 131072;
    static constexpr std::uint32_t kDelayMask = kDelayMemorySize - 1;
    static constexpr std::uint16_t kMeterCount = 7;
    static constexpr std::size_t kRegisterCount = 128;

    // Float register map (b = band: 0 low, 1 mid, 2 high).
    enum Register : RegisterAddress {
        kRegInLevelL = 0,
        kRegInLevelR = 1,
        kRegDcCutL = 2, // b0, b1, a1
        kRegDcCutR = 5, // b0, b1, a1
        kRegCmpThreshold = 12,
        kRegCmpAttack = 15,
        kRegCmpRelease = 18,
        kRegCmpSlope = 21,
        kRegCmpMakeup = 24,
        kRegBandGain = 27, // L, R pairs: 27 + 2b, 28 + 2b
        kRegLimThreshold = 33,
        kRegLimAttack = 36,
        kRegLimRelease = 39,
        kRegLimSlope = 42,
        kRegOutLevelL = 53,
        kRegOutLevelR = 54,
        kRegLimOn = 55,
        kRegLookAheadOn = 58,
        kRegSoftClip = 59,
        kRegAutoMakeupOn = 60,
        kRegSolo = 61,
        kRegBypass = 64,
        kRegSubtractMid = 67,
        kRegLowFilter = 68,  // b0, b1, b2, a1, a2
        kRegMidFilter2 = 73, // low-pass at the upper crossover
        kRegMidFilter1 = 78, // high-pass at the lower crossover
        kRegHighFilter = 83,
    };
    // Integer registers: delay taps as (write, read) pairs; low L 12/13, low R 14/15, mid L 16/17, mid R 18/19,
    // high L 20/21, high R 22/23.
    static constexpr RegisterAddress kIntRegTaps = 12;

    // Allocates the delay memory (std::bad_alloc when it cannot; the entry point then hands the host no effect).
    CEmuMasteringEffect();
    ~CEmuMasteringEffect() override;

    // Clears filter, follower and meter-hold state and the delay memory; keeps registers and the write index.
    void reset() noexcept override;
    // Everything a new program starts with: what reset clears, and the write index and the noise sequence too.
    // Registers stay. Not concurrently with process.
    void restart() noexcept;
    // Audio thread, never allocates. Stride 1 feeds one input sample to both channels, stride 2 takes L, R pairs;
    // the output is always L, R pairs.
    void process(const float* in, float* out, std::uint32_t count, std::uint32_t stride) noexcept override;
    std::uint32_t getDelayMemorySize() const noexcept override { return kDelayMemorySize; }
    void getMeterCount(std::uint16_t* out) const noexcept override;
    // 0 input L, 1 input R, 2 output L, 3 output R (squared held peaks), 4..6 gain of the band compressors
    // (1 - squared held reduction). Read after a block, on the audio thread.
    void readMeters(std::uint16_t count, float* out) const noexcept override;

    std::uint32_t writeIndex() const noexcept { return mWriteIndex; }

    // Per detector: the follower level below which its gain exceeds 2, for the slope it was computed for.
    struct QuietLevel
    {
        float slope = 0.0f;
        float level = -1.0f;
    };

private:
    // This instance's own anti-denormal sequence.
    DenormalNoiseSequence noise;
    struct BandState
    {
        float cmpS1 = 0, cmpS2 = 0, cmpHold = 0; // compressor follower stages, gain-reduction hold
        float limS1 = 0, limS2 = 0;              // limiter follower stages
    };
    struct ChannelState
    {
        float dcIn = 0, dcOut = 0; // DC cut: previous input and output
        float x1 = 0, x2 = 0;      // crossover input history, shared by the low, first mid and high filters
        float low1 = 0, low2 = 0;
        float mid1a = 0, mid1b = 0; // first mid stage outputs (the second stage's input history)
        float mid2a = 0, mid2b = 0;
        float high1 = 0, high2 = 0;
        float inPeak = 0, outPeak = 0;
    };
    struct State
    {
        std::array<ChannelState, 2> ch{};
        std::array<BandState, 3> band{};
    };

    // End of a block: clears a state that overflowed, with the block's results and delay entries it reached.
    void clearOverflow(float* out, std::uint32_t count) noexcept;

    float reg(RegisterAddress address) const noexcept { return mRegs[address].load(std::memory_order_relaxed); }
    std::int32_t intReg(RegisterAddress address) const noexcept
    {
        return mIntRegs[address].load(std::memory_order_relaxed);
    }

    std::array<FloatRegister, kRegisterCount> mRegs{};
    std::array<IntRegister, kRegisterCount> mIntRegs{};
    std::unique_ptr<float[]> mDelay;
    State mState{};
    std::array<float, kMeterCount> mMeters{};
    std::uint32_t mWriteIndex = 0;
    std::array<QuietLevel, 6> mQuiet{}; // compressors 0..2, limiters 3..5
};
