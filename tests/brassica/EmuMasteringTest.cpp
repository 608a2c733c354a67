// The mastering program with its registers set by hand: each case switches on one stage of the chain and checks
// what it does to a known signal.
#include "CEmuMasteringEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Emu = CEmuMasteringEffect;
// The anti-denormal noise (about 1e-13) rides on every sample.
constexpr float kTol = 1e-5f;

class EmuMastering : public ::testing::Test
{
protected:
    void SetUp() override
    {
        emu.setSampleRate(44100);
        // Unity input level, DC cut and low band pass everything; mid and high bands are silent. The compressors
        // have slope 0 (gain exactly 1) and unity band gains; limiters, look-ahead, solo and soft clip are off.
        setReg(Emu::kRegInLevelL, 1.0f);
        setReg(Emu::kRegInLevelR, 1.0f);
        setReg(Emu::kRegDcCutL, 1.0f);
        setReg(Emu::kRegDcCutR, 1.0f);
        setReg(Emu::kRegLowFilter, 1.0f);
        for (int b = 0; b < 3; ++b) {
            setReg(Emu::kRegCmpThreshold + b, 1.0f);
            setReg(Emu::kRegCmpAttack + b, 1.0f);
            setReg(Emu::kRegCmpRelease + b, 1.0f);
            setReg(Emu::kRegBandGain + 2 * b, 1.0f);
            setReg(Emu::kRegBandGain + 2 * b + 1, 1.0f);
            setReg(Emu::kRegLimThreshold + b, 1.0f);
            setReg(Emu::kRegLimAttack + b, 1.0f);
            setReg(Emu::kRegLimRelease + b, 1.0f);
        }
        setReg(Emu::kRegOutLevelL, 1.0f);
        setReg(Emu::kRegOutLevelR, 1.0f);
        setTaps(0);
    }

    void setReg(int address, float value)
    {
        const RegisterAddress list[] = {static_cast<RegisterAddress>(address), 0};
        emu.writeRegs(1, &value, list);
    }

    // Every stream (write tap, read tap) as the calculator lays them out, n frames apart.
    void setTaps(std::int32_t n)
    {
        const RegisterAddress regs[] = {12, 13, 16, 17, 20, 21, 14, 15, 18, 19, 22, 23, 0};
        const std::int32_t bases[] = {1, 12288, 24576, 36864, 49152, 61440};
        std::int32_t values[12];
        for (int s = 0; s < 6; ++s) {
            values[2 * s] = bases[s];
            values[2 * s + 1] = bases[s] + n;
        }
        emu.writeIntRegs(12, values, regs);
    }

    // Interleaved stereo in and out.
    std::vector<float> run(const std::vector<float>& in)
    {
        std::vector<float> out(in.size());
        emu.process(in.data(), out.data(), static_cast<std::uint32_t>(in.size() / 2), 2);
        return out;
    }

    std::vector<float> constant(int frames, float l, float r)
    {
        std::vector<float> v;
        for (int i = 0; i < frames; ++i) {
            v.push_back(l);
            v.push_back(r);
        }
        return v;
    }

    std::vector<float> meters()
    {
        std::vector<float> m(Emu::kMeterCount);
        emu.readMeters(Emu::kMeterCount, m.data());
        return m;
    }

    Emu emu;
};

struct ClipCase
{
    float curve;
    float x;
    float expected;
};

