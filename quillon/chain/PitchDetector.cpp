/*
 * Estimates pitch one input sample at a time. analyse filters the input into a band signal e
 * (three low-pass sections, a high-pass and a smoother) and a separately high-passed copy g; two
 * peak pickers follow the positive and negative peaks of e, a PeakHold follows the level of g, and
 * the CrossingGate turns these into rise and fall lengths, a mark, a crossing count and a silent
 * flag. PeriodTracker decides the period, which is fed back into the pickers as their hold time
 * for the next sample. The algorithm table sets corners and picker factors, and setSampleRate
 * re-applies it to every stage.
 */
#include "PitchDetector.h"

#include "ChainLimits.h"

#include <cmath>

namespace {

// Filter corners in Hz and the pickers' threshold factors without and with a known period.
struct AlgorithmSettings
{
    double lowPassHz;
    double highPassHz;
    double smootherHz;
    double factorWithoutPeriod;
    double factorWithPeriod;
};

// Indexed by algorithm: Normal, Male, Female.
const AlgorithmSettings kAlgorithmSettings[PitchDetector::kNumAlgorithms] = {
    {793.7, 53.5, 100.0, 0.8, 1.0},
    {264.56666666666666, 53.5, 100.0, 0.6, 0.7},
    {793.7, 160.5, 100.0, 0.9, 0.9},
};

// Below this level of the high-passed input (about -70 dB of full scale, the input being scaled by 32768) the gate
// calls the signal silent.
constexpr double kSilenceLevel = 10.0;

} // namespace

// ---------------------------------------------------------------------------------------------------------------

PeakHold::PeakHold()
{
    updateDecay();
}

void PeakHold::setSampleRate(double rate)
{
    mSampleRate = clampChainSampleRate(rate);
    updateDecay();
}

void PeakHold::setDecayBase(double base)
{
    mDecayBase = base;
    updateDecay();
}

void PeakHold::updateDecay()
{
    // Keeps the decay per second equal to that at 44.1 kHz: at 88.2 kHz the per-sample factor is
    // the square root of the base.
    mDecay = std::pow(mDecayBase, 44100.0 / mSampleRate);
}

double PeakHold::process(double x)
{
    mInput = x;
    const double v = x > 0.0 ? x : 0.0;
    // A peak falls off geometrically until a larger rectified input replaces it.
    mOutput = mDecay * mPreviousOutput;
    if (v > mOutput)
        mOutput = v;
    mPreviousOutput = mOutput;
    return mOutput;
}

double PeakHold::processAbs(double x)
{
    return process(std::fabs(x));
}

// ---------------------------------------------------------------------------------------------------------------

PeakPicker::PeakPicker()
{
    setSampleRate(44100.0);
    reset();
}

void PeakPicker::setSampleRate(double rate)
{
    rate = clampChainSampleRate(rate);
    mHold.setSampleRate(rate);
    // 10 ms, 441 samples at 44.1 kHz, the hold used while no period is known.
    mDefaultHoldLength = static_cast<int>(0.01 * rate);
}

void PeakPicker::reset()
{
    mHold.setDecayBase(PeakHold::kDefaultDecayBase);
    mPreviousInput = 0.0;
    mPhase = 0.0;
    mThreshold = 0.0;
    mLobeMaximum = 0.0;
    mLobeCounter = 0;
    mHoldCounter = 0;
    mEnvelope = 0.0;
    // reset leaves the factors at 0.9; PitchDetector applies the algorithm's factors after
    // building a picker.
    mCurrentFactor = 0.9;
    mFactorWithoutPeriod = 0.9;
    mFactorWithPeriod = 0.9;
    mHoldLength = mDefaultHoldLength;
}

void PeakPicker::setFactors(double withoutPeriod, double withPeriod)
{
    mFactorWithoutPeriod = withoutPeriod;
    mFactorWithPeriod = withPeriod;
}

void PeakPicker::setPeriod(double period)
{
    // The negated test also sends NaN to the default hold.
    if (!(period > 0.0)) {
        mHoldLength = mDefaultHoldLength;
        mCurrentFactor = mFactorWithoutPeriod;
    } else {
        // A period long enough to overflow the counter is no period the tracker reports; hold for the longest.
        const double hold = 0.85 * period;
        mHoldLength = hold < 1e9 ? static_cast<int>(hold) : 1000000000;
        mCurrentFactor = mFactorWithPeriod;
    }
}

