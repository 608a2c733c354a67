#include "PitchDetector.h"
#include "ChainSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace {

struct Reading
{
    std::uint16_t state;
    double pitch;
    double period;
};

// Runs a signal (full scale 1.0) through a detector the way the core feeds it: scaled by 32768.
std::vector<Reading> analyseAll(PitchDetector& detector, const std::vector<double>& x)
{
    std::vector<Reading> out;
    out.reserve(x.size());
    for (double v : x) {
        Reading r{};
        r.pitch = detector.analyse(v * 32768.0, r.state, r.period);
        out.push_back(r);
    }
    return out;
}

double expectedCents(double freqHz)
{
    return 6900.0 + 1200.0 * std::log2(freqHz / 440.0);
}

struct ToneCase
{
    double rate;
    double freqHz;
    std::int16_t algorithm;
};

// CTest names each case after what this prints; without it GoogleTest prints the raw bytes, padding included,
// and the names change from build to build.
void PrintTo(const ToneCase& c, std::ostream* os)
{
    static const char* const kAlgorithms[] = {"normal", "male", "female"};
    *os << c.freqHz << "Hz at " << c.rate << "Hz, "
        << (c.algorithm >= 0 && c.algorithm < 3 ? kAlgorithms[c.algorithm] : "algorithm ?");
}

class DetectorTone : public ::testing::TestWithParam<ToneCase>
{
};

// A steady tone is voiced after the start-up, reads its own pitch, and reports a period in sixteenths of a sample.
TEST_P(DetectorTone, ReadsThePitchOfASteadyTone)
{
    const ToneCase c = GetParam();
    PitchDetector detector;
    detector.setSampleRate(c.rate);
    detector.setAlgorithm(c.algorithm, c.rate);
    const int count = static_cast<int>(c.rate * 1.0);
    const auto readings = analyseAll(detector, chaintest::sine(c.freqHz, 0.5, c.rate, count));

    const double truePeriod = c.rate / c.freqHz;
    int voiced = 0;
    double worstCents = 0.0;
    for (int i = count / 2; i < count; ++i) {
        const Reading& r = readings[i];
        if (r.state != PitchDetector::kVoiced)
            continue;
        ++voiced;
        worstCents = std::max(worstCents, std::fabs(r.pitch - expectedCents(c.freqHz)));
        EXPECT_EQ(r.period * 16.0, std::floor(r.period * 16.0));
        EXPECT_NEAR(r.period, truePeriod, 0.5);
    }
    EXPECT_EQ(voiced, count - count / 2);
    EXPECT_LT(worstCents, 2.0) << "worst " << worstCents;
}

INSTANTIATE_TEST_SUITE_P(
    RatesAndAlgorithms, DetectorTone,
    ::testing::Values(ToneCase{44100.0, 220.0, PitchDetector::kNormal},
                      ToneCase{48000.0, 220.0, PitchDetector::kNormal},
                      ToneCase{88200.0, 220.0, PitchDetector::kNormal},
                      ToneCase{96000.0, 220.0, PitchDetector::kNormal}, ToneCase{44100.0, 110.0, PitchDetector::kMale},
                      ToneCase{96000.0, 65.0, PitchDetector::kMale}, ToneCase{44100.0, 440.0, PitchDetector::kFemale},
                      ToneCase{96000.0, 440.0, PitchDetector::kFemale}, ToneCase{44100.0, 82.0, PitchDetector::kNormal},
                      ToneCase{44100.0, 700.0, PitchDetector::kNormal}));

// Below about -70 dB of full scale the gate calls the input silent, whatever its shape: state 2 and no pitch.
TEST(PitchDetector, QuietInputIsSilent)
{
    struct Case
    {
        const char* name;
        std::vector<double> signal;
    };
    const int count = 44100 / 2;
    std::vector<double> floor = chaintest::whiteNoise(1e-16 * 16384.0, count);
    const Case cases[] = {
        {"zeros", std::vector<double>(count, 0.0)},
        {"noise floor for silence", floor},
        {"sine at -80 dB", chaintest::sine(220.0, 1e-4, 44100.0, count)},
    };
    for (const Case& c : cases) {
        PitchDetector detector;
        const auto readings = analyseAll(detector, c.signal);
        for (const Reading& r : readings) {
            ASSERT_EQ(r.state, PitchDetector::kSilent) << c.name;
            ASSERT_EQ(r.pitch, -1.0) << c.name;
            ASSERT_EQ(r.period, -1.0) << c.name;
        }
    }
}

