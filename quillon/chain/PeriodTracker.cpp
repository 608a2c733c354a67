/*
 * Turns the crossing gate's per-sample outputs into an accepted period and its pitch. process runs
 * every sample: it pushes the crossing count into a 6 ms delay line, and on each falling mark, or
 * after 6 ms without one, calls evaluate. evaluate judges from the crossings of the last 6 ms
 * whether the signal is clean, pops a queued rise/fall pair through takeInterval into four-slot
 * candidate rings, and lets choosePeriod or confirmPeriod pick a candidate for the 32-entry
 * history. process then reports the mean of the newest run of valid entries once enough valid
 * evaluations have built up; setSampleRate derives every sample-count threshold.
 */
#include "PeriodTracker.h"

#include "ChainLimits.h"

#include <cmath>
#include <cstdlib>

namespace {

// Index arithmetic that stays in 0..size-1 for negative operands as well.
inline int wrap(int value, int size)
{
    // C++ % keeps the dividend's sign, so wrap(-1, 4) first gets r = -1 and returns 3.
    const int r = value % size;
    return r < 0 ? r + size : r;
}

inline int saturatingAdd(int a, int b)
{
    // Stops at 2^30 instead of wrapping, e.g. saturatingAdd(2^30 - 1, 5) returns 2^30.
    constexpr int kCeiling = 1 << 30;
    return a >= kCeiling - b ? kCeiling : a + b;
}

// "a is near b": within an eighth of b.
inline bool isNear(int a, int b)
{
    // Integer division makes the tolerance coarse: for b = 100 it is 12, so 89..111 are near; for
    // b below 8 nothing is.
    return std::abs(a - b) < b / 8;
}

} // namespace

void PeriodTracker::CountDelay::clear()
{
    mIndex = 0;
    for (int& v : mValues)
        v = 0;
}

void PeriodTracker::CountDelay::push(int value)
{
    // The index moves backwards, so the newest value sits at mIndex and older ones at growing
    // offsets from it.
    mIndex = wrap(mIndex + kSize - 1, kSize);
    mValues[mIndex] = value;
}

int PeriodTracker::CountDelay::get() const
{
    return mValues[wrap(mIndex + mDelay, kSize)];
}

PeriodTracker::PeriodTracker()
{
    // reset leaves the delay line alone, so the constructor clears it itself.
    mCountDelay.clear();
    reset();
    setSampleRate(44100);
}

void PeriodTracker::reset()
{
    mRiseLength = 0;
    mFallLength = 0;
    mMark = 0;
    mCrossingCount = 0;
    mSilent = 1;
    mPeriod = -1.0;
    mPitch = -1.0;
    mNoisy = 0;
    mSampleCounter = 0;
    mSamplesSinceEvaluation = 0;
    mPreviousMark = 0;
    mFollowMode = false;
    // 1200 / ln 2 turns a natural-log ratio into cents, 1200 per octave.
    mCentsPerLogUnit = 1200.0 / std::log(2.0);
    mNewInterval = false;
    mQueueRead = 0;
    mQueueWrite = 0;
    mRingIndex = 0;
    mAlignment = true;
    mStable = false;
    mSwitchCount = 0;
    mMissCount = 0;
    mAccumulatedSamples = 0;
    mValidCount = 0;
    mLastValid = false;
    resetHistory();
    resetIntervals();
}

void PeriodTracker::setSampleRate(int rate)
{
    rate = static_cast<int>(clampChainSampleRate(rate));
    mSampleRate = rate;
    mCountDelay.setDelay(rate * 6 / 1000);
    // At 44.1 kHz: delay and six-ms count 264, gap 30 crossings, periods 44..882 samples.
    mMinimumGap = rate * 30 / 44100;
    mMinimumPeriod = rate / 1000;
    mMaximumPeriod = rate * 20 / 1000;
    mSixMs = rate * 6 / 1000;
    mLogBase = std::log(rate / 27.5);
    // The lengths were packed into 10 bits, which holds every period up to about 51 kHz. Above that the field
    // doubles as often as needed, so 88.2 and 96 kHz reduce their lengths exactly as 44.1 and 48 kHz do.
    mLengthModulus = 1024;
    // At 96 kHz the maximum period is 1920, so the width doubles once to 2048; at 48 kHz (960) it
    // stays 1024.
    while (mMaximumPeriod >= mLengthModulus - 1)
        mLengthModulus *= 2;
}

