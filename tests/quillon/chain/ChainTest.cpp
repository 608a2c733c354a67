/*
 * Drives a harmonic tone that sits off the note grid through a small correction chain and checks
 * that the output period lands on the expected note of the key. MiniCorrector writes each sample
 * into two 4096-sample rings at the same index. The detector reads 20 ms behind the write position
 * and the shifter reads 40 ms behind it. While the signal is voiced, the target is stepped about
 * once per millisecond. Key and scale must be set and the note set pushed into the target before
 * the first process call.
 */
#include "ChainSignals.h"
#include "NoteSelection.h"
#include "PitchDetector.h"
#include "PitchShifter.h"
#include "PitchTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The pieces wired the way the corrector core wires them: input rings, the detector 20 ms behind the input, a
// correction tick every millisecond while voiced, the shifter 40 ms behind.
class MiniCorrector
{
public:
    explicit MiniCorrector(double rate) : mRate(rate)
    {
        mDetector.setSampleRate(rate);
        mShifter.setSampleRate(rate);
        // Shifter delay in samples, truncated: 1764 at 44.1 kHz, 3840 at 96 kHz, both well inside
        // the 4096 ring.
        mLatency = static_cast<int>(0.04 * rate);
        mDetectorOffset = static_cast<int>(0.02 * rate);
        mTarget.setPitDetect(0.0);
        mTarget.setPitCorrect(100.0);
        mTarget.setLoLimit(0.0f);
        mTarget.setHiLimit(127.0f);
    }
    NoteSelection& selection() { return mSelection; }
    PitchTarget& target() { return mTarget; }

    double process(double x)
    {
        mDry[mWrite] = mAnalysis[mWrite] = x;
        const int read = wrap(mWrite - mLatency);
        // Write minus latency plus offset, so 882 samples behind the write position at 44.1 kHz,
        // half the shifter's delay.
        const int detectorIndex = wrap(mWrite - mLatency + mDetectorOffset);
        std::uint16_t state = 0;
        double period = 0.0;
        // Scaled by 32768 because that is the level the core feeds the detector.
        const double pitch = mDetector.analyse(mAnalysis[detectorIndex] * 32768.0, state, period);
        mWrite = wrap(mWrite + 1);
        double y = 0.0;
        if (state == PitchDetector::kVoiced) {
            // On entering the voiced state, mTick is set to 1.0 so the target is stepped on this
            // very sample from a fresh start.
            if (mPreviousState != PitchDetector::kVoiced) {
                mTick = 1.0;
                mCorrection = 0.0;
                mTarget.reset();
                mShifter.reset();
            }
            if (mTick >= 1.0) {
                mCorrection = mTarget.step(pitch, 0.0);
                mTick -= 1.0;
            }
            // Adds one millisecond's share per sample: at 48 kHz that is 1/48, so a step happens
            // once every 48 samples.
            mTick += 1000.0 / mRate;
            y = mShifter.process(pitch, pitch + mCorrection, mDry.data(), mAnalysis.data(), kRing, read, state);
        } else {
            // When not voiced, the same value is passed as both detected and wanted pitch.
            y = mShifter.process(7200.0, 7200.0, mDry.data(), mAnalysis.data(), kRing, read, state);
        }
        mPreviousState = state;
        return y;
    }

private:
    static constexpr int kRing = 4096;
    // Double modulo keeps negative indices in range: wrap(-1) is 4095.
    static int wrap(int i) { return ((i % kRing) + kRing) % kRing; }

    double mRate;
    NoteSelection mSelection;
    PitchDetector mDetector;
    PitchTarget mTarget;
    PitchShifter mShifter;
    std::vector<double> mDry = std::vector<double>(kRing, 0.0);
    std::vector<double> mAnalysis = std::vector<double>(kRing, 0.0);
    int mWrite = 0;
    int mLatency = 0;
    int mDetectorOffset = 0;
    std::uint16_t mPreviousState = 3;
    double mTick = 1.0;
    double mCorrection = 0.0;
};

struct ChainCase
{
    double rate;
    double toneHz;
    std::int16_t key;
    std::int16_t scale;
    double expectedHz;
};

// A voice-like tone off the note grid comes out on the nearest note of the key, at every supported rate.
TEST(SignalChain, OffPitchToneIsCorrectedToTheNearestNote)
{
    const ChainCase cases[] = {
        {44100.0, 226.0, 0, NoteSelection::kChromatic, 220.0},  {44100.0, 226.0, 0, NoteSelection::kMajor, 220.0},
        {48000.0, 239.0, 0, NoteSelection::kMajor, 246.94},     // B3
        {44100.0, 239.0, 2, NoteSelection::kMinor, 233.08},     // A#3, the seventh of D minor with its raised seventh
        {96000.0, 160.0, 0, NoteSelection::kChromatic, 155.56}, // D#3, 49 cents away; E3 is 51
        {88200.0, 300.0, 0, NoteSelection::kMajor, 293.66},     // D4
    };
    for (const ChainCase& c : cases) {
        MiniCorrector corrector(c.rate);
        corrector.selection().setKey(c.key);
        corrector.selection().setScale(c.scale);
        corrector.target().updateNoteSet(corrector.selection());
        // Runs 1.5 s of input, and the period is measured only on the second half, after start-up.
        const int count = static_cast<int>(c.rate * 1.5);
        const auto input = chaintest::harmonics(c.toneHz, 0.4, c.rate, count);
        std::vector<double> out(count);
        for (int t = 0; t < count; ++t)
            out[t] = corrector.process(static_cast<float>(input[t]));
        const double period = chaintest::measurePeriod(out, count / 2, count, c.rate / c.expectedHz);
        // Allows 3 cents, against a 49-cent distance to the expected note in the D#3 case.
        EXPECT_NEAR(chaintest::centsBetween(c.rate / c.expectedHz, period), 0.0, 3.0)
            << c.rate << " Hz, tone " << c.toneHz << ": came out at " << c.rate / period << " Hz";
    }
}

} // namespace