double PeakPicker::process(double x)
{
    // mPhase 0 follows the input, 1 holds the threshold after a lobe, 2 means the hold ran out and
    // waits for a rising input; only phase 0 lets a higher input lift the decaying envelope.
    mEnvelope = mHold.getDecay() * mEnvelope;
    const double d = mEnvelope;
    if (x > 0.0) {
        if (mHoldCounter > mHoldLength) {
            if (mPhase == 1.0)
                mPhase = 2.0;
        } else {
            mHoldCounter += 1;
        }
        if (mPhase == 2.0 && mPreviousInput < x) {
            mThreshold = d;
            mPhase = 0.0;
        }
        if (x > mThreshold)
            mPhase = 0.0;
        if (mPhase == 0.0) {
            if (x > mLobeMaximum)
                mLobeMaximum = x;
            if (x > d)
                mEnvelope = x;
        }
        mLobeCounter += 1;
    } else {
        if (mPreviousInput > 0.0) {
            // The positive lobe just ended.
            if (mLobeMaximum > mThreshold) {
                // A lobe peak of 1.0 with factor 0.9 sets the threshold to 0.9; the counter starts
                // at the lobe's length, so the hold is measured from the lobe's start.
                mThreshold = mCurrentFactor * mLobeMaximum;
                mPhase = 1.0;
                mHoldCounter = mLobeCounter;
            }
            mLobeMaximum = 0.0;
            mLobeCounter = 0;
        }
        // On non-positive input the threshold falls back to the envelope as soon as the hold runs
        // out, without phase 2's wait for a rising input.
        if (mHoldCounter > mHoldLength) {
            mThreshold = d;
            mPhase = 0.0;
        } else {
            mHoldCounter += 1;
        }
    }
    mOutput = mEnvelope > mThreshold ? mEnvelope : mThreshold;
    mPreviousInput = x;
    return mOutput;
}

// ---------------------------------------------------------------------------------------------------------------

void CrossingGate::setInputs(double band, double highPassed, double positivePeak, double negativePeak, double level)
{
    mBand = band;
    mHighPassed = highPassed;
    mPositivePeak = positivePeak;
    mNegativePeak = negativePeak;
    mLevel = level;
}

void CrossingGate::process()
{
    if (mLevel > kSilenceLevel) {
        mSilent = 0;
        // One phase per sample: the trigger that ends a phase does not also count towards the next one.
        if (mPhase == 0) {
            mRiseCounter += 1;
            // A rise ends when the band reaches mTriggerRatio of the positive peak; the reported
            // fall is the phase 1 that came before, and the mark drops to 0 so the tracker sees a
            // new interval.
            if (mBand >= mTriggerRatio * mPositivePeak) {
                mPhase = 1;
                mMark = 0;
                mRiseLength = mRiseCounter;
                mFallLength = mFallCounter;
                mRiseCounter = 0;
                mFallCounter = 0;
            }
        } else {
            mFallCounter += 1;
            if (-mBand >= mTriggerRatio * mNegativePeak) {
                mPhase = 0;
                // Raising the mark again lets the next positive trigger make another falling edge.
                mMark = 1;
            }
        }
    } else {
        // After silence the first trigger reports the rise counted since the level came back and a
        // fall of 0.
        mPhase = 0;
        mRiseLength = 0;
        mFallLength = 0;
        mMark = 1;
        mSilent = 1;
        mRiseCounter = 0;
        mFallCounter = 0;
    }
    // Counts each sign change of g, a step to or from zero included but not a run of zeros; modulo
    // 4096 matches the tracker's arithmetic.
    if (mHighPassed * mPreviousHighPassed <= 0.0 && !(mHighPassed == 0.0 && mPreviousHighPassed == 0.0))
        mCrossingCount = (mCrossingCount + 1) % 4096;
    mPreviousHighPassed = mHighPassed;
}

