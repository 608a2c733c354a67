/*
 * Tests the pitch shifter by feeding it one sample at a time through the chaintest ShifterRig,
 * which gets a sample, a detected pitch, a target pitch and a small integer flag. The expected
 * output is derived from the input delayed by the rig's latency, from the period measured in the
 * output, or from the ratio and length getters. Each case builds a fresh PitchShifter, sets its
 * parameters, and only then pushes samples. In the unvoiced test, flag 0 goes with voiced samples
 * and flag 1 with the unvoiced stretch.
 */
#include "PitchShifter.h"
#include "ChainSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using chaintest::ShifterRig;

double centsOf(double freqHz)
{
    // Converts Hz to cents on the MIDI grid, where 440 Hz is 6900. For example, 220 Hz is 6900 +
    // 1200 × log2(0.5) = 5700.
    return 6900.0 + 1200.0 * std::log2(freqHz / 440.0);
}

// Input samples as the host delivers them: 32-bit floats.
std::vector<float> asFloats(const std::vector<double>& x)
{
    // The expected samples are floats, so the outputs are compared after a cast to float.
    return std::vector<float>(x.begin(), x.end());
}

struct NeutralCase
{
    double rate;
    double toneHz;
    double pitchCents; // what the detector claims; need not match the tone
    // Depth in cents of a 5 Hz sine that is added to the pitch on every sample, which makes the
    // period move during the case.
    double vibratoCents;
};

// With no shift at all every grain is placed where it was taken and the grains add up to the input: the output is
// the input delayed by the latency, sample for sample, whatever the period and however it moves.
TEST(PitchShifter, NeutralPathIsTheDelayedInput)
{
    // Several cases give a pitch that does not match the tone, such as centsOf(97) for a 220 Hz
    // tone. The output must still be the delayed input, because with no shift the claimed period
    // must not matter.
    const NeutralCase cases[] = {
        {44100.0, 220.0, centsOf(220.0), 0.0},  {48000.0, 220.0, centsOf(220.0), 0.0},
        {96000.0, 110.0, centsOf(110.0), 0.0},  {88200.0, 330.0, centsOf(330.0), 0.0},
        {44100.0, 523.25, 7200.0, 0.0},         {44100.0, 220.0, centsOf(97.0), 0.0},
        {44100.0, 180.0, centsOf(180.0), 80.0}, {44100.0, 60.0, centsOf(50.5), 0.0},
    };
    for (const NeutralCase& c : cases) {
        PitchShifter shifter;
        shifter.setSampleRate(c.rate);
        shifter.reset();
        ShifterRig rig;
        // A latency of 40 ms, for example 1764 samples at 44.1 kHz. Samples before it are expected
        // to be 0.
        rig.latency = static_cast<int>(0.04 * c.rate);
        const int count = static_cast<int>(c.rate * 0.5);
        const auto input = asFloats(chaintest::harmonics(c.toneHz, 0.4, c.rate, count));
        int mismatches = 0;
        for (int t = 0; t < count; ++t) {
            // With vibratoCents 80, the pitch swings ±80 cents around the claimed value five times
            // per second.
            const double pitch = c.pitchCents + c.vibratoCents * std::sin(2.0 * 3.141592653589793 * 5.0 * t / c.rate);
            // The pitch is passed as both the detected pitch and the target, so no correction is
            // asked for.
            const double y = rig.push(shifter, input[t], pitch, pitch, 0);
            const float expected = t >= rig.latency ? input[t - rig.latency] : 0.0f;
            // Counts mismatches at float precision. The ASSERT_NEAR below stops the case first if
            // a difference exceeds 1e-12.
            if (static_cast<float>(y) != expected)
                ++mismatches;
            ASSERT_NEAR(y, expected, 1e-12) << c.rate << " Hz, tone " << c.toneHz << ", sample " << t;
        }
        EXPECT_EQ(mismatches, 0) << c.rate << " Hz, tone " << c.toneHz;
    }
}