TEST_F(EmuMastering, SoftClipCurves)
{
    const ClipCase cases[] = {
        {0.0f, 0.5f, 0.5f},      {0.0f, 3.0f, 3.0f},        {4.0f, 3.0f, 3.0f}, // other values leave the signal
        {1.0f, 0.0f, 0.0f},      {1.0f, 3.0f, 0.966f},      {1.0f, -3.0f, -0.966f},
        {1.0f, 2.2f, 0.966f},    {1.0f, 2.12f, 0.932279f},  {1.0f, -2.12f, -0.932279f}, // the step at y = 1
        {1.0f, 1.0f, 0.701989f}, {2.0f, 1.5f, 0.966f},      {2.0f, 0.5f, 0.483f},
        {2.0f, 2.0f, 0.966f},    {2.0f, -4.0f, -0.966f},    {3.0f, 1.0f, 0.966f},
        {3.0f, 0.5f, 0.683065f}, {3.0f, -0.5f, -0.683065f}, {3.0f, 1.2f, 0.966f},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << " x " << c.x);
        setReg(Emu::kRegSoftClip, c.curve);
        const std::vector<float> out = run(constant(3, c.x, -c.x));
        EXPECT_NEAR(out[4], c.expected, kTol);
        EXPECT_NEAR(out[5], -c.expected, kTol);
    }
}

struct CompressorCase
{
    float x, threshold, slope;
    float makeupOn, makeup;
    float out, gainMeter;
};

TEST_F(EmuMastering, CompressorGain)
{
    // Attack and release coefficients of 1 make the follower follow at once, so the gain is that of the level.
    const CompressorCase cases[] = {
        {0.8f, 0.1f, 0.0f, 0.0f, 2.0f, 0.8f, 1.0f},           // ratio 1:1: exactly 1, no knee
        {0.8f, 0.1f, 0.0f, 1.0f, 2.0f, 1.6f, 1.0f},           // ... times the make-up when it is on
        {1.0f, 0.5f, 0.5f, 0.0f, 1.0f, 0.582107f, 0.914214f}, // 6 dB over: 2^-0.5 through the knee
        {0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.375f, 1.0f},         // at the threshold the knee gives 0.75
        {0.01f, 0.5f, 0.5f, 0.0f, 1.0f, 0.01f, 1.0f},         // far below: gain above 2, the knee gives 1
        {0.25f, 0.5f, 0.5f, 1.0f, 1.5f, 0.342830f, 1.0f},     // 6 dB under: 1.414 through the knee, with make-up
    };
    for (const CompressorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " T " << c.threshold << " k " << c.slope);
        SetUp();
        emu.setSampleRate(44100);
        setReg(Emu::kRegCmpThreshold, c.threshold);
        setReg(Emu::kRegCmpSlope, c.slope);
        setReg(Emu::kRegAutoMakeupOn, c.makeupOn);
        setReg(Emu::kRegCmpMakeup, c.makeup);
        const std::vector<float> out = run(constant(3, c.x, -c.x));
        EXPECT_NEAR(out[4], c.out, kTol);
        EXPECT_NEAR(out[5], -c.out, kTol);
        EXPECT_NEAR(meters()[4], c.gainMeter, kTol);
    }
}

TEST_F(EmuMastering, CompressorGainAcrossTheKneeFloor)
{
    // Around the level whose gain is 2 the knee flattens to 1; the program may skip the power function below that
    // level, which must not change a single output.
    for (const float k : {0.0909091f, 0.5f, 0.8f, 0.99f}) {
        const double floorLevel = std::pow(2.0, -1.0 / k);
        for (double level = floorLevel * 0.9; level < floorLevel * 1.1; level += floorLevel * 0.001) {
            SCOPED_TRACE(testing::Message() << "k " << k << " level " << level);
            SetUp();
            setReg(Emu::kRegCmpSlope, k);
            const auto x = static_cast<float>(level);
            const std::vector<float> out = run(constant(2, x, x));
            const auto g = static_cast<float>(std::pow(static_cast<double>(x), -static_cast<double>(k)));
            const float knee = g > 2.0f ? 1.0f : 1.0f - (g - 2.0f) * (g - 2.0f) * 0.25f;
            ASSERT_NEAR(out[2], x * knee, 1e-6f);
        }
    }
}

TEST_F(EmuMastering, BandGainPerChannel)
{
    setReg(Emu::kRegBandGain, 2.0f);
    setReg(Emu::kRegBandGain + 1, 0.5f);
    const std::vector<float> out = run(constant(2, 0.3f, 0.3f));
    EXPECT_NEAR(out[2], 0.6f, kTol);
    EXPECT_NEAR(out[3], 0.15f, kTol);
}

