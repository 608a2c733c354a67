#include "LarkspurTestUtil.h"

#include "emulation/DenormalNoise.h"
#include "emulation/FilterDesign.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// The program alone, with every section off, unity gains and an identity high-pass: output = input + noise.
class LarkspurProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.setSampleRate(44100);
        reg(0, 1.0f);
        reg(1, 1.0f);
        for (std::uint16_t r : {10, 28, 46, 47, 60, 78}) {
            reg(r, 1.0f);
        }
    }

    void reg(std::uint16_t address, float value)
    {
        const RegisterAddress list[] = {address, 0};
        program.writeRegs(1, &value, list);
    }

    void delayLength(std::int32_t samples)
    {
        const RegisterAddress list[] = {0, 0};
        program.writeIntRegs(1, &samples, list);
    }

    // Runs the program and returns the first float of every output pair.
    std::vector<float> run(const std::vector<float>& in)
    {
        std::vector<float> pairs(2 * in.size(), -7.0f);
        program.process(in.data(), pairs.data(), static_cast<std::uint32_t>(in.size()), 1);
        std::vector<float> out(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            out[i] = pairs[2 * i];
            EXPECT_EQ(pairs[2 * i + 1], -7.0f);
        }
        return out;
    }

    std::array<float, 6> meters() const
    {
        std::array<float, 6> m{};
        program.readMeters(6, m.data());
        return m;
    }

    CEmuLark program;
};

TEST_F(LarkspurProgram, PassThroughAddsOnlyTheNoise)
{
    const auto in = larktest::sine(1000.0, 0.5, 44100.0, 512);
    const auto out = run(in);
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_NEAR(out[i], in[i], 1e-7f);
    }
}

TEST_F(LarkspurProgram, EmptyBlockTouchesNothingButTheMeters)
{
    reg(4, 1.0f);
    reg(5, 0.01f);
    reg(6, 0.5f);
    reg(7, 0.5f);
    reg(8, 0.5f);
    reg(9, 1.0f);
    reg(11, 1.0f);
    run(std::vector<float>(64, 0.9f));
    ASSERT_LT(meters()[4], 1.0f);

    std::array<float, CEmuLark::kNumState> state{};
    for (std::size_t i = 0; i < state.size(); ++i) {
        state[i] = program.stateAt(i);
    }
    const std::uint32_t position = program.writePosition();
    float dummy = -3.0f;
    program.process(&dummy, &dummy, 0, 1);
    EXPECT_EQ(dummy, -3.0f);
    for (std::size_t i = 0; i < state.size(); ++i) {
        EXPECT_EQ(program.stateAt(i), state[i]);
    }
    EXPECT_EQ(program.writePosition(), position);
    EXPECT_EQ(meters(), (std::array<float, 6>{0, 0, 0, 0, 1, 1}));
}

// The compressor's hold decays slowly; the meter still reads "no reduction" for a block with the compressor off.
TEST_F(LarkspurProgram, CompressorMeterRestsWhileOff)
{
    for (const auto& [r, v] : std::initializer_list<std::pair<std::uint16_t, float>>{
             {4, 1.0f}, {5, 0.01f}, {6, 0.5f}, {7, 0.5f}, {8, 0.75f}, {9, 1.0f}, {11, 1.0f}}) {
        reg(r, v);
    }
    run(std::vector<float>(256, 0.9f));
    EXPECT_LT(meters()[4], 0.5f);
    EXPECT_GT(program.compressorHold(), 0.5f);
    reg(4, 0.0f);
    run(std::vector<float>(16, 0.9f));
    EXPECT_EQ(meters()[4], 1.0f);
    EXPECT_GT(program.compressorHold(), 0.5f);
}

// At ratio 1:1 the slope is 0: the gain is exactly 1 and the knee is skipped.
TEST_F(LarkspurProgram, CompressorAtUnityRatioIsMakeUpTimesOutputGain)
{
    for (const auto& [r, v] : std::initializer_list<std::pair<std::uint16_t, float>>{
             {4, 1.0f}, {5, 0.01f}, {6, 0.5f}, {7, 0.5f}, {8, 0.0f}, {9, 2.0f}, {11, 0.5f}}) {
        reg(r, v);
    }
    const auto in = larktest::sine(500.0, 0.8, 44100.0, 256);
    const auto out = run(in);
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_NEAR(out[i], in[i], 1e-6f);
    }
    EXPECT_EQ(meters()[4], 1.0f);
}