// White noise at a normal level crosses zero far too often to be a voice: noisy, never voiced.
TEST(PitchDetector, WhiteNoiseIsNoisy)
{
    for (double rate : {44100.0, 96000.0}) {
        PitchDetector detector;
        detector.setSampleRate(rate);
        const int count = static_cast<int>(rate);
        const auto readings = analyseAll(detector, chaintest::whiteNoise(0.5, count));
        int noisy = 0;
        for (int i = count / 10; i < count; ++i) {
            ASSERT_NE(readings[i].state, PitchDetector::kVoiced) << rate << " Hz, sample " << i;
            noisy += readings[i].state == PitchDetector::kNoisy;
        }
        EXPECT_GT(noisy, (count - count / 10) * 9 / 10) << rate;
    }
}

// A tone, a burst of noise, the tone again: the detector leaves the voiced state in the noise and finds the pitch
// again afterwards.
TEST(PitchDetector, RecoversAfterNoise)
{
    const double rate = 44100.0;
    auto signal = chaintest::sine(220.0, 0.5, rate, 3 * 22050);
    const auto noise = chaintest::whiteNoise(0.5, 22050);
    std::copy(noise.begin(), noise.end(), signal.begin() + 22050);
    PitchDetector detector;
    const auto readings = analyseAll(detector, signal);
    EXPECT_EQ(readings[22049].state, PitchDetector::kVoiced);
    EXPECT_NE(readings[2 * 22050 - 1].state, PitchDetector::kVoiced);
    EXPECT_EQ(readings.back().state, PitchDetector::kVoiced);
    EXPECT_NEAR(readings.back().pitch, 5700.0, 2.0);
}

// Changing the algorithm retunes the filters in place: a running tone stays voiced through the switch.
TEST(PitchDetector, AlgorithmSwitchKeepsRunning)
{
    const double rate = 44100.0;
    const auto tone = chaintest::sine(330.0, 0.5, rate, 44100);
    PitchDetector detector;
    for (int i = 0; i < 22050; ++i) {
        std::uint16_t state = 0;
        double period = 0.0;
        detector.analyse(tone[i] * 32768.0, state, period);
    }
    detector.setAlgorithm(PitchDetector::kFemale, rate);
    EXPECT_EQ(detector.getAlgorithm(), PitchDetector::kFemale);
    for (int i = 22050; i < 44100; ++i) {
        std::uint16_t state = 0;
        double period = 0.0;
        const double pitch = detector.analyse(tone[i] * 32768.0, state, period);
        ASSERT_EQ(state, PitchDetector::kVoiced) << "sample " << i;
        // The new corner shifts the band signal's phase; the average settles back within a few periods.
        ASSERT_NEAR(pitch, expectedCents(330.0), i < 33075 ? 30.0 : 2.0) << "sample " << i;
    }
}

// The hold decays by the same amount per second at every rate.
TEST(PeakHold, DecayIsTheSameInTimeAtEveryRate)
{
    struct Case
    {
        double rate;
        double second;
    };
    const Case cases[] = {
        {44100.0, 0.9921875},
        {48000.0, std::pow(0.9921875, 0.91875)},
        {96000.0, std::pow(0.9921875, 44100.0 / 96000.0)},
    };
    for (const Case& c : cases) {
        PeakHold hold;
        hold.setSampleRate(c.rate);
        EXPECT_EQ(hold.process(1.0), 1.0);
        EXPECT_DOUBLE_EQ(hold.process(0.0), c.second) << c.rate;
        EXPECT_DOUBLE_EQ(hold.processAbs(-2.0), 2.0);
    }
}

// Without a period the picker holds for 10 ms with the "without" factor; with one, for 0.85 of it.
TEST(PeakPicker, HoldFollowsThePeriod)
{
    PeakPicker picker;
    picker.setSampleRate(48000.0);
    picker.setFactors(0.8, 1.0);
    const double nan = std::nan("");
    struct Case
    {
        double period;
        int hold;
        double factor;
    };
    const Case cases[] = {{-1.0, 480, 0.8}, {0.0, 480, 0.8}, {nan, 480, 0.8}, {200.0, 170, 1.0}, {200.45, 170, 1.0}};
    for (const Case& c : cases) {
        picker.setPeriod(c.period);
        EXPECT_EQ(picker.getHoldLength(), c.hold) << c.period;
        EXPECT_EQ(picker.getCurrentFactor(), c.factor) << c.period;
    }
}

} // namespace
