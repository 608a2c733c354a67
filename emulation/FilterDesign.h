#pragma once

// Filter design, dynamics lookups, fixed-point conversions and sample-rate tables of the emulated effect
// processor. Every parameter is a small table index, never a physical value. The functions run on the thread that
// changed a parameter, in constant time, and allocate nothing; none of them runs per sample.

#include "emulation/CLogicalRegs.h"
#include "emulation/DenormalNoise.h"
#include "platform/fpu/FpuMode.h"

#include <array>
#include <cstdint>

class CUpCalc;

// Five coefficients in the order {b0, b1, b2, a1, a2} as designed, then rearranged by the packing. The filters run
// y(n) = b0 x(n) + b1 x(n-1) + b2 x(n-2) + a1 y(n-1) + a2 y(n-2): a1 and a2 carry the negated denominator.
using BiquadCoefs = std::array<float, 5>;

// Coefficient order handed to the registers.
enum BiquadPacking : unsigned {
    kPackingFirstOrder = 1,  // {b0, b1, a1}
    kPackingSecondOrder = 2, // {b0, b1, b2, a1, a2}
    kPackingSymmetric = 3,   // {b0, b2, a2, a1}
};

enum FilterType : unsigned {
    kFilterLowPass1 = 0,
    kFilterHighPass1 = 1,
    kFilterLowShelf1 = 2,
    kFilterHighShelf1 = 3,
    kFilterLowPass2 = 4,
    kFilterHighPass2 = 5,
    kFilterLowShelf2 = 6,
    kFilterHighShelf2 = 7,
    kFilterBandPass = 8,
    kFilterNotch = 9,
    kFilterPeaking = 10,
    kFilterGain = 11,
};

// Sample-rate classes of the attack and release tables; each row is computed at the class's own rate.
enum RateClass : unsigned {
    kRateClass192000 = 0, // above 96000 Hz
    kRateClass96000,      // 88201 .. 96000
    kRateClass88200,      // 50001 .. 88200
    kRateClass50000,      // 48001 .. 50000
    kRateClass48000,      // 44101 .. 48000
    kRateClass44100,      // 32001 .. 44100
    kRateClass32000,      // 25001 .. 32000
    kRateClass25000,      // 22051 .. 25000
    kRateClass22050,      // 11026 .. 22050
    kRateClass11025,      // up to 11025
};
constexpr unsigned kRateClassCount = 10;
extern const std::array<std::uint32_t, kRateClassCount> kRateClassRates;
RateClass rateClassOf(std::uint32_t rate) noexcept;

// Scratch record the dynamics lookups fill, one field each.
struct DynamicsCoefs
{
    float attack = 0.0f;
    float release = 0.0f;
    float threshold = 0.0f;
    float slope = 0.0f;
    float makeup = 0.0f;
};

// Constant tables. The gain-like tables are defined over every index a 0..127 parameter can reach (and 128 for
// the reciprocal reads), by the same rule as their defined range, so that a calculator running on a bank of zeros
// reads defined values.
extern const std::array<float, 61> kFrequencyTable;  // Hz, index 0..60
extern const std::array<float, 129> kGainTable;      // 10^((g - 64) / 20); 1/G of g is entry 128 - g
extern const std::array<float, 129> kGainSqrtTable;  // 10^((g - 64) / 40)
extern const std::array<float, 128> kSquareLawTable; // square-law fader, about (i / 127)^2
extern const std::array<float, 20> kAttackTimesMs;
extern const std::array<float, 16> kReleaseTimesMs;
extern const std::array<std::array<float, 20>, kRateClassCount> kAttackCoefTable;  // 1 / (ms x rate / 1000)
extern const std::array<std::array<float, 16>, kRateClassCount> kReleaseCoefTable; // same rule
extern const std::array<float, 128> kThresholdTable;     // 10^((i - 127) / 20); defined range 79..127
extern const std::array<float, 128> kGateThresholdTable; // same rule; defined range 55..127
extern const std::array<float, 17> kRatioTable;
extern const std::array<float, 17> kSlopeTable; // 1 - 1 / ratio

// tan(pi f / rate) of a frequency index, or 8.0 at and above 0.46041659 x rate.
float prewarpTan(std::uint32_t freqIndex, std::uint32_t rate) noexcept;

// Bilinear design of one filter by type from a frequency index, a gain index (64 = unity) and q = Q x 10, written
// to five floats and rearranged by packing. A type above 11 gives five zeros.
void designBiquad(std::uint32_t rate, unsigned packing, unsigned type, std::uint32_t freqIndex, std::uint32_t gainIndex,
                  std::uint32_t q, float* out) noexcept;
void makeBiquad(std::uint32_t rate, unsigned packing, unsigned type, std::uint32_t freqIndex, std::uint32_t gainIndex,
                std::uint32_t q, BiquadCoefs& out) noexcept;

// Writes 3, 5 or 4 coefficients (packing 1, 2, 3; none for any other) from the front of coefs to the registers.
void writeBiquad(CLogicalRegs& regs, RegisterList list, unsigned packing, const BiquadCoefs& coefs) noexcept;
void writeBiquad(CUpCalc& calc, RegisterList list, unsigned packing, const BiquadCoefs& coefs) noexcept;

// Dynamics lookups, each filling one field. The rate of the two threshold lookups is not used.
void lookupAttackCoef(std::uint32_t rate, std::uint32_t index, DynamicsCoefs& out) noexcept;
void lookupReleaseCoef(std::uint32_t rate, std::uint32_t index, DynamicsCoefs& out) noexcept;
void lookupThreshold(std::uint32_t rate, std::uint32_t index, DynamicsCoefs& out) noexcept;
void lookupGateThreshold(std::uint32_t rate, std::uint32_t index, DynamicsCoefs& out) noexcept;
void lookupRatioSlope(std::uint32_t index, DynamicsCoefs& out) noexcept;
// Make-up gain that restores half the level a compressor takes at full scale; never below 1.
void autoMakeupGain(std::uint32_t thresholdIndex, std::uint32_t ratioIndex, DynamicsCoefs& out) noexcept;

// Delay time in tenths of a millisecond to whole samples, truncated the way the device does (the single-precision
// 0.0001 makes 200 tenths at 44100 Hz 881 samples).
std::uint32_t tenthMsToSamples(std::uint32_t rate, std::uint32_t tenths) noexcept;

// A level in Q15: mode 0 a linear 0..127 value, mode 1 the square-law fader, any other mode value is the bit
// pattern of a float; times the gain of gainIndex, limited to 32767. Shifts above 15 act as 15.
std::int16_t gainToQ15(std::uint32_t mode, std::uint32_t value, std::uint32_t gainIndex, std::uint32_t shift) noexcept;
// The Q15 value and its float q / (32768 >> shift).
void makeGainCoef(std::uint32_t mode, std::uint32_t value, std::uint32_t gainIndex, std::uint32_t shift,
                  std::int16_t* outQ15, float* outFloat) noexcept;
void q15ToFloat(std::uint32_t count, const std::int16_t* in, float* out) noexcept;

// The arithmetic mode of the vocal program's blocks (single precision, truncation toward zero). The state saved
// on enter belongs to the caller, so blocks on two threads never share it. Prefer DspFpuMode, which also restores
// the mode on an early return.
using DspFpuState = corvan::fpu::FpuState;
void setDspFpuMode(bool enter, DspFpuState& saved) noexcept;
using DspFpuMode = corvan::fpu::TruncatingModeGuard;
