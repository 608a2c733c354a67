/*
 * Checks the calculator that turns plug-in parameter values into register values of an emulated
 * program. The fixture prepares the calculator in the core's order and loads factory program 0.
 * `set` routes a plug-in parameter index to bank A or bank B. Tests then read the program's float
 * registers and its integer register 0, or the stored bank values. Filter expectations are built
 * with `makeBiquad` at the same rate, so they check which design and which rate the calculator
 * picks, not the coefficient numbers.
 */
#include "LarkspurTestUtil.h"

#include "emulation/FilterDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Holds the 128 float registers plus integer register 0 in the last slot, so comparing two
// snapshots also covers the delay length.
std::array<float, 129> snapshot(const CEmuLark& program)
{
    std::array<float, 129> r{};
    for (std::uint16_t i = 0; i < 128; ++i) {
        r[i] = program.readReg(i);
    }
    r[128] = static_cast<float>(program.readIntReg(0));
    return r;
}

BiquadCoefs design(std::uint32_t rate, unsigned packing, unsigned type, std::uint32_t freq, std::uint32_t gain,
                   std::uint32_t q)
{
    BiquadCoefs c{};
    makeBiquad(rate, packing, type, freq, gain, q, c);
    return c;
}

// A calculator over its program, prepared the way the core prepares it and loaded with a factory program.
class LarkspurCalculator : public ::testing::Test
{
protected:
    void SetUp() override { load(0, 44100); }

    // Follows the core's order: create, rate, type, one-time init, then fixed registers. Only
    // after that does it send every parameter of the chosen factory program, so each test starts
    // from computed registers.
    void load(int programIndex, std::int32_t rate)
    {
        calc.onCreate();
        calc.setSampleRate(rate);
        calc.setEffectType(static_cast<std::uint8_t>(programIndex));
        calc.initOnce();
        calc.loadFixedRegs();
        const auto& values = kLarkspurPrograms[programIndex].values;
        for (int i = 0; i < kLarkspurNumParams; ++i) {
            set(i, static_cast<std::uint16_t>(values[i]));
        }
    }

    // By plug-in parameter index.
    void set(int param, std::uint16_t value)
    {
        // Plug-in indices from `kLarkspurBankBFirst` on are shifted down to bank B's own
        // numbering; for example, index `kLarkspurBankBFirst + 2` becomes bank B index 2.
        if (param < kLarkspurBankBFirst) {
            calc.applyParamA(static_cast<std::uint8_t>(param), value);
        } else {
            calc.applyParamB(static_cast<std::uint8_t>(param - kLarkspurBankBFirst), value);
        }
    }

    float reg(std::uint16_t r) const { return program.readReg(r); }

    // First-order filters fill only three registers, so their callers pass a count of 3.
    void expectFilter(std::uint16_t first, const BiquadCoefs& c, int count = 5)
    {
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(reg(static_cast<std::uint16_t>(first + k)), c[static_cast<std::size_t>(k)])
                << "register " << first + k;
        }
    }

    CEmuLark program;
    CFxLark calc{&program};
};

struct MakeupCase
{
    std::uint16_t autoOn, threshold, ratio;
    float expected;
};

// "Cmp Auto" is switched last, so the make-up gain also follows a change of the switch alone.
TEST_F(LarkspurCalculator, AutomaticMakeUpGain)
{
    // Register 9 holds the make-up gain. It leaves 1.0 whenever the switch is off, the threshold
    // is 127 or the ratio is 0. Only threshold 100 with ratio 4 and the switch on gives about
    // 2.3658.
    const MakeupCase cases[] = {
        {1, 127, 0, 1.0f},    {1, 127, 4, 1.0f}, {1, 127, 7, 1.0f}, {0, 100, 4, 1.0f},
        {1, 100, 4, 2.3658f}, {1, 100, 0, 1.0f}, {0, 79, 7, 1.0f},
    };
    for (const MakeupCase& c : cases) {
        set(kCmpThr, c.threshold);
        set(kCmpRat, c.ratio);
        set(kCmpAuto, c.autoOn);
        // The tolerance allows for the device's single-precision arithmetic.
        EXPECT_NEAR(reg(9), c.expected, 1e-4f) << c.autoOn << " " << c.threshold << " " << c.ratio;
    }
    // With the switch already on, a threshold or ratio change alone recomputes the gain.
    set(kCmpAuto, 1);
    set(kCmpThr, 127);
    EXPECT_FLOAT_EQ(reg(9), 1.0f);
    set(kCmpThr, 100);
    set(kCmpRat, 0);
    set(kCmpRat, 4);
    // The ratio goes to 0 and back to 4 so that the last call is a ratio change alone, with the
    // switch already on.
    EXPECT_NEAR(reg(9), 2.3658f, 1e-4f);
}