TEST_F(EmuMastering, LookAheadDelaysByTheTapDistance)
{
    // 12287 frames is the longest delay a stream holds before the next stream's area begins.
    for (const std::int32_t n : {1, 4, 2204, 12287}) {
        for (const bool lookAhead : {false, true}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " look-ahead " << lookAhead);
            SetUp();
            setTaps(n);
            setReg(Emu::kRegLookAheadOn, lookAhead ? 1.0f : 0.0f);
            std::vector<float> in(2 * static_cast<std::size_t>(n + 8), 0.0f);
            in[0] = 1.0f;  // impulse on L at frame 0
            in[3] = -0.5f; // on R at frame 1
            const std::vector<float> out = run(in);
            const std::size_t atL = lookAhead ? static_cast<std::size_t>(n) : 0;
            for (std::size_t f = 0; f < out.size() / 2; ++f) {
                ASSERT_NEAR(out[2 * f], f == atL ? 1.0f : 0.0f, kTol) << "frame " << f;
                ASSERT_NEAR(out[2 * f + 1], f == atL + 1 ? -0.5f : 0.0f, kTol) << "frame " << f;
            }
        }
    }
}

TEST_F(EmuMastering, LimiterListensAheadOfWhatItLimits)
{
    setTaps(5);
    setReg(Emu::kRegLookAheadOn, 1.0f);
    setReg(Emu::kRegLimOn, 1.0f);
    setReg(Emu::kRegLimThreshold, 0.5f);
    setReg(Emu::kRegLimSlope, 0.5f);
    std::vector<float> in = constant(20, 0.0f, 0.0f);
    for (int f = 10; f < 20; ++f)
        in[2 * f] = in[2 * f + 1] = 1.0f;
    const std::vector<float> out = run(in);
    // The step enters at frame 10 and is heard from frame 15, already limited (2^-0.5 through the knee).
    for (int f = 0; f < 15; ++f)
        EXPECT_NEAR(out[2 * f], 0.0f, kTol) << "frame " << f;
    for (int f = 15; f < 20; ++f)
        EXPECT_NEAR(out[2 * f], 0.582107f, kTol) << "frame " << f;
}

TEST_F(EmuMastering, BypassedBandSkipsDynamicsButKeepsTheDelay)
{
    setTaps(10);
    setReg(Emu::kRegLookAheadOn, 1.0f);
    setReg(Emu::kRegBypass, 1.0f);
    setReg(Emu::kRegCmpThreshold, 0.1f);
    setReg(Emu::kRegCmpSlope, 0.9f);
    setReg(Emu::kRegBandGain, 2.0f);
    setReg(Emu::kRegLimOn, 1.0f);
    setReg(Emu::kRegLimThreshold, 0.1f);
    setReg(Emu::kRegLimSlope, 0.9f);
    std::vector<float> in = constant(16, 0.0f, 0.0f);
    in[0] = in[1] = 0.9f;
    const std::vector<float> out = run(in);
    EXPECT_NEAR(out[20], 0.9f, kTol);
    EXPECT_NEAR(out[21], 0.9f, kTol);
    EXPECT_FLOAT_EQ(meters()[4], 1.0f);
}

struct SoloCase
{
    float soloL, soloM, soloH, subtractMid;
    float factor;
};

TEST_F(EmuMastering, SoloAndBandSum)
{
    const SoloCase cases[] = {
        {0, 0, 0, 0, 3.0f}, {0, 1, 0, 0, 1.0f}, {1, 0, 1, 0, 2.0f},
        {0, 0, 0, 1, 1.0f}, {1, 1, 0, 1, 0.0f}, {0.5f, 0, 0, 0, 0.0f}, // a solo value other than 1 mutes its band
    };
    for (const SoloCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.soloL << c.soloM << c.soloH << " subtract " << c.subtractMid);
        SetUp();
        setReg(Emu::kRegMidFilter1, 1.0f);
        setReg(Emu::kRegMidFilter2, 1.0f);
        setReg(Emu::kRegHighFilter, 1.0f);
        setReg(Emu::kRegSolo, c.soloL);
        setReg(Emu::kRegSolo + 1, c.soloM);
        setReg(Emu::kRegSolo + 2, c.soloH);
        setReg(Emu::kRegSubtractMid, c.subtractMid);
        const std::vector<float> out = run(constant(2, 0.2f, 0.1f));
        EXPECT_NEAR(out[2], 0.2f * c.factor, kTol);
        EXPECT_NEAR(out[3], 0.1f * c.factor, kTol);
    }
}