void PeriodTracker::setInputs(int riseLength, int fallLength, std::uint16_t mark, int crossingCount,
                              std::uint16_t silent)
{
    mRiseLength = riseLength;
    mFallLength = fallLength;
    mMark = mark;
    mCrossingCount = crossingCount;
    mSilent = silent;
}

void PeriodTracker::getResults(int& q, double& pitch, std::uint16_t& noisy) const
{
    // A missing period of -1 gives -16; the cast truncates, so 100.99 becomes 1615.
    q = static_cast<int>(mPeriod * 16.0);
    pitch = mPitch;
    noisy = mNoisy;
}

void PeriodTracker::resetHistory()
{
    mAlignment = true;
    mStable = false;
    mSwitchCount = 0;
    mMissCount = 0;
    mAccumulatedSamples = 0;
    mValidCount = 0;
    // The index names the newest entry; starting at the last slot makes the first push land in
    // slot 0.
    mHistoryIndex = kHistorySize - 1;
    for (int& h : mHistory)
        h = kInvalidPeriod;
    mLastAverage = 0.0;
    mLastCents = 0.0;
}

void PeriodTracker::resetIntervals()
{
    mNewInterval = false;
    mQueueRead = 0;
    mQueueWrite = 0;
    mRingIndex = 0;
}

void PeriodTracker::process()
{
    mNewInterval = false;
    mCountDelay.push(mCrossingCount);
    // The gate drops the mark to 0 at its positive trigger, when it reports a finished rise/fall
    // pair; only that edge flags a new interval.
    if (mPreviousMark != 0 && mMark == 0)
        mNewInterval = true;

    // Without triggers an evaluation still comes every 265 samples at 44.1 kHz (the test is
    // strict), so silence and noise can invalidate the history.
    if (mSamplesSinceEvaluation > mSixMs || mNewInterval) {
        evaluate();
        const int last = mHistory[mHistoryIndex];
        if (last == kInvalidPeriod) {
            mAccumulatedSamples = 0;
            mValidCount = 0;
            mPeriod = -1.0;
            mPitch = -1.0;
        } else {
            // Both only ever meet small thresholds; saturating keeps hours of one steady tone from overflowing.
            mAccumulatedSamples = saturatingAdd(mAccumulatedSamples, mSamplesSinceEvaluation);
            mValidCount = saturatingAdd(mValidCount, 1);
            // With intervals every 100 samples the fifth valid evaluation releases output,
            // although only 500 of 882 samples have accumulated.
            if (mAccumulatedSamples < mMaximumPeriod && mValidCount < 5) {
                mPeriod = -1.0;
                mPitch = -1.0;
            } else {
                const double a = averagePeriod(last);
                mLastAverage = a;
                // Cents above 27.5 Hz (MIDI 21) plus 2100 give MIDI cents: a period of 100 at 44.1
                // kHz is 441 Hz, about 6903.9.
                double c = (mLogBase - std::log(a)) * mCentsPerLogUnit + 2100.0;
                if (c < 0.0)
                    c = 0.0;
                mLastCents = c;
                mPeriod = a;
                mPitch = c;
            }
        }
        mSamplesSinceEvaluation = 0;
    }
    mSamplesSinceEvaluation += 1;
    mSampleCounter += 1;
    mPreviousMark = mMark;
}