struct ClampCase
{
    int param;
    std::uint16_t sent;
    std::uint16_t stored;
};

// The plug-in's ranges reach past the calculator's limits for several parameters; the sound takes the limit.
TEST_F(LarkspurCalculator, ValuesAreHeldToTheDeviceLimits)
{
    // Values past a limit are stored as the limit on either side. For example, delay 500 becomes
    // 200, delay 0 becomes 1, and threshold 20 is raised to 79.
    const ClampCase cases[] = {
        {kCmpRat, 12, 7},  {kCmpRat, 15, 7},     {kEnhRat, 15, 7}, {kDesRat, 8, 7},   {kGatThr, 107, 97},
        {kGatThr, 98, 97}, {kDlyTime, 500, 200}, {kDlyTime, 0, 1}, {kEnhFrq, 0, 28},  {kEnhFrq, 27, 28},
        {kHpfFrq, 19, 19}, {kCmpThr, 20, 79},    {kDesType, 9, 2}, {kDesHpf, 30, 40}, {kEqlG, 200, 76},
    };
    for (const ClampCase& c : cases) {
        set(c.param, c.sent);
        const std::uint16_t stored = c.param < kLarkspurBankBFirst
                                         ? calc.bankA(static_cast<std::uint8_t>(c.param))
                                         : calc.bankB(static_cast<std::uint8_t>(c.param - kLarkspurBankBFirst));
        EXPECT_EQ(stored, c.stored) << kLarkspurParams[c.param].name << " " << c.sent;
    }
    set(kCmpRat, 12);
    // Register 8 takes the value computed from the stored 7, not from the 12 that was sent.
    EXPECT_FLOAT_EQ(reg(8), 0.7142857f);
}

struct RegisterCase
{
    int param;
    std::uint16_t value;
    std::uint16_t reg;
    float expected;
};

TEST_F(LarkspurCalculator, SingleRegisterValues)
{
    // Some cases depend on the rate; for example, attack 0 gives 2 / 44.1 only because the fixture
    // runs at 44100.
    const RegisterCase cases[] = {
        {kPhaseInv, 1, 0, -1.0f},
        {kPhaseInv, 0, 0, 1.0f},
        {kEnhDrv, 127, 29, 32767.0f / 32768.0f},
        {kEnhDrv, 64, 29, 16513.0f / 32768.0f},
        {kEnhDrv, 0, 29, 0.0f},
        {kCmpOG, 127, 11, kSquareLawTable[127] * 3.9810717f},
        {kCmpAtt, 0, 6, 2.0f / 44.1f},
        {kGatThr, 55, 69, kGateThresholdTable[55]},
        {kCmpThr, 107, 5, kThresholdTable[107]},
        {kDesRat, 4, 59, 0.5f},
        {kDesOG, 64, 61, kSquareLawTable[64] * 3.9810717f},
        {kGatOG, 127, 79, kSquareLawTable[127]},
        {kDlyMix, 127, 85, kSquareLawTable[127]},
        {kEnhOn, 1, 12, 1.0f},
        {kEnhThr, 100, 19, kThresholdTable[100]},
    };
    for (const RegisterCase& c : cases) {
        set(c.param, c.value);
        EXPECT_FLOAT_EQ(reg(c.reg), c.expected) << kLarkspurParams[c.param].name << " " << c.value;
    }
}

struct SwitchPairCase
{
    int param;
    std::uint16_t on, off;
};

TEST_F(LarkspurCalculator, SwitchesWriteOnOffPairs)
{
    // Each switch writes a complementary pair: 1 and 0 when on, 0 and 1 when off. The monitor
    // switch below is the reverse, writing 0 to register 54 and 1 to register 55 when on.
    const SwitchPairCase cases[] = {{kCmpOn, 4, 10}, {kEqOn, 30, 46}, {kDesOn, 48, 60}, {kGatOn, 62, 78}};
    for (const SwitchPairCase& c : cases) {
        set(c.param, 1);
        EXPECT_EQ(reg(c.on), 1.0f);
        EXPECT_EQ(reg(c.off), 0.0f);
        set(c.param, 0);
        EXPECT_EQ(reg(c.on), 0.0f);
        EXPECT_EQ(reg(c.off), 1.0f);
    }
    set(kDesMon, 1);
    EXPECT_EQ(reg(54), 0.0f);
    EXPECT_EQ(reg(55), 1.0f);
    set(kDesMon, 0);
    EXPECT_EQ(reg(54), 1.0f);
    EXPECT_EQ(reg(55), 0.0f);
}