// The first grain after a reset is placed unchanged, whatever the shift, so the output starts as the dry input.
TEST(PitchShifter, FirstGrainAfterResetIsUnchanged)
{
    PitchShifter shifter;
    shifter.setPitchShift(12.0);
    shifter.setFormantShift(50.0);
    shifter.setKeepFormant(false);
    ShifterRig rig;
    const auto input = asFloats(chaintest::harmonics(220.0, 0.4, 44100.0, 44100));
    const double pitch = centsOf(220.0);
    // Start voiced mid-signal, with input already in the rings.
    for (int t = 0; t < 4000; ++t)
        rig.push(shifter, input[t], 7200.0, 7200.0, 2);
    shifter.reset();
    // int(44100 / 220) = 200 samples, one period of the tone.
    const int period = static_cast<int>(44100.0 / 220.0);
    for (int t = 4000; t < 4000 + period; ++t) {
        // A target 30 cents above the pitch, together with the 12-semitone shift, would move the
        // pitch. The first grain after reset must ignore both.
        const double y = rig.push(shifter, input[t], pitch, pitch + 30.0, 0);
        EXPECT_EQ(static_cast<float>(y), input[t - rig.latency]) << t;
    }
}

struct ShiftCase
{
    double semitones;
    double tuneOutHz;
    double correctionCents;
    bool keepFormant;
    double formantShift;
    double expectedCents;
};

// The output pitch is target + 100 x semitones + 1200 log2(tune out / 440) cents, with or without keeping the
// formants, and the formant shift alone leaves the pitch where it is.
TEST(PitchShifter, OutputPitchFollowsTargetShiftAndTuning)
{
    // The expected cents combine semitones × 100, the correction and the tuning. For example, {7,
    // 440, -50} gives 700 − 50 = 650. {5, 420, 20} gives 520 + 1200 × log2(420/440) ≈ 439.5.
    const ShiftCase cases[] = {
        {0.0, 440.0, 0.0, true, 0.0, 0.0},
        {12.0, 440.0, 0.0, true, 0.0, 1200.0},
        {-12.0, 440.0, 0.0, true, 0.0, -1200.0},
        {0.0, 445.0, 0.0, true, 0.0, 1200.0 * std::log2(445.0 / 440.0)},
        {0.0, 440.0, 100.0, true, 0.0, 100.0},
        {0.0, 440.0, -70.0, true, 0.0, -70.0},
        {7.0, 440.0, -50.0, true, 0.0, 650.0},
        {12.0, 440.0, 0.0, false, 0.0, 1200.0},
        {5.0, 420.0, 20.0, false, 0.0, 520.0 + 1200.0 * std::log2(420.0 / 440.0)},
        {0.0, 440.0, 0.0, true, 50.0, 0.0},
        {0.0, 440.0, 0.0, true, -50.0, 0.0},
    };
    const double rate = 44100.0;
    const double toneHz = 196.0;
    const int count = 44100;
    const auto input = asFloats(chaintest::harmonics(toneHz, 0.4, rate, count));
    for (const ShiftCase& c : cases) {
        PitchShifter shifter;
        shifter.setPitchShift(c.semitones);
        shifter.setTuneOut(c.tuneOutHz);
        shifter.setKeepFormant(c.keepFormant);
        shifter.setFormantShift(c.formantShift);
        ShifterRig rig;
        std::vector<double> out(count);
        const double pitch = centsOf(toneHz);
        for (int t = 0; t < count; ++t)
            out[t] = rig.push(shifter, input[t], pitch, pitch + c.correctionCents, 0);
        // 44100 / 196 = 225 samples. A +1200 cent case expects 225 / 2 = 112.5.
        const double inPeriod = rate / toneHz;
        const double expectedPeriod = inPeriod / std::pow(2.0, c.expectedCents / 1200.0);
        // Measures from count/4 (sample 11025) to the end, which skips the start-up and the
        // latency.
        const double measured = chaintest::measurePeriod(out, count / 4, count, expectedPeriod);
        EXPECT_NEAR(chaintest::centsBetween(inPeriod, measured), c.expectedCents, 0.5)
            << c.semitones << " st, " << c.tuneOutHz << " Hz, " << c.correctionCents << " cents, keep " << c.keepFormant
            << ", formant " << c.formantShift;
    }
}