void PeriodTracker::evaluate()
{
    mNoisy = 0;
    if (mSilent != 1) {
        // Adding 4096 undoes the gate's modulo-4096 wrap: 10 now and 4090 then give 16 crossings.
        const int crossings = wrap(mCrossingCount - mCountDelay.get() + 4096, 4096);
        if (crossings <= mMinimumGap) {
            // Clean signal.
            if (!takeInterval())
                return;
            const int last = mHistory[mHistoryIndex];
            const int p = choosePeriod(last);
            // choosePeriod answers 0 to keep the history without a new entry; a second invalid
            // period in a row adds nothing either.
            if (p == 0 || (p == kInvalidPeriod && last == kInvalidPeriod)) {
                mLastValid = false;
                return;
            }
            // A jump of 1/8 or more outside follow mode starts a new history, so averagePeriod
            // never mixes two pitches; this covers the first valid period after an invalid one and
            // an invalid one after a valid one.
            if (p != last && std::abs(p - last) >= last / 8 && !mFollowMode)
                resetHistory();
            mHistoryIndex = wrap(mHistoryIndex + 1, kHistorySize);
            mHistory[mHistoryIndex] = p;
            mLastValid = (p != kInvalidPeriod);
            return;
        }
        mNoisy = 1;
    }

    // Noisy or silent.
    const int last = mHistory[mHistoryIndex];
    if (last != kInvalidPeriod) {
        // Only a noisy evaluation right after a valid one may keep following; silence always
        // invalidates.
        if (mNoisy == 1 && mLastValid) {
            const bool fetched = takeInterval();
            // Runs even when nothing was fetched, testing the candidates already in the rings.
            const int p = confirmPeriod(last);
            if (p != 0 && p != kInvalidPeriod) {
                // A period that still follows the last one outweighs the crossings.
                mNoisy = 0;
                mHistoryIndex = wrap(mHistoryIndex + 1, kHistorySize);
                mHistory[mHistoryIndex] = p;
                mLastValid = true;
                return;
            }
            if (fetched) {
                // Steps the ring back so the next interval overwrites the rejected one's slot and
                // pairs with the interval before it.
                mRingIndex = wrap(mRingIndex - 1, 4);
                mPreviousRingIndex = wrap(mRingIndex - 1, 4);
            }
        }
        mHistoryIndex = wrap(mHistoryIndex + 1, kHistorySize);
        mHistory[mHistoryIndex] = kInvalidPeriod;
    }
    // Pending intervals are dropped, so evaluation after noise or silence starts from fresh
    // triggers.
    mQueueRead = mQueueWrite;
    mLastValid = false;
}

bool PeriodTracker::takeInterval()
{
    if (mNewInterval) {
        // Each length is reduced to the field width on its own, so a long rise cannot spill into the fall.
        const auto modulus = static_cast<std::uint32_t>(mLengthModulus);
        const std::uint32_t rise = static_cast<std::uint32_t>(wrap(mRiseLength, mLengthModulus));
        const std::uint32_t fall = static_cast<std::uint32_t>(wrap(mFallLength, mLengthModulus));
        const std::uint32_t entry = fall * modulus + rise;
        // A zero entry (both lengths multiples of the width, such as 0 and 0) is not queued.
        if (entry != 0) {
            mIntervalQueue[mQueueWrite] = entry;
            mQueueWrite = wrap(mQueueWrite + 1, kQueueSize);
            mNewInterval = false;
        }
    }
    if (mQueueRead == mQueueWrite)
        return false;
    const std::uint32_t entry = mIntervalQueue[mQueueRead];
    mQueueRead = wrap(mQueueRead + 1, kQueueSize);
    mPreviousRingIndex = mRingIndex;
    mRingIndex = wrap(mRingIndex + 1, 4);
    const int i = mRingIndex;
    const int j = mPreviousRingIndex;
    const auto modulus = static_cast<std::uint32_t>(mLengthModulus);
    // P1 joins this entry's rise and fall, P2 this fall with the previous entry's rise, so they
    // differ in where a cycle is cut; Q1 and Q2 add two consecutive candidates of one kind, giving
    // double periods.
    mRise[i] = static_cast<int>(entry % modulus);
    mFall[i] = static_cast<int>((entry / modulus) % modulus);
    mP1[i] = mRise[i] + mFall[i];
    mP2[i] = mFall[i] + mRise[j];
    mQ1[i] = mP1[i] + mP1[j];
    mQ2[i] = mP2[i] + mP2[j];
    return true;
}