struct DelayCase
{
    std::int32_t rate;
    std::uint16_t tenths;
    std::int32_t samples;
};

// The device's single-precision 0.0001 makes 20 ms one sample short of the exact count.
TEST_F(LarkspurCalculator, DelayLengthInSamples)
{
    // At 44100, 200 tenths is 20 ms, exactly 882 samples, yet 881 is expected. The 500 case is
    // clamped to 200 and so also gives 881. One tenth gives 4.41 samples, stored as 4.
    const DelayCase cases[] = {
        {44100, 200, 881}, {48000, 200, 959}, {44100, 500, 881}, {44100, 1, 4}, {96000, 200, 1919},
    };
    for (const DelayCase& c : cases) {
        // The new rate is picked up by the following `set`, which recomputes the length.
        calc.setSampleRate(c.rate);
        set(kDlyTime, c.tenths);
        EXPECT_EQ(program.readIntReg(0), c.samples) << c.rate << " " << c.tenths;
    }
}

TEST_F(LarkspurCalculator, FiltersAtTheCalculatorRate)
{
    set(kHpfFrq, 12);
    expectFilter(1, design(44100, 1, kFilterHighPass1, 12, 64, 0), 3);
    set(kEqlFrq, 20);
    set(kEqlG, 70);
    expectFilter(31, design(44100, 2, kFilterLowShelf2, 20, 70, 0));
    set(kEqmQ, 25);
    set(kEqmFrq, 40);
    set(kEqmG, 58);
    expectFilter(36, design(44100, 2, kFilterPeaking, 40, 58, 25));
    set(kEqhFrq, 50);
    set(kEqhG, 76);
    expectFilter(41, design(44100, 2, kFilterHighShelf2, 50, 76, 0));
    set(kEnhFrq, 40);
    expectFilter(13, design(44100, 2, kFilterHighPass2, 40, 64, 7));
    expectFilter(25, design(44100, 1, kFilterHighPass1, 40, 64, 0), 3);

    // A rate change takes effect when the values are sent again.
    calc.setSampleRate(96000);
    expectFilter(36, design(44100, 2, kFilterPeaking, 40, 58, 25));
    set(kEqmG, 58);
    expectFilter(36, design(96000, 2, kFilterPeaking, 40, 58, 25));
}

TEST_F(LarkspurCalculator, DeEsserFilterPaths)
{
    // The identity coefficients pass the input unchanged; this is what the second filter holds in
    // the high-pass type.
    const BiquadCoefs identity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

    // High-pass: the second filter passes its input.
    set(kDesType, 0);
    expectFilter(49, design(44100, 2, kFilterHighPass2, 51, 64, 7));
    expectFilter(80, identity);
    set(kDesFrq, 45);
    expectFilter(49, design(44100, 2, kFilterHighPass2, 45, 64, 7));

    // Band-pass: both filters at "DES BPF" with Q "DES BPFQ" / 10; "DES Frq" then moves both.
    set(kDesBpfQ, 20);
    set(kDesType, 2);
    expectFilter(49, design(44100, 2, kFilterBandPass, 48, 64, 20));
    expectFilter(80, design(44100, 2, kFilterBandPass, 48, 64, 20));
    set(kDesFrq, 55);
    expectFilter(49, design(44100, 2, kFilterBandPass, 55, 64, 20));
    expectFilter(80, design(44100, 2, kFilterBandPass, 55, 64, 20));
    set(kDesHpf, 50); // not this type's control
    // The high-pass control does not touch the band-pass registers.
    expectFilter(49, design(44100, 2, kFilterBandPass, 55, 64, 20));

    // High-pass plus low-pass: "DES LPF" 46 is a 4 kHz low-pass, Q 0.7; "DES Frq" steers nothing.
    set(kDesType, 1);
    expectFilter(49, design(44100, 2, kFilterHighPass2, 50, 64, 7));
    set(kDesLpf, 46);
    expectFilter(80, design(44100, 2, kFilterLowPass2, 46, 64, 7));
    // The full snapshot shows that a frequency change in type 1 writes no register at all.
    const auto before = snapshot(program);
    set(kDesFrq, 30);
    EXPECT_EQ(snapshot(program), before);

    set(kDesType, 0);
    expectFilter(80, identity);
}

