// The mastering calculator over its program: register values for known parameter values.
#include "CEmuMasteringEffect.h"
#include "CFxMasteringEffect.h"
#include "emulation/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Emu = CEmuMasteringEffect;

// emu is declared before calc, so it is constructed first and calc receives a pointer to an object
// that is already alive.
class MasteringCalculator : public ::testing::Test
{
protected:
    // Each test starts from a freshly created calculator at 44.1 kHz.
    void SetUp() override
    {
        calc.onCreate();
        calc.setSampleRate(44100);
    }

    // Checks consecutive registers starting at first against expected, one by one.
    void expectRegs(int first, const std::vector<float>& expected, float tol = 2e-6f)
    {
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(emu.readReg(static_cast<RegisterAddress>(first + static_cast<int>(i))), expected[i], tol)
                << "register " << first + static_cast<int>(i);
    }

    Emu emu;
    CFxMasteringEffect calc{&emu};
};

TEST_F(MasteringCalculator, FullRecalculationOnZeroBanksGivesFiniteRegisters)
{
    // The first program selection recomputes everything before any parameter has been sent.
    for (const std::int32_t rate : {44100, 96000, 8000}) {
        SCOPED_TRACE(rate);
        calc.setSampleRate(rate);
        // rate % 7 + 1 gives effect type 1 for 44100, 3 for 96000 and 7 for 8000, so three types
        // are covered.
        calc.setEffectType(static_cast<std::uint8_t>(rate % 7 + 1));
        calc.initOnce();
        // All 128 registers must be finite, even though no parameter has been applied yet.
        for (int r = 0; r < 128; ++r)
            EXPECT_TRUE(std::isfinite(emu.readReg(static_cast<RegisterAddress>(r)))) << "register " << r;
    }
}

struct TapCase
{
    std::int32_t rate;
    std::uint16_t tenths;
    std::int32_t frames;
};

// The six delay streams start 12288 frames apart, and each writes a pair of registers (start,
// start + frames). The cap of 12287 keeps a tap inside its own stream: at 245760 Hz, 50 ms is
// 12288 frames and would reach the next base.
TEST_F(MasteringCalculator, DelayTapsPerStream)
{
    const TapCase cases[] = {
        {44100, 1, 4},        {44100, 500, 2204},   {44100, 200, 881},    {48000, 200, 959},
        {96000, 15, 143},     {245760, 500, 12287}, {245761, 500, 12287}, // from here 50 ms would reach the next stream
        {384000, 500, 12287}, {768000, 500, 12287}, {384000, 300, 11519},
    };
    const int writeRegs[] = {12, 16, 20, 14, 18, 22};
    const std::int32_t bases[] = {1, 12288, 24576, 36864, 49152, 61440};
    for (const TapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.tenths << " tenths");
        calc.setSampleRate(c.rate);
        calc.applyParamA(22, c.tenths);
        for (int s = 0; s < 6; ++s) {
            EXPECT_EQ(emu.readIntReg(static_cast<RegisterAddress>(writeRegs[s])), bases[s]);
            EXPECT_EQ(emu.readIntReg(static_cast<RegisterAddress>(writeRegs[s] + 1)), bases[s] + c.frames);
        }
    }
}

struct RegisterCase
{
    char bank;
    std::uint8_t index;
    std::uint16_t value;
    int reg;
    std::vector<float> expected;
};

