// The channel strip's coefficient design: the dynamics gain curve over the 12-bit level code, the attack smoothing,
// the level and gain-meter scales, the hold and release time codes, and the equaliser biquads. Everything here runs
// when a parameter or the sample rate changes (any thread that sets a parameter), never per sample.
#pragma once

#include <array>
#include <cstdint>

namespace stripline {

// The dynamics settings as the core keeps them; the meaning of some fields depends on the type (see the core).
struct DynamicsParams
{
    std::int16_t type = 0;
    std::int16_t attack = 0;    // index 0..120
    std::int16_t release = 0;   // index 0..159 (Decay for Gate and Ducking)
    std::int16_t ratio = 0;     // index 0..15
    std::int16_t outGain = 0;   // tenths of a dB: 0..180, -180..0 (companders), Range -700..0 (Gate, Ducking)
    std::int16_t knee = 0;      // 0..5, Width 0..89 (companders), Hold index 0..215 (Gate, Ducking)
    std::int16_t threshold = 0; // tenths of a dB, -540..0
};

// What the per-sample road reads.
struct DynamicsState
{
    std::array<std::int32_t, 64> curve{}; // 16 points used; 0x80000 = unity
    std::array<float, 3> attackCoefs{};   // c0, c1, c2
    std::int32_t levelScale = 0;
    std::uint32_t timeCodes = 0; // bits 16-23 hold code, bits 0-7 release code
    std::int32_t grScale = 0;
};

enum BandShape : std::int32_t {
    kShapePeaking = 0,
    kShapeLowShelf = 2,
    kShapeHighShelf = 3,
    kShapeLowPass = 4,
    kShapeHighPass = 5,
};

struct EqBand
{
    std::int32_t q = 0;     // Q position 0..40
    std::int32_t freq = 0;  // frequency index 0..127
    std::int32_t gain = 0;  // tenths of a dB; low-pass and high-pass: 0 on, -1 off
    std::int32_t shape = 0; // BandShape
};

inline constexpr int kNumRatios = 16; // index 0 is 1:1, no processing
inline constexpr int kNumKnees = 6;
inline constexpr int kNumCurvePoints = 16;
inline constexpr int kNumCompanderThresholds = 55; // whole dB below 0 dB
inline constexpr int kNumFrequencies = 128;
inline constexpr int kNumQValues = 41;

extern const std::array<double, kNumQValues> kQValues;

// Rate code (1..9) to the sample rate in Hz; an unknown code counts as 48000.
double rateOfCode(int rateCode) noexcept;

// Linear gain of a level in tenths of a dB, 2^28 = 0 dB; clamped to -96.0..+18.0 dB.
std::int32_t dbToLinear(int tenths) noexcept;

// The designed tables, built once from their rules.
std::uint16_t dbTableEntry(int index) noexcept; // 0..1140
std::uint32_t compressorCurvePoint(int knee, int ratio, int point) noexcept;
std::uint32_t expanderCurvePoint(int knee, int ratio, int point) noexcept;
std::uint16_t companderReductionEntry(int ratio, int thresholdDb, int point) noexcept;
std::uint8_t companderMakeupEntry(int ratio, int thresholdDb) noexcept;
int holdIndexForRate(int rateCode) noexcept;

// k of the one-pole attack smoothing at a rate code.
double attackK(int attack, int rateCode) noexcept;
void attackCoefficients(int attack, int rateCode, std::array<float, 3>& coefs) noexcept;
std::uint32_t makeTimeCodes(int holdIndex, int releaseIndex) noexcept;
int companderMakeup(int threshold, int ratio, int outGain) noexcept;
int companderReduction(int threshold, int ratio, int point) noexcept;

// Clamps p in place and fills s; a type outside 0..5 changes nothing.
void updateDynamics(DynamicsParams& p, DynamicsState& s, int rateCode) noexcept;

// Fills c0..c4 (the order the biquad reads them); may lower band.freq to what the rate can carry.
void designEqBand(EqBand& band, float coefs[5], int rateCode) noexcept;

// Highest frequency index designed at a rate code (below half the rate).
int highestFrequencyIndex(int rateCode) noexcept;
double frequencyOfIndex(int index) noexcept;

// The per-sample helpers, shared by the core, its meters and the tests.
inline int levelCode(std::uint32_t x) noexcept
{
    if (x < 65536u) {
        return static_cast<int>(x >> 8);
    }
    const int n = 31 - __builtin_clz(x);
    return ((n - 15) << 8) | static_cast<int>((x >> (n - 8)) & 0xFFu);
}

inline int decodeTime(std::uint32_t code) noexcept
{
    const std::uint32_t h = (code >> 4) & 0xFu;
    const std::uint32_t m = code & 0xFu;
    if (h == 0) {
        return static_cast<int>(m >> 1);
    }
    if (h == 1) {
        return static_cast<int>((16u + m) >> 1);
    }
    return static_cast<int>((16u + m) << (h - 2));
}

// A peak value 0..1 as a 12-bit level code; computed in double so that 1.0 gives 4095 and does not overflow.
inline int meterCode(float v) noexcept
{
    double scaled = static_cast<double>(v < 0.0f ? -v : v) * 2147483647.0;
    if (!(scaled < 2147483647.0)) {
        scaled = 2147483647.0;
    }
    return levelCode(static_cast<std::uint32_t>(scaled));
}

int levelSegments(int code) noexcept;
int gainSegments(int code) noexcept;

} // namespace stripline