// The enhancer's detector times and slope come from the shared dynamics tables at the calculator's rate.
TEST_F(LarkspurCalculator, EnhancerDetectorRegisters)
{
    // Each value is checked at two rates. The ratio slope is looked up with the value capped at 7,
    // matching the ratio limit.
    for (std::uint32_t rate : {44100u, 96000u}) {
        calc.setSampleRate(rate);
        for (std::uint16_t v : {0, 7, 15}) {
            DynamicsCoefs d;
            set(kEnhAtt, v);
            lookupAttackCoef(rate, v, d);
            EXPECT_EQ(reg(20), d.attack) << rate << " attack " << v;
            set(kEnhRel, v);
            lookupReleaseCoef(rate, v, d);
            EXPECT_EQ(reg(21), d.release) << rate << " release " << v;
            set(kEnhRat, v);
            lookupRatioSlope(std::min<std::uint32_t>(v, 7), d);
            EXPECT_EQ(reg(22), d.slope) << "ratio " << v;
        }
    }
}

TEST_F(LarkspurCalculator, EnhancerOutputGainWritesNothing)
{
    // The enhancer output gain changes no register, including the delay length, at any of the
    // three values.
    const auto before = snapshot(program);
    for (std::uint16_t v : {0, 30, 127}) {
        set(kEnhOG, v);
        EXPECT_EQ(snapshot(program), before);
    }
}

TEST_F(LarkspurCalculator, FullRecomputationRestoresFixedRegisters)
{
    // Junk is written into eight fixed registers, so the checks below show that `computeAll`
    // rewrites each of them.
    const float junk[] = {-5.0f, -5.0f, -5.0f, -5.0f, -5.0f, -5.0f, -5.0f, -5.0f};
    const RegisterAddress fixed[] = {18, 23, 24, 28, 47, 63, 64, 65, 0};
    calc.writeRegs(8, junk, fixed);
    calc.computeAll();
    EXPECT_FLOAT_EQ(reg(18), 0.23620605f);
    EXPECT_EQ(reg(23), 8.0f);
    EXPECT_EQ(reg(24), 10.0f);
    EXPECT_EQ(reg(28), 1.0f);
    EXPECT_EQ(reg(47), 1.0f);
    expectFilter(63, design(44100, 1, kFilterHighPass1, 0, 64, 0), 3);
}

// Bank A has 29 entries and bank B has 16. Index 29 of A and index 16 of B are one past the end:
// `getMaxA` and `getMaxB` return 0 for them, and `applyParamA` and `applyParamB` return
// `kParamIndexError` and leave the stored values unchanged.
TEST_F(LarkspurCalculator, BankQueriesAndRejectedIndices)
{
    BankInfo a, b;
    calc.getBankAInfo(&a);
    calc.getBankBInfo(&b);
    EXPECT_EQ(a.count, 29);
    EXPECT_EQ(b.count, 16);
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(a.attributes[i], 163);
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(b.attributes[i], 163);
    }
    EXPECT_EQ(calc.getMinA(27), 1);
    EXPECT_EQ(calc.getMaxA(27), 200);
    EXPECT_EQ(calc.getMaxA(29), 0);
    EXPECT_EQ(calc.getMaxB(16), 0);

    const std::uint16_t before = calc.bankA(28);
    EXPECT_EQ(calc.applyParamA(29, 5), kParamIndexError);
    EXPECT_EQ(calc.applyParamB(16, 5), kParamIndexError);
    EXPECT_EQ(calc.bankA(28), before);

    // A type beyond 21 stores values without computing registers.
    calc.setEffectType(22);
    EXPECT_EQ(calc.getEffectId(), 22);
    const auto regs = snapshot(program);
    EXPECT_EQ(calc.applyParamA(0, 1), 0);
    EXPECT_EQ(calc.bankA(0), 1);
    calc.initOnce();
    EXPECT_EQ(snapshot(program), regs);
}

// A freshly constructed calculator holds zeros below several lower limits; its first full computation must still
// leave nothing but numbers in the registers.
TEST(LarkspurCalculatorFresh, FirstComputationOnEmptyBanksIsFinite)
{
    // Runs without fixed registers and without a factory program, at a low, a common and a high
    // rate. Zeros below lower limits must not produce infinities or NaNs in any of the 128
    // registers.
    for (std::int32_t rate : {8000, 44100, 192000}) {
        CEmuLark program;
        CFxLark calc(&program);
        calc.onCreate();
        calc.setSampleRate(rate);
        calc.setEffectType(0);
        calc.initOnce();
        for (std::uint16_t r = 0; r < 128; ++r) {
            EXPECT_TRUE(std::isfinite(program.readReg(r))) << "register " << r << " at " << rate;
        }
    }
}

} // namespace