// Time constants follow 2 / (seconds × rate): 1 ms at 44100 Hz gives 2 / 44.1 = 0.0453515, and 680
// ms gives 2 / 29988.
TEST_F(MasteringCalculator, SpotValues)
{
    // Input level 64 is unity and each step is 1 dB: 76 gives +12 dB ≈ 32612/8192, and 52 gives
    // -12 dB ≈ 2057/8192.
    const RegisterCase cases[] = {
        {'B', 1, 76, 0, {32612.0f / 8192, 32612.0f / 8192}}, // input level +12 dB, quantised to 1/8192
        {'B', 1, 64, 0, {1.0f, 1.0f}},
        {'B', 1, 52, 0, {2057.0f / 8192, 2057.0f / 8192}},
        {'B', 0, 70, 53, {16345.0f / 8192, 16345.0f / 8192}}, // output level
        {'A', 6, 0, 27, {1.2341346e-4f, 1.2341346e-4f}},      // band gain at the bottom of its fader is not 0
        {'A', 12, 127, 29, {3.9810717f, 3.9810717f}},
        {'A', 18, 64, 31, {1.0110032f, 1.0110032f}},
        {'A', 2, 0, 15, {0.0453515f}},        // compressor attack, 1 ms at 44.1 kHz
        {'A', 15, 15, 20, {2.0f / 29988.0f}}, // compressor release, 680 ms
        {'B', 2, 0, 36, {0.0453515f}},        // limiter attack
        {'B', 4, 115, 33, {0.25118864f}},     // limiter threshold -12 dB
        {'B', 5, 16, 42, {0.99f}},            // limiter slope 100:1
        {'A', 20, 2, 59, {2.0f}},
        {'A', 21, 1, 58, {1.0f}},
        {'A', 23, 1, 60, {1.0f}},
        {'A', 25, 1, 62, {1.0f}},
        {'A', 29, 1, 66, {1.0f}},
        {'A', 13, 1, 56, {1.0f}},
    };
    for (const RegisterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bank << int(c.index) << " = " << c.value);
        if (c.bank == 'A')
            EXPECT_EQ(calc.applyParamA(c.index, c.value), 0);
        else
            EXPECT_EQ(calc.applyParamB(c.index, c.value), 0);
        // The tolerance scales with the value: for 3.98 it is about 4.1e-6.
        expectRegs(c.reg, c.expected, 1e-7f + 1e-6f * std::fabs(c.expected[0]));
    }
}

struct ThresholdCase
{
    std::uint8_t band;
    std::uint16_t threshold, ratio;
    float thresholdLinear, slope, makeup;
};

// Band b uses parameters 4+6b (threshold) and 5+6b (ratio), and registers 12+b, 21+b and 24+b.
// Threshold 127 is 0 dB with 1 dB per step, so 79 is -48 dB = 0.00398. The slope is 1 - 1/ratio,
// so 2:1 gives 0.5.
TEST_F(MasteringCalculator, ThresholdGroup)
{
    const ThresholdCase cases[] = {
        {0, 100, 4, 0.04466836f, 0.5f, 2.3657563f}, // -27 dB at 2:1
        {1, 127, 16, 1.0f, 0.95f, 1.0f},            // 0 dB needs no make-up; the ratio stops at 20:1
        {2, 79, 0, 0.0039810717f, 0.0f, 1.0f},      // 1:1 needs none either
        {2, 79, 15, 0.0039810717f, 0.95f, 95.27302f},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << int(c.band));
        calc.applyParamA(static_cast<std::uint8_t>(4 + 6 * c.band), c.threshold);
        calc.applyParamA(static_cast<std::uint8_t>(5 + 6 * c.band), c.ratio);
        EXPECT_NEAR(emu.readReg(static_cast<RegisterAddress>(12 + c.band)), c.thresholdLinear, 1e-6f);
        EXPECT_NEAR(emu.readReg(static_cast<RegisterAddress>(21 + c.band)), c.slope, 1e-6f);
        EXPECT_NEAR(emu.readReg(static_cast<RegisterAddress>(24 + c.band)), c.makeup, 1e-5f * c.makeup);
    }
}

TEST_F(MasteringCalculator, CrossoverDesigns)
{
    // 12 dB per octave: second-order sections with Q 0.7, mid band subtracted.
    calc.applyParamA(30, 1);
    calc.applyParamA(1, 50);
    calc.applyParamA(0, 34); // 1 kHz
    const std::vector<float> dcCut = {0.9985773f, -0.9985773f, 0.9971545f};
    expectRegs(2, dcCut);
    expectRegs(5, dcCut);
    // The coefficients sum to 0.0184, and 1 - 1.7974 + 0.8158 is also 0.0184, so the low-pass has
    // unity gain at DC. The high-pass at 78 sums to 0 and so blocks DC.
    expectRegs(68, {0.0045997375f, 0.0091994750f, 0.0045997375f, 1.7974313f, -0.8158303f});
    expectRegs(78, {0.9033154f, -1.8066308f, 0.9033154f, 1.7974313f, -0.8158303f});
    expectRegs(67, {1.0f});

    // 6 dB per octave: first-order sections written as five coefficients, mid band added.
    calc.setSampleRate(48000);
    calc.applyParamA(30, 0);
    // (0.3043 + 0.3043) / (1 - 0.3914) = 1: unity DC gain again.
    expectRegs(73, {0.30430377f, 0.30430377f, 0.0f, 0.39139246f, 0.0f}); // low-pass at 6.3 kHz
    expectRegs(67, {0.0f});
}