// Where the power's value cannot matter the program skips it; the result must be exactly that of the plain
// formula, across the whole range from far below the knee to deep compression.
TEST_F(LarkspurProgram, CompressorMatchesThePlainFormulaExactly)
{
    const float threshold = 0.05f, attack = 0.3f, release = 0.05f, makeup = 1.5f, outGain = 0.9f;
    // The program draws from its own noise sequence, from its start, across the three runs; so does the formula.
    DenormalNoiseSequence noise;
    for (const float slope : {0.5f, 0.7142857f, 0.0909091f}) {
        for (const auto& [r, v] : std::initializer_list<std::pair<std::uint16_t, float>>{
                 {4, 1.0f}, {5, threshold}, {6, attack}, {7, release}, {8, slope}, {9, makeup}, {11, outGain}}) {
            reg(r, v);
        }
        program.setSampleRate(44100);
        // A tone that swells from far below the threshold to far above it and fades again.
        std::vector<float> in(4000);
        for (std::size_t i = 0; i < in.size(); ++i) {
            const double env = std::pow(10.0, -4.0 + 4.0 * std::sin(3.14159265 * static_cast<double>(i) / 4000.0));
            in[i] = static_cast<float>(env * std::sin(0.05 * static_cast<double>(i)));
        }

        const auto out = run(in);

        DspFpuMode mode;
        float env1 = 0.0f, env2 = 0.0f;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float h = in[i] + noise.next();
            const float d = std::fabs(h * 1.0f / threshold);
            const float t = d - env1;
            env1 = env1 + t * (t > 0.0f ? attack : release);
            const float u = env1 - env2;
            env2 = env2 + u * (u > 0.0f ? attack : release);
            float g = std::pow(env2, -slope);
            if (g > 2.0f) {
                g = 1.0f;
            } else {
                g = 1.0f - (g - 2.0f) * (g - 2.0f) / 4.0f;
            }
            const float expected = g * makeup * h * outGain;
            ASSERT_EQ(out[i], expected) << "slope " << slope << " sample " << i;
        }
    }
}

// The enhancer: band filter, detector, shaper and output filter on the wet path, mixed with the dry signal by its two
// gains; the result must be exactly that of the plain formula.
TEST_F(LarkspurProgram, EnhancerMatchesThePlainFormulaExactly)
{
    // A resonant band filter and a first-order output filter; any stable coefficients do.
    const float band[5] = {0.6f, -1.2f, 0.6f, 1.1f, -0.4f};
    const float outFilter[3] = {0.9f, -0.9f, 0.8f};
    const float detectorGain = 0.23620605f, threshold = 0.1f, attack = 0.3f, release = 0.05f;
    const float linear = 8.0f, square = 10.0f, dry = 1.0f, wet = 0.75f;
    // The program draws from its own noise sequence, from its start, across both runs; so does the formula.
    DenormalNoiseSequence noise;
    for (const float slope : {0.5f, 0.0f}) {
        for (const auto& [r, v] : std::initializer_list<std::pair<std::uint16_t, float>>{{12, 1.0f},
                                                                                         {13, band[0]},
                                                                                         {14, band[1]},
                                                                                         {15, band[2]},
                                                                                         {16, band[3]},
                                                                                         {17, band[4]},
                                                                                         {18, detectorGain},
                                                                                         {19, threshold},
                                                                                         {20, attack},
                                                                                         {21, release},
                                                                                         {22, slope},
                                                                                         {23, linear},
                                                                                         {24, square},
                                                                                         {25, outFilter[0]},
                                                                                         {26, outFilter[1]},
                                                                                         {27, outFilter[2]},
                                                                                         {28, dry},
                                                                                         {29, wet}}) {
            reg(r, v);
        }
        program.setSampleRate(44100);
        std::vector<float> in(4000);
        for (std::size_t i = 0; i < in.size(); ++i) {
            const double env = std::pow(10.0, -3.0 + 3.0 * std::sin(3.14159265 * static_cast<double>(i) / 4000.0));
            in[i] = static_cast<float>(env * std::sin(0.3 * static_cast<double>(i)));
        }

        const auto out = run(in);

        DspFpuMode mode;
        float bx1 = 0.0f, bx2 = 0.0f, by1 = 0.0f, by2 = 0.0f, env1 = 0.0f, env2 = 0.0f, sx1 = 0.0f, fy1 = 0.0f;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float c = in[i] + noise.next();
            const float bx = c * 1.0f;
            const float b = band[0] * bx + band[1] * bx1 + band[2] * bx2 + band[3] * by1 + band[4] * by2;
            bx2 = bx1;
            bx1 = bx;
            by2 = by1;
            by1 = b;
            const float w = b * detectorGain;
            const float d = std::fabs(w / threshold);
            const float t = d - env1;
            env1 = env1 + t * (t > 0.0f ? attack : release);
            const float u = env1 - env2;
            env2 = env2 + u * (u > 0.0f ? attack : release);
            float g = env2 == 0.0f ? 0.0f : std::pow(env2, -slope);
            if (slope != 0.0f) {
                g = g > 2.0f ? 1.0f : 1.0f - (g - 2.0f) * (g - 2.0f) / 4.0f;
            }
            const float sh = linear * w + square * g * (w * w);
            const float f = outFilter[0] * sh + outFilter[1] * sx1 + outFilter[2] * fy1;
            sx1 = sh;
            fy1 = f;
            const float expected = f * wet + c * dry;
            ASSERT_EQ(out[i], expected) << "slope " << slope << " sample " << i;
        }
    }
}