TEST(PitchShifter, RatiosFromTheParameters)
{
    PitchShifter shifter;
    shifter.setPitchShift(12.0);
    EXPECT_DOUBLE_EQ(shifter.getPitchRatio(), 2.0);
    EXPECT_DOUBLE_EQ(shifter.getOutputRatio(), 2.0);
    shifter.setTuneOut(445.0);
    // The tune-out factor 445/440 multiplies the pitch ratio and stays set across the later
    // setPitchShift call.
    EXPECT_DOUBLE_EQ(shifter.getOutputRatio(), 2.0 * 445.0 / 440.0);
    shifter.setPitchShift(-24.0);
    EXPECT_DOUBLE_EQ(shifter.getOutputRatio(), 0.25 * 445.0 / 440.0);

    struct Case
    {
        double shift;
        double ratio;
    };
    // The expected formant ratios are not symmetric. +25 gives 2^0.16 but −25 gives 2^−0.32, while
    // ±50 reach exactly two octaves either way.
    const Case cases[] = {
        {0.0, 1.0},
        {50.0, 4.0},
        {-50.0, 0.25},
        {25.0, std::pow(2.0, 0.16)},
        {-25.0, std::pow(2.0, -0.32)},
        {30.0, std::pow(2.0, 0.192)},
        {-30.0, std::pow(2.0, -0.384)},
        {40.0, std::pow(2.0, 2.0 * (0.128 + 5.25 * 0.04))},
        {-40.0, std::pow(2.0, 2.0 * (-0.256 - 4.25 * 0.04))},
    };
    for (const Case& c : cases) {
        shifter.setFormantShift(c.shift);
        EXPECT_NEAR(shifter.getFormantRatio(), c.ratio, 1e-12) << c.shift;
    }
    // Anchors the exponents to readable numbers: +25 is about ×1.117 and −25 is about ×0.801.
    EXPECT_NEAR(std::pow(2.0, 0.16), 1.117, 1e-3);
    EXPECT_NEAR(std::pow(2.0, -0.32), 0.801, 1e-3);
}

// How long the placed grain is: resampled by the formant ratio alone with keep formant on, by the formant and the
// pitch ratios with it off; a grain of two periods otherwise.
TEST(PitchShifter, GrainLengthFollowsTheFormantRatio)
{
    struct Case
    {
        double semitones;
        bool keepFormant;
        double formantShift;
        double ratio;
    };
    const Case cases[] = {
        {0.0, true, 0.0, 1.0},    {12.0, true, 0.0, 1.0},  {0.0, true, 50.0, 4.0},
        {0.0, true, -50.0, 0.25}, {12.0, false, 0.0, 2.0}, {12.0, false, 50.0, 8.0},
    };
    const double rate = 44100.0;
    const double pitch = centsOf(220.0);
    // 2 × 44100 / 220 ≈ 400.9 samples, so the grain length is its ceiling, 401.
    const double twoPeriods = 2.0 * rate / 220.0;
    const auto input = asFloats(chaintest::harmonics(220.0, 0.4, rate, 8000));
    for (const Case& c : cases) {
        PitchShifter shifter;
        shifter.setPitchShift(c.semitones);
        shifter.setKeepFormant(c.keepFormant);
        shifter.setFormantShift(c.formantShift);
        ShifterRig rig;
        for (int t = 0; t < 8000; ++t)
            rig.push(shifter, input[t], pitch, pitch, 0);
        EXPECT_EQ(shifter.getGrainLength(), static_cast<int>(std::ceil(twoPeriods)));
        const int expected =
            c.ratio == 1.0 ? static_cast<int>(std::ceil(twoPeriods)) : static_cast<int>(twoPeriods / c.ratio);
        // Allows one sample of rounding between the shifter's length and this estimate.
        EXPECT_NEAR(shifter.getResampledLength(), expected, 1) << c.semitones << " " << c.formantShift;
    }
}

