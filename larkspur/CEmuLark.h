// The vocal processor's effect program: phase, high-pass filter, compressor, enhancer, three-band equaliser,
// de-esser, gate and delay, run sample by sample over the registers its calculator writes.
#pragma once

#include "emulation/DenormalNoise.h"

#include "emulation/CLogicalRegs.h"

#include <array>
#include <cstdint>

class CEmuLark : public CLogicalRegs
{
public:
    static constexpr std::size_t kNumFloatRegs = 128;
    static constexpr std::size_t kNumIntRegs = 1;
    static constexpr std::size_t kNumState = 34;
    static constexpr std::uint32_t kDelaySize = 16384; // a power of two: the ring is addressed with a mask
    static constexpr std::uint16_t kNumMeters = 6;

    CEmuLark() noexcept;

    // Clears histories, envelopes, delay memory and meters; the write position and the two holds survive.
    void reset() noexcept override;
    // Everything a new program starts with: what reset clears, and the write position, the holds and the noise
    // sequence too. Registers stay. Not concurrently with process.
    void restart() noexcept;
    // Reads frame i from in[i * stride] and writes its result to out[2 * i]; out[2 * i + 1] is left alone.
    // Audio thread: allocates nothing and runs at single precision with truncation for the whole block.
    void process(const float* in, float* out, std::uint32_t count, std::uint32_t stride) noexcept override;
    std::uint32_t getDelayMemorySize() const noexcept override { return kDelaySize; }
    void getMeterCount(std::uint16_t* out) const noexcept override;
    void readMeters(std::uint16_t count, float* out) const noexcept override;

    // Read access for tests and the editor's graphs.
    float stateAt(std::size_t index) const noexcept { return index < kNumState ? mState[index] : 0.0f; }
    std::uint32_t writePosition() const noexcept { return mWritePos; }
    float compressorHold() const noexcept { return mCompHold; }
    float deEsserHold() const noexcept { return mDesHold; }

private:
    // End of a block: clears a state that overflowed, with the block's results and delay entries it reached.
    void clearOverflow(float* out, std::uint32_t count) noexcept;

    // This instance's own anti-denormal sequence.
    DenormalNoiseSequence noise;
    std::array<FloatRegister, kNumFloatRegs> mRegs{};
    std::array<IntRegister, kNumIntRegs> mIntRegs{};
    std::array<float, kNumMeters> mMeters{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    std::array<float, kNumState> mState{};
    std::array<float, kDelaySize> mDelay{};
    std::uint32_t mWritePos = 0;
    float mCompHold = 0.0f;
    float mDesHold = 0.0f;
};