// The gate likewise skips its power away from the opening point; the result must be that of the plain formula.
TEST_F(LarkspurProgram, GateMatchesThePlainFormulaExactly)
{
    const float threshold = 0.01f, attack = 0.2f, release = 0.01f, outGain = 0.3f;
    for (const auto& [r, v] : std::initializer_list<std::pair<std::uint16_t, float>>{{62, 1.0f},
                                                                                     {63, 1.0f},
                                                                                     {64, 0.0f},
                                                                                     {65, 0.0f},
                                                                                     {66, attack},
                                                                                     {68, release},
                                                                                     {69, threshold},
                                                                                     {79, outGain}}) {
        reg(r, v);
    }
    std::vector<float> in(6000);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double env = 0.06 * std::sin(3.14159265 * static_cast<double>(i) / 6000.0);
        in[i] = static_cast<float>(env * std::sin(0.03 * static_cast<double>(i)));
    }

    const auto out = run(in);

    // The program's own noise sequence, from its start.
    DenormalNoiseSequence noise;
    DspFpuMode mode;
    float env1 = 0.0f, env2 = 0.0f;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const float r = in[i] + noise.next();
        const float k = 1.0f * (r * 1.0f) + 0.0f + 0.0f;
        const float d = std::fabs(k / (threshold * 3.5f));
        const float t = d - env1;
        env1 = env1 + t * (t > 0.0f ? attack : release);
        const float u = env1 - env2;
        env2 = env2 + u * (u > 0.0f ? attack : release);
        const float c = std::pow(env2, 0.99998999f);
        const float gain = c > 1.0f ? 1.0f : std::max(0.0f, 1.0f - (c - 1.9f) * (c - 1.9f));
        ASSERT_EQ(out[i], gain * r * 4.0f * outGain) << "sample " << i;
    }
}

struct GateCase
{
    float detectorLevel; // the detector's input, |k| / (threshold x 3.5)
    float gain;
};

// The gate's curve: closed at 0.9 and below, 0.19 at exactly 1, fully open just above 1.
TEST_F(LarkspurProgram, GateCurve)
{
    // Instant detector, identity side-chain, threshold 1: the detector input is the level over 3.5.
    for (const auto& [r, v] : std::initializer_list<std::pair<std::uint16_t, float>>{
             {62, 1.0f}, {63, 1.0f}, {64, 0.0f}, {65, 0.0f}, {66, 1.0f}, {68, 1.0f}, {69, 1.0f}, {79, 0.25f}}) {
        reg(r, v);
    }
    const GateCase cases[] = {{0.5f, 0.0f}, {0.9f, 0.0f}, {1.0f, 0.19f}, {1.02f, 1.0f}, {3.0f, 1.0f}};
    for (const GateCase& c : cases) {
        const float level = c.detectorLevel * 3.5f;
        const auto out = run(std::vector<float>(8, level));
        EXPECT_NEAR(out.back() / level, c.gain, 2e-4f) << c.detectorLevel;
    }
}

