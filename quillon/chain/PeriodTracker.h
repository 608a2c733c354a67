#pragma once

#include <cstdint>

// The decision stage of the pitch detector. Per sample it takes the crossing gate's results (the rise and fall
// lengths reported at each positive trigger, the mark, the running zero-crossing count and the silent flag), forms
// candidate periods in two alignments, single and double, accepts one only when it agrees with its predecessor or
// with the last accepted period within 1/8, and reports the mean of the latest accepted periods and its pitch.
// All lengths and periods are in samples; pitches in cents of the MIDI scale (6900 = A4).
class PeriodTracker
{
public:
    // "No period". Larger than any period at any accepted rate, so it never passes a range check.
    static constexpr int kInvalidPeriod = 65535;

    // The zero-crossing counts of the last samples; get() answers the value pushed `delay` pushes earlier.
    class CountDelay
    {
    public:
        static constexpr int kSize = 4096;
        void clear();
        void push(int value);
        int get() const;
        void setDelay(int delay) { mDelay = delay; }
        int getDelay() const { return mDelay; }

    private:
        int mIndex = 0;
        int mValues[kSize] = {};
        int mDelay = 0;
    };

    PeriodTracker();

    void reset();
    // Integer rate in Hz, clamped to the chain's accepted range. Not on the audio thread concurrently with process.
    void setSampleRate(int rate);
    // The gate's outputs for one sample.
    void setInputs(int riseLength, int fallLength, std::uint16_t mark, int crossingCount, std::uint16_t silent);
    // Audio thread, once per sample after setInputs; allocates nothing.
    void process();
    // q = trunc(period x 16), -16 when there is no period; pitch in cents or -1; noisy 0 or 1.
    void getResults(int& q, double& pitch, std::uint16_t& noisy) const;

    // The newest entry of the accepted-period history (kInvalidPeriod when none); for diagnostics and tests.
    int getNewestPeriod() const { return mHistory[mHistoryIndex]; }
    double getPeriod() const { return mPeriod; }
    int getMinimumPeriod() const { return mMinimumPeriod; }
    int getMaximumPeriod() const { return mMaximumPeriod; }
    // Rise and fall lengths enter the candidate rings reduced modulo this width (1024 up to about 51 kHz).
    int getLengthModulus() const { return mLengthModulus; }

private:
    void resetHistory();
    void resetIntervals();
    void evaluate();
    bool takeInterval();
    int matchAlignments();
    int followPeriod(int last);
    int choosePeriod(int last);
    int confirmPeriod(int last);
    double averagePeriod(int p0) const;
    bool inRange(int p) const { return p >= mMinimumPeriod && p <= mMaximumPeriod; }

    static constexpr int kQueueSize = 512;
    static constexpr int kHistorySize = 32;

    int mRiseLength = 0;
    int mFallLength = 0;
    std::uint16_t mMark = 0;
    int mCrossingCount = 0;
    std::uint16_t mSilent = 1;
    double mPeriod = -1.0;
    double mPitch = -1.0;
    std::uint16_t mNoisy = 0;
    int mSampleRate = 44100;
    std::uint32_t mSampleCounter = 0; // wraps; nothing depends on its size
    int mSamplesSinceEvaluation = 0;
    std::uint16_t mPreviousMark = 0;
    CountDelay mCountDelay;
    int mMinimumGap = 30;
    int mMinimumPeriod = 44;
    int mMaximumPeriod = 882;
    int mSixMs = 264;
    int mLengthModulus = 1024;
    bool mFollowMode = false;
    double mLastAverage = 0.0;
    double mLastCents = 0.0;
    double mCentsPerLogUnit = 0.0;
    double mLogBase = 0.0;
    bool mNewInterval = false;
    std::uint32_t mIntervalQueue[kQueueSize] = {};
    int mQueueRead = 0;
    int mQueueWrite = 0;
    int mRise[4] = {};
    int mFall[4] = {};
    int mP1[4] = {};
    int mP2[4] = {};
    int mQ1[4] = {};
    int mQ2[4] = {};
    int mRingIndex = 0;
    int mPreviousRingIndex = 0;
    int mHistory[kHistorySize] = {};
    int mHistoryIndex = kHistorySize - 1;
    bool mAlignment = true;
    bool mStable = false;
    int mSwitchCount = 0;
    int mMissCount = 0;
    int mAccumulatedSamples = 0;
    int mValidCount = 0;
    bool mLastValid = false;
};