int PeriodTracker::matchAlignments()
{
    const int i = mRingIndex;
    const int j = mPreviousRingIndex;
    mStable = false;
    // P1 is tried before P2; only a P1 match whose P2 also agrees sets mStable, which lets
    // choosePeriod follow the last period next time.
    if (isNear(mP1[i], mP1[j])) {
        mAlignment = true;
        mSwitchCount = 0;
        mStable = isNear(mP2[i], mP2[j]);
        return mP1[i];
    }
    if (isNear(mP2[i], mP2[j])) {
        mAlignment = false;
        mSwitchCount = 0;
        return mP2[i];
    }
    return kInvalidPeriod;
}

int PeriodTracker::followPeriod(int last)
{
    const int i = mRingIndex;
    const int j = mPreviousRingIndex;
    const int t = last / 8;
    const int* px = mAlignment ? mP1 : mP2;
    const int* py = mAlignment ? mP2 : mP1;
    const int* qx = mAlignment ? mQ1 : mQ2;
    const int* qy = mAlignment ? mQ2 : mQ1;
    // Preference: single of the current alignment, single of the other, double of the current,
    // double of the other.
    if (std::abs(px[i] - last) < t) {
        mValidCount = saturatingAdd(mValidCount, 1);
        mSwitchCount = 0;
        return px[i];
    }
    if (std::abs(py[i] - last) < t) {
        mAlignment = !mAlignment;
        mSwitchCount = 0;
        return py[i];
    }
    if (std::abs(qx[i] - last) < t) {
        // Successive octave-low answers raise mSwitchCount 0, 1, 2 returning the double; the
        // fourth in a row returns px[i] although it failed the tolerance.
        if (isNear(qx[i], qx[j])) {
            // An octave-low reading is believed only a few times in a row before the single period wins again.
            if (mSwitchCount > 2)
                return px[i];
            mSwitchCount += 1;
            return qx[i];
        }
        mSwitchCount = 0;
        return qx[i];
    }
    if (std::abs(qy[i] - last) < t) {
        mAlignment = !mAlignment;
        mSwitchCount += 1;
        return qy[i];
    }
    return kInvalidPeriod;
}

int PeriodTracker::choosePeriod(int last)
{
    if (last == kInvalidPeriod) {
        // Without a reference only two agreeing consecutive candidates can start a period.
        mFollowMode = false;
        int p = matchAlignments();
        if (!inRange(p))
            p = kInvalidPeriod;
        mMissCount = 0;
        return p;
    }
    mFollowMode = true;
    int p = mStable ? followPeriod(last) : matchAlignments();
    if (inRange(p) && p != kInvalidPeriod) {
        if (p == 0) {
            mMissCount += 1;
            return 0;
        }
        mMissCount = 0;
        return p;
    }

    // Retry without following: a young period is dropped at once, an established one survives a few misses.
    mFollowMode = false;
    if (mAccumulatedSamples < mMaximumPeriod) {
        p = matchAlignments();
        if (!inRange(p)) {
            mMissCount += 1;
            return kInvalidPeriod;
        }
    } else if (mMissCount >= 6) {
        mMissCount += 1;
        return kInvalidPeriod;
    } else {
        p = matchAlignments();
        if (!inRange(p)) {
            mMissCount += 1;
            return 0;
        }
    }
    if (p == kInvalidPeriod || p == 0) {
        mMissCount += 1;
        return p;
    }
    mMissCount = 0;
    return p;
}

int PeriodTracker::confirmPeriod(int last)
{
    const int p = followPeriod(last);
    if (!inRange(p) || p == kInvalidPeriod || p == 0) {
        mFollowMode = false;
        mMissCount += 1;
        return kInvalidPeriod;
    }
    mFollowMode = true;
    mMissCount = 0;
    return p;
}

double PeriodTracker::averagePeriod(int p0) const
{
    int sum = p0;
    int n = 1;
    int k = mHistoryIndex;
    // Walks back until the sum passes the maximum period, 16 entries are used or an invalid entry
    // ends the run; steady periods of 100 with maximum 882 stop at a sum of 900, averaging nine.
    while (sum <= mMaximumPeriod && n < 16) {
        k = wrap(k - 1, kHistorySize);
        if (mHistory[k] == kInvalidPeriod)
            break;
        sum += mHistory[k];
        n += 1;
    }
    return static_cast<double>(sum) / n;
}
