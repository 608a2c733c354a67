/*
 * Table-driven tests for the emulation's numeric helpers: sample-rate classing, dynamics
 * coefficient lookups by rate class and table index, automatic make-up gain, tenth-millisecond to
 * sample conversion, Q15 gain encoding and conversion, and the DSP floating-point mode. Each test
 * walks an array of cases through one free function and streams the inputs into the failure
 * message, so a failing row names itself. The dynamics lookups each fill one field of a
 * DynamicsCoefs, so several can share one object in any order. The floating-point mode set by
 * setDspFpuMode persists until its matching leave, so that test orders its calls as nested pairs.
 */
#include "emulation/FilterDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// A rate exactly on a class bound stays in that class and one above moves up, e.g. 11025 stays in
// kRateClass11025 and 11026 goes to kRateClass22050; 0 lands in the lowest class and anything
// above 96000, up to the largest uint32, in kRateClass192000.
TEST(RateClass, RatesFallIntoTheFirstClassWhoseLowerBoundTheyExceed)
{
    struct Case
    {
        std::uint32_t rate;
        RateClass cls;
    };
    // Each bound appears together with bound + 1, so an off-by-one comparison fails on one of the
    // pair.
    const Case cases[] = {
        {0, kRateClass11025},      {11025, kRateClass11025},   {11026, kRateClass22050},
        {22050, kRateClass22050},  {22051, kRateClass25000},   {25000, kRateClass25000},
        {25001, kRateClass32000},  {32000, kRateClass32000},   {32001, kRateClass44100},
        {44100, kRateClass44100},  {44101, kRateClass48000},   {48000, kRateClass48000},
        {48001, kRateClass50000},  {50000, kRateClass50000},   {50001, kRateClass88200},
        {88200, kRateClass88200},  {88201, kRateClass96000},   {96000, kRateClass96000},
        {96001, kRateClass192000}, {200000, kRateClass192000}, {0xFFFFFFFFu, kRateClass192000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rateClassOf(c.rate), c.cls) << c.rate;
}

TEST(Dynamics, AttackAndReleaseUseTheRowOfTheRateClass)
{
    struct Case
    {
        std::uint32_t rate;
        std::uint32_t index;
        float attack; // 2 / (ms x class rate / 1000)
        float release;
    };
    // The class rate, not the actual one, sets the value: 44101 uses 48 kHz and 8000 uses 11.025
    // kHz. The rows show index 0 as 1 ms attack and 10 ms release, index 10 as 12 ms and 115 ms,
    // and index 19 as 40 ms and 680 ms.
    const Case cases[] = {
        {44100, 0, 2.0f / 44.1f, 2.0f / (10.0f * 44.1f)},
        {44101, 0, 2.0f / 48.0f, 2.0f / (10.0f * 48.0f)},
        {200000, 0, 2.0f / 192.0f, 2.0f / (10.0f * 192.0f)},
        {48000, 19, 2.0f / (40.0f * 48.0f), 2.0f / (680.0f * 48.0f)},
        {8000, 10, 2.0f / (12.0f * 11.025f), 2.0f / (115.0f * 11.025f)},
    };
    for (const Case& c : cases) {
        DynamicsCoefs d;
        lookupAttackCoef(c.rate, c.index, d);
        lookupReleaseCoef(c.rate, c.index, d);
        EXPECT_FLOAT_EQ(d.attack, c.attack) << c.rate << " " << c.index;
        EXPECT_FLOAT_EQ(d.release, c.release) << c.rate << " " << c.index;
    }
    // Pins the absolute number 2 / 44.1 ≈ 0.0453515, so the check does not rest only on two
    // evaluations of the same expression.
    DynamicsCoefs d;
    lookupAttackCoef(44100, 0, d);
    EXPECT_NEAR(d.attack, 0.0453515f, 1e-7f);
}

TEST(Dynamics, ThresholdsAndSlopes)
{
    struct Case
    {
        std::uint32_t index;
        float threshold;
    };
    // Thresholds step one dB per index below 127: 127 is 0 dB (1.0), 107 is -20 dB (0.1), 100 is
    // -27 dB, 79 is -48 dB and 55 is -72 dB. The gate lookup at 96 kHz must give the same values.
    for (const Case c : {Case{127, 1.0f}, Case{107, 0.1f}, Case{100, 0.044668359f}, Case{79, 0.0039810717f},
                         Case{55, 0.00025118864f}}) {
        DynamicsCoefs d;
        lookupThreshold(44100, c.index, d);
        EXPECT_FLOAT_EQ(d.threshold, c.threshold) << c.index;
        DynamicsCoefs gate;
        lookupGateThreshold(96000, c.index, gate);
        EXPECT_FLOAT_EQ(gate.threshold, c.threshold) << c.index;
    }
    DynamicsCoefs d;
    // Slopes follow 1 - 1/ratio: index 0 is 1:1 (0), index 4 is 2:1 (0.5), index 16 is 100:1
    // (0.99).
    lookupRatioSlope(0, d);
    EXPECT_EQ(d.slope, 0.0f);
    lookupRatioSlope(4, d);
    EXPECT_EQ(d.slope, 0.5f);
    lookupRatioSlope(16, d);
    EXPECT_FLOAT_EQ(d.slope, 0.99f);
    // Relies on a default DynamicsCoefs holding 0 in attack.
    EXPECT_EQ(d.attack, 0.0f) << "each lookup fills its own field only";
}

TEST(Dynamics, AutoMakeupGain)
{
    DynamicsCoefs d;
    // Make-up is 0.5 x 10^(dB taken / 20), where dB taken = -threshold dB x slope: 27 x 0.5 = 13.5
    // dB gives 0.5 x 4.7315 = 2.3658.
    autoMakeupGain(100, 4, d); // -27 dB at 2:1
    EXPECT_NEAR(d.makeup, 2.3658f, 1e-4f);
    autoMakeupGain(79, 16, d); // -48 dB at 100:1 takes 47.52 dB
    EXPECT_NEAR(d.makeup, 0.5 * std::pow(10.0, (48.0 - 0.48) / 20.0), 1e-3);
    // No reduction at a 0 dB threshold must give exactly 1, not 0.5 x 1.
    for (std::uint32_t ratio = 0; ratio <= 16; ++ratio) {
        autoMakeupGain(127, ratio, d);
        EXPECT_EQ(d.makeup, 1.0f) << "0 dB threshold, ratio " << ratio;
    }
    // A slope of 0 likewise takes nothing, at every threshold.
    for (std::uint32_t threshold = 0; threshold <= 127; ++threshold) {
        autoMakeupGain(threshold, 0, d);
        EXPECT_EQ(d.makeup, 1.0f) << "1:1, threshold " << threshold;
    }
    // Below half the make-up, the gain stays at 1.
    autoMakeupGain(121, 4, d); // takes 3 dB, 0.5 x 1.41 < 1
    EXPECT_EQ(d.makeup, 1.0f);
}

// Indices a calculator can hold before its first program arrives (all zeros) or that a caller may pass stray
// still read defined, finite entries.
TEST(Dynamics, EveryReachableIndexGivesFiniteValues)
{
    // Rates cover 0 and the largest uint32; indices run to 299, past the 0..127 thresholds and
    // 0..16 ratios used above, and each field must stay finite and non-negative.
    for (std::uint32_t rate : {0u, 11025u, 44100u, 192000u, 0xFFFFFFFFu}) {
        for (std::uint32_t i = 0; i < 300; ++i) {
            DynamicsCoefs d;
            lookupAttackCoef(rate, i, d);
            lookupReleaseCoef(rate, i, d);
            lookupThreshold(rate, i, d);
            lookupRatioSlope(i, d);
            autoMakeupGain(i, i, d);
            for (float v : {d.attack, d.release, d.threshold, d.slope, d.makeup})
                ASSERT_TRUE(std::isfinite(v) && v >= 0.0f) << rate << " " << i;
            // The gate lookup overwrites d.threshold, so it runs after the shared check and must
            // be strictly positive.
            lookupGateThreshold(rate, i, d);
            ASSERT_TRUE(std::isfinite(d.threshold) && d.threshold > 0.0f);
        }
    }
}

TEST(FixedPoint, TenthMsToSamplesTruncatesTheSinglePrecisionProduct)
{
    struct Case
    {
        std::uint32_t rate;
        std::uint32_t tenths;
        std::uint32_t samples;
    };
    // Exact arithmetic gives 882 for 20 ms at 44.1 kHz, but the single-precision product lands
    // just below and truncation yields 881; likewise 960 gives 959, 2205 gives 2204 and 96 gives
    // 95. The largest inputs saturate instead of wrapping, and rate 0 gives 0.
    const Case cases[] = {
        {44100, 200, 881}, {44100, 1, 4},
        {48000, 200, 959}, {44100, 500, 2204},
        {48000, 0, 0},     {96000, 10, 95},
        {0, 500, 0},       {0xFFFFFFFFu, 0xFFFFFFFFu, std::numeric_limits<std::uint32_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tenthMsToSamples(c.rate, c.tenths), c.samples) << c.rate << " " << c.tenths;
}

TEST(FixedPoint, GainToQ15ByMode)
{
    struct Case
    {
        std::uint32_t mode;
        std::uint32_t value;
        std::uint32_t gainIndex;
        std::uint32_t shift;
        std::int16_t q15;
    };
    // Mode 0 scales value / 127 by 32768, with gainIndex 64 as unity and one dB per index step.
    // The shift applies to the uncapped 32768, so shift 1 gives 16384, not 16383. Mode 1 reads a
    // fader curve that holds its top past the end. Mode 2 takes the value's float bits, truncates
    // toward zero, saturates to int16 and maps NaN to 0.
    const Case cases[] = {
        {0, 127, 64, 0, 32767}, // 32768 capped
        {0, 64, 64, 0, 16513},  // 2097152 div 127
        {0, 0, 64, 0, 0},
        {0, 127, 64, 1, 16384},
        {0, 64, 70, 0, 32767}, // +6 dB overflows
        {0, 64, 58, 0, 8276},  // -6 dB: 16513 x 0.501187
        {0, 127, 64, 20, 1},   // shifts past 15 act as 15
        {1, 127, 64, 0, 32767},
        {1, 64, 64, 1, 4160},   // 16384 x 0.253952503
        {1, 500, 64, 0, 32767}, // past the fader's end reads its top
        {2, std::bit_cast<std::uint32_t>(1000.0f), 64, 0, 1000},
        {2, std::bit_cast<std::uint32_t>(-1000.9f), 64, 0, -1000},
        {2, std::bit_cast<std::uint32_t>(0.5f), 64, 0, 0},
        {2, std::bit_cast<std::uint32_t>(-1e9f), 64, 0, -32768},
        {2, std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN()), 64, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gainToQ15(c.mode, c.value, c.gainIndex, c.shift), c.q15)
            << "mode " << c.mode << " value " << c.value << " gain " << c.gainIndex << " shift " << c.shift;
}

// The float output is the Q15 result over 32768, so it keeps the Q15 rounding instead of being
// computed exactly.
TEST(FixedPoint, MakeGainCoefCarriesTheQ15Truncation)
{
    for (std::uint32_t v = 0; v <= 127; ++v) {
        std::int16_t q = -1;
        float f = -1.0f;
        makeGainCoef(0, v, 64, 0, &q, &f);
        const std::uint32_t expected = std::min<std::uint32_t>(v * 32768u / 127u, 32767u);
        EXPECT_EQ(q, static_cast<std::int16_t>(expected)) << v;
        EXPECT_EQ(f, static_cast<float>(expected) / 32768.0f) << v;
    }
    std::int16_t q = 0;
    float f = 0.0f;
    // With shift 2 the Q15 side is 32768 >> 2 = 8192, but the float side undoes the shift: 8192 x
    // 4 / 32768 = 1.0.
    makeGainCoef(0, 127, 64, 2, &q, &f);
    EXPECT_EQ(q, 8192);
    EXPECT_EQ(f, 1.0f);
    // A shift of 31 must not push the float side to infinity or NaN.
    makeGainCoef(0, 127, 64, 31, &q, &f);
    EXPECT_TRUE(std::isfinite(f));
    // Both outputs may be null.
    makeGainCoef(0, 127, 64, 0, nullptr, nullptr);
}

TEST(FixedPoint, Q15ToFloat)
{
    const std::int16_t in[] = {-32768, -1, 0, 7740, 32767, 123};
    float out[6] = {9, 9, 9, 9, 9, 9};
    // Converts by dividing by 32768, e.g. 7740 / 32768 = 0.23620605; the count 5 leaves the sixth
    // slot untouched.
    q15ToFloat(5, in, out);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], -1.0f / 32768.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.23620605f);
    EXPECT_EQ(out[4], 32767.0f / 32768.0f);
    EXPECT_EQ(out[5], 9.0f) << "only count entries";
    // Either pointer being null must not crash.
    q15ToFloat(5, nullptr, out);
    q15ToFloat(5, in, nullptr);
}

