#pragma once

#include "CButterworthFilter.h"
#include "PeriodTracker.h"

#include <cstdint>

// A peak follower of the positive half-waves whose decay time is the same at every sample rate.
class PeakHold
{
public:
    static constexpr double kDefaultDecayBase = 0.9921875; // per sample at 44100 Hz

    PeakHold();
    void setSampleRate(double rate);
    void setDecayBase(double base);
    double process(double x);
    double processAbs(double x);
    double getDecay() const { return mDecay; }
    double getOutput() const { return mOutput; }

private:
    void updateDecay();

    double mInput = 0.0;
    double mOutput = 0.0;
    double mPreviousOutput = 0.0;
    double mDecay = kDefaultDecayBase;
    double mDecayBase = kDefaultDecayBase;
    double mSampleRate = 44100.0;
};

// Follows the positive peaks of its input with a decaying envelope and, after a strong lobe, holds a threshold of
// factor x the lobe's peak for most of the current period, so that weaker peaks within one period do not count.
class PeakPicker
{
public:
    PeakPicker();
    // Also sets the default hold length, 10 ms.
    void setSampleRate(double rate);
    void reset();
    void setFactors(double withoutPeriod, double withPeriod);
    // period <= 0 or NaN: no period known.
    void setPeriod(double period);
    double process(double x);

    int getHoldLength() const { return mHoldLength; }
    double getCurrentFactor() const { return mCurrentFactor; }

private:
    PeakHold mHold; // its decay drives the envelope
    double mOutput = 0.0;
    double mPhase = 0.0; // 0 free, 1 holding, 2 hold over and waiting for a rise
    double mPreviousInput = 0.0;
    int mLobeCounter = 0;
    double mLobeMaximum = 0.0;
    double mThreshold = 0.0;
    int mHoldCounter = 0;
    int mHoldLength = 0;
    int mDefaultHoldLength = 0;
    double mCurrentFactor = 0.9;
    double mFactorWithoutPeriod = 0.9;
    double mFactorWithPeriod = 0.9;
    double mEnvelope = 0.0;
};

// Alternates between a rising phase (waiting for the positive peak) and a falling phase (waiting for the negative
// peak), measures how long each lasts, gates on level and counts zero crossings of the high-passed input.
class CrossingGate
{
public:
    void setInputs(double band, double highPassed, double positivePeak, double negativePeak, double level);
    void process();
    void getResults(int& riseLength, int& fallLength, std::uint16_t& mark, int& crossingCount,
                    std::uint16_t& silent) const;

private:
    double mBand = 0.0;
    double mHighPassed = 0.0;
    double mPositivePeak = 0.0;
    double mNegativePeak = 0.0;
    double mLevel = 0.0;
    int mRiseLength = 0;
    int mFallLength = 0;
    std::uint16_t mMark = 0;
    int mCrossingCount = 0;
    std::uint16_t mSilent = 1;
    std::uint16_t mPhase = 0; // 0 waiting for the positive peak, 1 waiting for the negative peak
    int mRiseCounter = 0;
    int mFallCounter = 0;
    double mPreviousHighPassed = 0.0;
    double mTriggerRatio = 0.375 * 2.0;
};

// Turns the mono input, one sample at a time, into a pitch in cents, a period in samples and a voicing state,
// in the time domain: band-limiting filters, two peak pickers, the crossing gate and the period tracker.
class PitchDetector
{
public:
    enum Algorithm : std::int16_t { kNormal = 0, kMale = 1, kFemale = 2, kNumAlgorithms = 3 };
    enum State : std::uint16_t { kVoiced = 0, kNoisy = 1, kSilent = 2 };

    PitchDetector();

    // Not concurrently with analyse.
    void setSampleRate(double rate);
    // Changes corners and factors without clearing the filters. An algorithm outside 0..2 is taken as Normal.
    void setAlgorithm(std::int16_t algorithm, double rate);
    // Audio thread, once per sample; x is the input scaled by 32768. Returns the pitch in cents or -1; state is
    // kVoiced, kNoisy or kSilent; period is in samples, a multiple of 1/16, or -1.
    double analyse(double x, std::uint16_t& state, double& period);
    // Everything the signal built up goes: filters, pickers, level, gate and period tracker start as a new
    // detector's at this rate and algorithm. Not concurrently with analyse; allocates nothing.
    void restart();

    std::int16_t getAlgorithm() const { return mAlgorithm; }

private:
    std::int16_t mAlgorithm = kNormal;
    double mRate = 44100.0; // the rate last given to setSampleRate
    CButterworthFilter mLowPass1;
    CButterworthFilter mLowPass2;
    CButterworthFilter mLowPass3;
    CButterworthFilter mHighPassA;
    CButterworthFilter mSmoother;
    CButterworthFilter mHighPassB;
    PeakPicker mPositivePicker;
    PeakPicker mNegativePicker;
    PeakHold mLevelHold;
    CrossingGate mGate;
    PeriodTracker mTracker;
};