void CrossingGate::getResults(int& riseLength, int& fallLength, std::uint16_t& mark, int& crossingCount,
                              std::uint16_t& silent) const
{
    riseLength = mRiseLength;
    fallLength = mFallLength;
    mark = mMark;
    crossingCount = mCrossingCount;
    silent = mSilent;
}

// ---------------------------------------------------------------------------------------------------------------

PitchDetector::PitchDetector()
{
    setSampleRate(44100.0);
}

void PitchDetector::setSampleRate(double rate)
{
    rate = clampChainSampleRate(rate);
    mRate = rate;
    // Re-applying the current algorithm redesigns the filters for the new rate; the tracker gets
    // the rate truncated to whole hertz.
    setAlgorithm(mAlgorithm, rate);
    mTracker.setSampleRate(static_cast<int>(rate));
}

void PitchDetector::restart()
{
    for (CButterworthFilter* f : {&mLowPass1, &mLowPass2, &mLowPass3, &mHighPassA, &mSmoother, &mHighPassB})
        f->clearState();
    // Fresh objects clear thresholds, envelopes, counters and history; the algorithm is kept, and
    // setSampleRate restores the rate-dependent settings and factors the defaults lack.
    mPositivePicker = PeakPicker();
    mNegativePicker = PeakPicker();
    mLevelHold = PeakHold();
    mGate = CrossingGate();
    mTracker = PeriodTracker();
    // What a new detector is given: the rate, which sets the algorithm's corners and factors again.
    setSampleRate(mRate);
}

void PitchDetector::setAlgorithm(std::int16_t algorithm, double rate)
{
    // An unknown algorithm falls back to row 0 of the table.
    if (algorithm < 0 || algorithm >= kNumAlgorithms)
        algorithm = kNormal;
    rate = clampChainSampleRate(rate);
    mAlgorithm = algorithm;
    const AlgorithmSettings& s = kAlgorithmSettings[algorithm];
    mLowPass1.setLowPass2(s.lowPassHz, rate);
    mLowPass2.setLowPass2(s.lowPassHz, rate);
    mLowPass3.setLowPass2(s.lowPassHz, rate);
    mHighPassA.setHighPass2(s.highPassHz, rate);
    mSmoother.designLowPass(1, s.smootherHz, rate);
    mHighPassB.setHighPass2(s.highPassHz, rate);
    mPositivePicker.setSampleRate(rate);
    mNegativePicker.setSampleRate(rate);
    mLevelHold.setSampleRate(rate);
    mPositivePicker.setFactors(s.factorWithoutPeriod, s.factorWithPeriod);
    mNegativePicker.setFactors(s.factorWithoutPeriod, s.factorWithPeriod);
}

double PitchDetector::analyse(double x, std::uint16_t& state, double& period)
{
    const double e = mSmoother.process(mHighPassA.process(mLowPass3.process(mLowPass2.process(mLowPass1.process(x)))));
    const double g = mHighPassB.process(x);
    const double p = mPositivePicker.process(e);
    const double n = mNegativePicker.process(-e);
    const double l = mLevelHold.processAbs(g);

    mGate.setInputs(e, g, p, n, l);
    mGate.process();
    int riseLength = 0;
    int fallLength = 0;
    std::uint16_t mark = 0;
    int crossingCount = 0;
    std::uint16_t silent = 0;
    mGate.getResults(riseLength, fallLength, mark, crossingCount, silent);
    mTracker.setInputs(riseLength, fallLength, mark, crossingCount, silent);
    mTracker.process();
    int q = 0;
    double pitch = -1.0;
    std::uint16_t noisy = 0;
    mTracker.getResults(q, pitch, noisy);

    // q counts sixteenths of a sample, so 1615 gives 100.9375.
    period = q * 0.0625;
    state = kVoiced;
    // q of -16 means no period; the tracker's noisy flag chooses between noisy and silent.
    if (q <= 0) {
        state = noisy ? kNoisy : kSilent;
        mPositivePicker.setPeriod(-1.0);
        mNegativePicker.setPeriod(-1.0);
    } else {
        // The new hold takes effect on the next sample's peak picking.
        mPositivePicker.setPeriod(q * 0.0625);
        mNegativePicker.setPeriod(q * 0.0625);
    }
    return pitch;
}