TEST_F(MasteringCalculator, MovingACrossoverPointRewritesEveryBandFilterAndBothDcCuts)
{
    calc.applyParamA(30, 1);
    const std::vector<float> poison(3, 99.0f);
    // The list ends at the 0 sentinel. Every listed register is poisoned with 99 and must be
    // rewritten by moving either crossover point.
    const RegisterAddress all[] = {2,  3,  4,  5,  6,  7,  68, 69, 70, 71, 72, 73, 74, 75,
                                   76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 0};
    for (const std::uint8_t index : {0, 1}) {
        for (int i = 0; all[i] != 0; ++i) {
            const float v = 99.0f;
            emu.writeRegs(1, &v, all + i);
        }
        calc.applyParamA(index, 30);
        for (int i = 0; all[i] != 0; ++i)
            EXPECT_NE(emu.readReg(all[i]), 99.0f) << "register " << all[i];
    }
}

// Out-of-range values are clamped to the parameter's limits: A22 accepts 1..500, A4 starts at 79,
// A20 ends at 3, and B5 and A5 end at 16 and 15. An unknown index returns kParamIndexError, and
// its limit queries return 0.
TEST_F(MasteringCalculator, LimitsAndIndices)
{
    EXPECT_EQ(calc.applyParamA(22, 600), 0);
    EXPECT_EQ(calc.bankA(22), 500);
    EXPECT_EQ(calc.applyParamA(22, 0), 0);
    EXPECT_EQ(calc.bankA(22), 1);
    EXPECT_EQ(calc.applyParamA(4, 3), 0);
    EXPECT_EQ(calc.bankA(4), 79);
    EXPECT_EQ(calc.applyParamA(20, 9), 0);
    EXPECT_EQ(calc.bankA(20), 3);
    EXPECT_EQ(calc.applyParamB(5, 40), 0);
    EXPECT_EQ(calc.bankB(5), 16);
    EXPECT_EQ(calc.applyParamA(5, 40), 0);
    EXPECT_EQ(calc.bankA(5), 15);
    EXPECT_EQ(calc.applyParamA(31, 1), kParamIndexError);
    EXPECT_EQ(calc.applyParamB(14, 1), kParamIndexError);
    EXPECT_EQ(calc.getMaxA(31), 0);
    EXPECT_EQ(calc.getMinB(14), 0);
}

// Type 16 keeps the value out of register 59; once the type is 15, initOnce writes the stored 2.
TEST_F(MasteringCalculator, EffectTypesAbove15LeaveTheRegisters)
{
    calc.setEffectType(16);
    calc.applyParamA(20, 2);
    EXPECT_EQ(emu.readReg(59), 0.0f);
    EXPECT_EQ(calc.getEffectId(), 16);
    calc.setEffectType(15);
    calc.initOnce();
    EXPECT_EQ(emu.readReg(59), 2.0f);
}

TEST_F(MasteringCalculator, BankInformationAndMemoryLayout)
{
    BankInfo a, b;
    calc.getBankAInfo(&a);
    calc.getBankBInfo(&b);
    ASSERT_EQ(a.count, 31);
    ASSERT_EQ(b.count, 14);
    EXPECT_EQ(a.attributes[30], 163);
    EXPECT_EQ(b.attributes[0], 251);
    EXPECT_EQ(b.attributes[1], 250);
    EXPECT_EQ(b.attributes[13], 163);
    MemoryLayout layout;
    calc.getMemoryLayout(&layout);
    EXPECT_EQ(layout.areas[0].count, 24);
    EXPECT_EQ(layout.areas[1].count, 0);
    const auto* entries = static_cast<const std::uint16_t*>(layout.areas[0].entries);
    EXPECT_EQ(entries[2 * 23], 54);
    EXPECT_EQ(entries[2 * 23 + 1], 32767);
    EXPECT_EQ(calc.getDelayMemorySize(), 131072u);
}

} // namespace