// Leaving the voiced state fades to the dry input: linearly over 5 ms, then exactly dry; the fade counter stays
// at its end however long the unvoiced stretch lasts.
TEST(PitchShifter, UnvoicedFadesToDry)
{
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        PitchShifter shifter;
        shifter.setSampleRate(rate);
        shifter.setPitchShift(5.0);
        ShifterRig rig;
        rig.latency = static_cast<int>(0.04 * rate);
        // 5 ms: 220 samples at 44.1 kHz, 240 at 48 kHz and 480 at 96 kHz.
        const int length = static_cast<int>(0.005 * rate);
        ASSERT_EQ(shifter.getCrossfadeLength(), length);
        const int count = static_cast<int>(rate);
        const auto input = asFloats(chaintest::harmonics(220.0, 0.4, rate, count));
        const double pitch = centsOf(220.0);
        const int voicedEnd = count / 4;
        // Checks that at least one fade sample differs from dry, which proves the shifted signal
        // was really mixed in.
        bool anyWet = false;
        for (int t = 0; t < count; ++t) {
            const bool voiced = t < voicedEnd;
            const double y =
                voiced ? rig.push(shifter, input[t], pitch, pitch, 0) : rig.push(shifter, input[t], 7200.0, 7200.0, 1);
            const float dry = t >= rig.latency ? input[t - rig.latency] : 0.0f;
            if (t >= voicedEnd && t < voicedEnd + length) {
                // On the first unvoiced sample the counter is length − 1, and it falls by one each
                // sample.
                EXPECT_EQ(shifter.getCrossfadeCounter(), length - (t - voicedEnd) - 1) << rate;
                anyWet = anyWet || static_cast<float>(y) != dry;
            }
            // From the fade's last sample onward the output must equal the delayed input exactly,
            // not just approximately.
            if (t >= voicedEnd + length - 1) {
                ASSERT_EQ(y, static_cast<double>(dry)) << rate << " Hz, sample " << t;
                ASSERT_EQ(shifter.getCrossfadeCounter(), 0);
            }
        }
        EXPECT_TRUE(anyWet) << rate;
        // Voiced again: wet at once.
        rig.push(shifter, 0.0, pitch, pitch, 0);
        // A single voiced push puts the counter back at its full length.
        EXPECT_EQ(shifter.getCrossfadeCounter(), length);
    }
}

// Whatever a caller hands over, the shifter neither crashes nor produces non-finite output.
TEST(PitchShifter, HostileInputStaysSafe)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double pitch;
        double target;
        double rate;
    };
    const Case cases[] = {
        {"NaN pitch", nan, 6000.0, 44100.0},
        {"infinite target", 6000.0, inf, 44100.0},
        {"target far above the pitch", 8500.0, 14000.0, 44100.0},
        {"target far below the pitch", 3000.0, -4000.0, 44100.0},
        {"pitch below the grain limit", -3000.0, -3000.0, 44100.0},
        {"zero rate", 6000.0, 6000.0, 0.0},
        {"negative rate", 6000.0, 6000.0, -48000.0},
        {"NaN rate", 6000.0, 6000.0, nan},
        {"huge rate", 6000.0, 6000.0, 1e12},
    };
    for (const Case& c : cases) {
        PitchShifter shifter;
        shifter.setSampleRate(c.rate);
        ShifterRig rig;
        for (int t = 0; t < 20000; ++t) {
            // The flag is 0 for 2000 of every 3000 samples and 2 for the rest, so each case also
            // crosses state changes repeatedly.
            const double y = rig.push(shifter, 0.3 * std::sin(t * 0.05), c.pitch, c.target, t % 3000 < 2000 ? 0 : 2);
            ASSERT_TRUE(std::isfinite(y)) << c.name << ", sample " << t;
        }
    }

    PitchShifter shifter;
    std::vector<double> ring(4096, 0.5);
    // A null ring pointer, or a size of 0, must give exactly 0.0.
    EXPECT_EQ(shifter.process(6000.0, 6000.0, nullptr, ring.data(), 4096, 0, 0), 0.0);
    EXPECT_EQ(shifter.process(6000.0, 6000.0, ring.data(), ring.data(), 0, 0, 0), 0.0);
    // Read positions below zero and at or past the size 4096 must still give a finite result.
    for (int read : {-1, -4097, 4096, 100000})
        EXPECT_TRUE(std::isfinite(shifter.process(6000.0, 6000.0, ring.data(), ring.data(), 4096, read, 0)));

    // A lower rate shrinks the accumulator under a running position.
    ShifterRig rig;
    shifter.setSampleRate(96000.0);
    for (int t = 0; t < 30000; ++t)
        rig.push(shifter, 0.3 * std::sin(t * 0.05), 6000.0, 6000.0, 0);
    // Drops from 96 kHz to 8 kHz after 30000 samples, while the shifter holds state built at the
    // higher rate.
    shifter.setSampleRate(8000.0);
    for (int t = 0; t < 5000; ++t)
        ASSERT_TRUE(std::isfinite(rig.push(shifter, 0.3 * std::sin(t * 0.05), 6000.0, 6000.0, 0)));
}

} // namespace