TEST_F(LarkspurProgram, DelayReadsWhatWasWrittenLengthSamplesAgo)
{
    reg(85, 1.0f);
    const std::int32_t lengths[] = {0, 1, 100, 16384, 16385};
    for (std::int32_t length : lengths) {
        program.setSampleRate(44100);
        delayLength(length);
        std::vector<float> in(400, 0.0f);
        in[10] = 1.0f;
        in[50] = 0.5f;
        const auto out = run(in);
        const std::int32_t n = length % 16384;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float expected =
                in[i] + (static_cast<std::int32_t>(i) >= n ? in[i - static_cast<std::size_t>(n)] : 0.0f);
            EXPECT_NEAR(out[i], expected, 1e-6f) << "length " << length << " sample " << i;
        }
    }
}

TEST_F(LarkspurProgram, ResetClearsHistoriesAndDelayButKeepsHoldsAndPosition)
{
    reg(85, 1.0f);
    delayLength(50);
    reg(48, 1.0f);
    reg(49, 1.0f);
    reg(80, 1.0f);
    reg(54, 1.0f);
    reg(56, 0.01f);
    reg(57, 0.5f);
    reg(58, 0.5f);
    reg(59, 0.5f);
    reg(61, 1.0f);
    run(larktest::sine(3000.0, 0.9, 44100.0, 300));
    const float hold = program.deEsserHold();
    const std::uint32_t position = program.writePosition();
    ASSERT_GT(hold, 0.0f);

    program.setSampleRate(48000);
    for (std::size_t i = 0; i < CEmuLark::kNumState; ++i) {
        EXPECT_EQ(program.stateAt(i), 0.0f);
    }
    EXPECT_EQ(meters(), (std::array<float, 6>{0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(program.deEsserHold(), hold);
    EXPECT_EQ(program.writePosition(), position);
    EXPECT_EQ(program.getSampleRate(), 48000);

    // Nothing of the old signal comes back out of the delay.
    reg(48, 0.0f);
    const auto out = run(std::vector<float>(100, 0.0f));
    for (float v : out) {
        EXPECT_LT(std::fabs(v), 1e-9f);
    }
}

// A high-pass whose feedback exceeds 1 overflows within its first block. The block's output stays finite, and with a
// sound coefficient again the next block runs as after a reset: the echo of the overflow is gone from the delay,
// whose earlier contents had been written before it and still come back.
TEST_F(LarkspurProgram, AStateThatOverflowsIsClearedAtTheEndOfItsBlock)
{
    reg(85, 1.0f);
    delayLength(100);
    reg(3, 2.0f);
    const auto blown = run(std::vector<float>(512, 0.5f));
    for (float v : blown) {
        ASSERT_TRUE(std::isfinite(v));
    }
    for (std::size_t i = 0; i < CEmuLark::kNumState; ++i) {
        EXPECT_EQ(program.stateAt(i), 0.0f) << i;
    }

    reg(3, 0.0f);
    const auto in = larktest::sine(1000.0, 0.5, 44100.0, 512);
    const auto out = run(in);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const float expected = in[i] + (i >= 100 ? in[i - 100] : 0.0f);
        EXPECT_NEAR(out[i], expected, 1e-6f) << "sample " << i;
    }
}

TEST_F(LarkspurProgram, StrideSkipsInputWords)
{
    std::vector<float> interleaved(64);
    std::vector<float> firsts(32);
    for (std::size_t i = 0; i < 32; ++i) {
        interleaved[2 * i] = 0.01f * static_cast<float>(i);
        interleaved[2 * i + 1] = 100.0f;
        firsts[i] = interleaved[2 * i];
    }
    std::vector<float> pairs(64, 0.0f);
    program.process(interleaved.data(), pairs.data(), 32, 2);
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_NEAR(pairs[2 * i], firsts[i], 1e-6f);
    }
}

TEST_F(LarkspurProgram, ReportsItsSizes)
{
    std::uint16_t count = 0;
    program.getMeterCount(&count);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(program.getDelayMemorySize(), 16384u);
    std::array<float, 8> m;
    m.fill(-1.0f);
    program.readMeters(8, m.data());
    EXPECT_EQ(m[5], 1.0f);
    EXPECT_EQ(m[6], -1.0f);
}

} // namespace