TEST_F(EmuMastering, LevelMetersHoldSquaredPositivePeaks)
{
    setReg(Emu::kRegOutLevelL, 0.5f);
    run(constant(4, 0.5f, -0.5f));
    const std::vector<float> m = meters();
    EXPECT_NEAR(m[0], 0.25f, kTol);
    EXPECT_NEAR(m[1], 0.0f, kTol); // negative samples do not raise the held peak
    EXPECT_NEAR(m[2], 0.0625f, kTol);
    EXPECT_NEAR(m[3], 0.0f, kTol);
    EXPECT_FLOAT_EQ(m[4], 1.0f);
}

TEST_F(EmuMastering, EmptyBlockResetsMetersAndKeepsTheWriteIndex)
{
    setReg(Emu::kRegCmpThreshold, 0.1f);
    setReg(Emu::kRegCmpSlope, 0.5f);
    run(constant(7, 0.9f, 0.9f));
    const std::uint32_t w = emu.writeIndex();
    EXPECT_EQ(w, Emu::kDelayMemorySize - 7);
    EXPECT_LT(meters()[4], 1.0f);
    run({});
    EXPECT_EQ(emu.writeIndex(), w);
    EXPECT_EQ(meters(), (std::vector<float>{0, 0, 0, 0, 1, 1, 1}));
}

TEST_F(EmuMastering, MonoInputFeedsBothChannels)
{
    const std::vector<float> in = {0.1f, -0.2f, 0.3f};
    std::vector<float> out(6, 9.0f);
    emu.process(in.data(), out.data(), 3, 1);
    for (int f = 0; f < 3; ++f) {
        EXPECT_NEAR(out[2 * f], in[static_cast<std::size_t>(f)], kTol);
        EXPECT_NEAR(out[2 * f + 1], in[static_cast<std::size_t>(f)], kTol);
    }
}

// A DC cut whose feedback exceeds 1 overflows within its first block. The block's output and meters stay finite, and
// with a sound coefficient again the next block runs as after a reset.
TEST_F(EmuMastering, AStateThatOverflowsIsClearedAtTheEndOfItsBlock)
{
    setReg(Emu::kRegDcCutL + 2, 2.0f);
    for (float v : run(constant(512, 0.5f, 0.5f)))
        ASSERT_TRUE(std::isfinite(v));
    for (float m : meters())
        EXPECT_TRUE(std::isfinite(m));

    setReg(Emu::kRegDcCutL + 2, 0.0f);
    const std::vector<float> out = run(constant(64, 0.5f, -0.25f));
    for (int f = 0; f < 64; ++f) {
        EXPECT_NEAR(out[2 * f], 0.5f, kTol) << f;
        EXPECT_NEAR(out[2 * f + 1], -0.25f, kTol) << f;
    }
}

TEST_F(EmuMastering, ResetClearsStateButNotRegisters)
{
    setTaps(3);
    setReg(Emu::kRegLookAheadOn, 1.0f);
    run(constant(2, 0.7f, 0.7f));
    emu.setSampleRate(48000); // resets
    const std::vector<float> out = run(constant(4, 0.0f, 0.0f));
    for (float v : out)
        EXPECT_NEAR(v, 0.0f, kTol); // the delayed samples are gone
    EXPECT_FLOAT_EQ(emu.readReg(Emu::kRegLookAheadOn), 1.0f);
}

} // namespace