// The vocal program's block mode through the free function: the state lives with the caller.
TEST(FixedPoint, DspFpuModeEnterAndLeave)
{
    // Volatile operands force the addition to run at run time under the current mode instead of
    // being folded by the compiler.
    auto sum = [](float a, float b) {
        volatile float x = a;
        volatile float y = b;
        return x + y;
    };
    DspFpuState outer;
    DspFpuState inner;
    // Each enter stores the previous mode in its own state object and the matching leave restores
    // it, so inner and outer pairs nest.
    setDspFpuMode(true, outer);
    // Under the DSP mode, 1 plus a tiny negative gives the float just below 1; round-to-nearest
    // would give 1.0.
    EXPECT_EQ(sum(1.0f, -2.0920326e-13f), 0.99999994f);
    setDspFpuMode(true, inner);
    setDspFpuMode(false, inner);
    EXPECT_EQ(sum(1.0f, -2.0920326e-13f), 0.99999994f) << "leaving the inner block keeps the outer mode";
    setDspFpuMode(false, outer);
    EXPECT_EQ(sum(1.0f, -2.0920326e-13f), 1.0f);
    {
        // The scoped guard enters the mode here and leaves it at the closing brace, as the check
        // after the block shows.
        DspFpuMode block;
        // The noise draw only picks one of two tiny addends; both give the same result in this
        // mode.
        EXPECT_EQ(sum(1.0f, nextDenormalNoise() < 0 ? -1e-13f : -2e-13f), 0.99999994f);
    }
    EXPECT_EQ(sum(1.0f, -1e-13f), 1.0f);
}

} // namespace
