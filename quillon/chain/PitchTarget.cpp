/*
 * Computes the per-tick pitch correction. step smooths the detected pitch through trackPitch, then
 * takes its target either from the MIDI note (mode 2) or from the current note set's nearest-note
 * table, clamps it to the set's snapped range, and passes the difference from the raw pitch to
 * holdAndGlide. There are two note sets, key and held, and the MIDI mode chooses which one step
 * reads. Tables change only in buildNoteTable, so after clearHeldNotes and addHeldNote calls
 * finishHeldNotes must run, or step keeps reading the old held table.
 */
#include "PitchTarget.h"

#include "NoteSelection.h"

#include <algorithm>
#include <cmath>

namespace {

// Non-negative remainder, so negative MIDI notes still map to a pitch class: mod12(-1) is 11.
inline int mod12(int v)
{
    const int r = v % 12;
    return r < 0 ? r + 12 : r;
}

// Clamps without assuming lo <= hi (the upper limit wins), as the limits come from two independent parameters.
inline double clampTo(double v, double lo, double hi)
{
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    return v;
}

// Each bin holds its own index, as buildNoteTable also starts out, and every pitch class is
// switched on or off together.
void initNoteSet(PitchTarget::NoteSet& set, bool enabled)
{
    for (int i = 0; i < 12; ++i) {
        set.mask[i] = enabled;
        set.table[2 * i] = static_cast<std::int16_t>(i);
        set.table[2 * i + 1] = static_cast<std::int16_t>(i);
    }
    set.empty = !enabled;
    set.lo = 0.0;
    set.hi = 12700.0;
}

} // namespace

PitchTarget::PitchTarget()
{
    initNoteSet(mKeySet, true);
    initNoteSet(mHeldSet, false);
    setMidiControlMode(0);
    // The key set has all notes and mode 0 selects it, so until other settings arrive step
    // quantises to all twelve semitones within 0..12700.
    buildNoteTable(mKeySet, mLoLimit, mHiLimit);
}

void PitchTarget::reset()
{
    // mFirst makes the next trackPitch reseed both smoothers and the velocity from its input. The
    // restarted hold counter makes the next mHoldLength ticks return no correction.
    mFirst = true;
    mHoldCounter = 0;
    mAccumulator = 0.0;
    mJumpArmed = false;
    mAppliedCorrection = 0.0;
    mPreviousPitch = 0.0;
    mSmoothedA = 0.0;
    mTargetNote = -1;
}

void PitchTarget::restart()
{
    reset();
    mSmoothedB = 0.0;
    mPreviousTarget = 0.0;
    mSmoothedVelocity = 0.0;
    mJumping = false;
    mSmoothedPitch = 0.0;
}

double PitchTarget::step(double pitch, double tuningCents)
{
    const double b = trackPitch(pitch);
    mSmoothedPitch = b;

    double t = pitch;
    if (mMidiControlMode == 2) {
        if (mMidiNote >= 0)
            t = clampTo(mMidiNote * 100.0, mLoLimit, mHiLimit);
    } else {
        // Quantises with the tuning offset taken out; the note found is not shifted back by
        // tuningCents. An empty set leaves the raw pitch as the target.
        if (!mCurrent->empty) {
            t = nearestNote(b - tuningCents, *mCurrent);
            mPreviousTarget = t;
        }
        // lo ends up above hi when snapping moves the limits past each other with no enabled note
        // between them; the unsnapped limits serve then.
        if (mCurrent->lo > mCurrent->hi)
            t = clampTo(t, mLoLimit, mHiLimit);
        else
            t = clampTo(t, mCurrent->lo, mCurrent->hi);
    }
    // Rounds to the nearest semitone: 6949 cents gives 69.99, so note 69, and 6950 gives 70.
    const double note = (t + 50.0) * 0.01;
    mTargetNote = std::isfinite(note) && note > -32768.0 && note < 32768.0 ? static_cast<std::int16_t>(note) : -1;
    return holdAndGlide(t, pitch);
}

double PitchTarget::smoothVelocity(double v)
{
    // Seeds the smoother with the first velocity, so this must run before trackPitch clears
    // mFirst.
    if (mFirst)
        mSmoothedVelocity = v;
    mSmoothedVelocity += (v - mSmoothedVelocity) * 0.15;
    return mSmoothedVelocity;
}

double PitchTarget::trackPitch(double x)
{
    const double v = (x - mPreviousPitch) * 100.0;
    mPreviousPitch = x;
    const double sv = smoothVelocity(v);
    double k = mDetectCoefficient;
    if (mFirst) {
        mSmoothedA = x;
        mSmoothedB = x;
        mFirst = false;
    }
    mJumping = false;
    // A jump armed on the previous tick raises the coefficient with the distance to the first
    // smoother: 100 cents away gives 0.002*100+0.025 = 0.225.
    if (mJumpArmed) {
        const double k2 = std::min(1.0, 0.002 * std::fabs(x - mSmoothedA) + 0.025);
        mJumpArmed = false;
        mJumping = true;
        k = std::max(k, k2);
    }
    // Two cascaded one-pole smoothers share one coefficient. A k of 1 follows the input at once; a
    // k of 0 freezes both.
    mSmoothedA += (x - mSmoothedA) * k;
    mSmoothedB += (mSmoothedA - mSmoothedB) * k;

    // Evidence of a new note builds up here. A residual beyond ±80 cents adds its size plus 80, a
    // steady voice adds up to 3200 in the accumulator's direction, and a sign change starts over.
    // At a constant residual of 100 with no velocity, each tick adds 3380, so 40000 is passed on
    // the 12th tick. Since nothing clears the accumulator then, the jump re-arms every tick until
    // the residual changes sign.
    const double r = x - mSmoothedB;
    if ((r > 0.0 && mAccumulator < 0.0) || (r < 0.0 && mAccumulator > 0.0))
        mAccumulator = 0.0;
    if (r > 80.0)
        mAccumulator += r + 80.0;
    if (r < -80.0)
        mAccumulator += r - 80.0;
    if (std::fabs(sv) < 80.0) {
        // A steady voice away from its smoothed pitch builds evidence quickly; a gliding one does not.
        const double evidence = 3200.0 - 30.0 * std::fabs(sv);
        if (mAccumulator > 0.0)
            mAccumulator += evidence;
        else if (mAccumulator < 0.0)
            mAccumulator -= evidence;
    }
    if (std::fabs(mAccumulator) > 40000.0)
        mJumpArmed = true;
    return mSmoothedB;
}

double PitchTarget::holdAndGlide(double target, double pitch)
{
    if (mHoldCounter < mHoldLength) {
        mHoldCounter += 1;
        return 0.0;
    }
    // Full correction at once; mAppliedCorrection is not updated on this path.
    if (mGlide == 1.0)
        return target - pitch;
    const double c = target - pitch;
    // A one-pole glide towards c that never passes it. Reaching a zero correction resets it, and
    // any overshoot is cut back to c.
    mAppliedCorrection += (c - mAppliedCorrection) * mGlide;
    if (c == 0.0) {
        mAppliedCorrection = 0.0;
        return 0.0;
    }
    if ((c > 0.0 && mAppliedCorrection > c) || (c < 0.0 && mAppliedCorrection < c))
        mAppliedCorrection = c;
    return mAppliedCorrection;
}

void PitchTarget::setPitDetect(double v)
{
    // v 0 gives 1 (no smoothing) and v 50 gives 0.5^2.25, about 0.21. mFirst reseeds the smoothers
    // from the next pitch.
    if (v == 100.0) {
        mDetectCoefficient = 0.0;
    } else {
        const double u = v / 100.0;
        mDetectCoefficient = std::pow(0.5, 9.0 * u * u);
    }
    mFirst = true;
}

void PitchTarget::setPitCorrect(double v)
{
    // v 0 means no correction at all, since the glide adds nothing to zero. v 50 gives
    // 0.5^(12*(1-1.25/4)) = 0.5^8.25, about 0.0033 per tick.
    if (v == 0.0) {
        mGlide = 0.0;
        mHoldCounter = 0;
    } else if (v == 100.0) {
        mGlide = 1.0;
        mHoldCounter = 0;
    } else {
        const double t = v / 100.0;
        mGlide = std::pow(0.5, 12.0 * (1.0 - (3.0 * t * t + t) / 4.0));
    }
    // Hold ticks: 50 for v up to 50, then 100-v (25 at v 75), and none at 100.
    if (v <= 50.0)
        mHoldLength = 50;
    else if (v < 100.0)
        mHoldLength = 100 - static_cast<int>(v);
    else
        mHoldLength = 0;
}

void PitchTarget::setLoLimit(float note)
{
    const double cents = static_cast<double>(note) * 100.0;
    // Non-finite input falls back to 0, and the bound of ±1e6 keeps the int cast in range.
    mLoLimit = std::isfinite(cents) ? static_cast<int>(clampTo(cents, -1e6, 1e6)) : 0;
    mHeldSet.lo = snapUp(mLoLimit, mHeldSet.mask);
    mKeySet.lo = snapUp(mLoLimit, mKeySet.mask);
}

void PitchTarget::setHiLimit(float note)
{
    const double cents = static_cast<double>(note) * 100.0;
    mHiLimit = std::isfinite(cents) ? static_cast<int>(clampTo(cents, -1e6, 1e6)) : 12700;
    mHeldSet.hi = snapDown(mHiLimit, mHeldSet.mask);
    mKeySet.hi = snapDown(mHiLimit, mKeySet.mask);
}

void PitchTarget::setMidiControlMode(std::int16_t mode)
{
    mMidiControlMode = mode;
    // Mode 1 reads the held set and any other mode the key set. In mode 2, step uses the MIDI note
    // instead whenever one is set.
    mCurrent = mode == 1 ? &mHeldSet : &mKeySet;
}

void PitchTarget::updateNoteSet(const NoteSelection& selection)
{
    // The key set serves whenever MIDI does not decide, so it takes the key-and-scale answer even while a MIDI
    // mode is on; filled with the held notes instead, it would stay stale once the mode returns to off.
    for (std::int16_t pc = 0; pc < 12; ++pc)
        mKeySet.mask[pc] = selection.isKeyNoteEnabled(pc);
    buildNoteTable(mKeySet, mLoLimit, mHiLimit);
}

void PitchTarget::updateNoteSet(std::uint16_t keyNotes)
{
    for (std::int16_t pc = 0; pc < 12; ++pc)
        mKeySet.mask[pc] = ((keyNotes >> pc) & 1u) != 0;
    buildNoteTable(mKeySet, mLoLimit, mHiLimit);
}

void PitchTarget::setMidiNote(std::int16_t note)
{
    mMidiNote = note;
}

void PitchTarget::addHeldNote(std::int16_t note)
{
    // Only the mask changes here; the table and the empty flag follow at finishHeldNotes.
    mHeldSet.mask[mod12(note)] = true;
}

void PitchTarget::clearHeldNotes()
{
    for (bool& m : mHeldSet.mask)
        m = false;
}

void PitchTarget::finishHeldNotes()
{
    buildNoteTable(mHeldSet, mLoLimit, mHiLimit);
}

void PitchTarget::buildNoteTable(NoteSet& set, int loLimit, int hiLimit)
{
    int last = -1;
    for (int i = 0; i < 12; ++i) {
        set.table[2 * i] = static_cast<std::int16_t>(i);
        set.table[2 * i + 1] = static_cast<std::int16_t>(i);
        if (set.mask[i])
            last = i;
    }
    // With no notes the limits stay as given, and step skips quantisation.
    if (last == -1) {
        set.lo = loLimit;
        set.hi = hiLimit;
        set.empty = true;
        return;
    }
    set.empty = false;
    // Starting one octave below the highest note makes the first note's lower bins wrap to the
    // table's top. With C and G only, bins 16..19 get 7 and bins 20..23 get 12, so 1000 cents (bin
    // 21) goes to the next C. Every bin ends with its nearest enabled note.
    int prev = last - 12;
    for (int i = 0; i < 12; ++i) {
        if (!set.mask[i])
            continue;
        // Bins from just above prev up to the midpoint belong to prev; the bin that starts at the midpoint and the
        // rest belong to i. Bins reached from below the octave hold the note as seen from this octave.
        int k = 2 * prev + 2;
        for (; k <= prev + i; ++k)
            set.table[(k + 24) % 24] = static_cast<std::int16_t>(k < 0 ? prev + 12 : prev);
        for (; k <= 2 * i - 1; ++k)
            set.table[(k + 24) % 24] = static_cast<std::int16_t>(k < 0 ? i + 12 : i);
        prev = i;
    }
    set.lo = snapUp(loLimit, set.mask);
    set.hi = snapDown(hiLimit, set.mask);
}

double PitchTarget::snapDown(double cents, const bool mask[12])
{
    // n is the semitone holding cents. The search may fall into the previous octave: with only C
    // enabled, 6950 gives 6000. An empty mask returns cents unchanged.
    const double base = std::floor(cents / 1200.0) * 1200.0;
    const int n = static_cast<int>((cents - base) * 0.01);
    for (int s = 0; s < 12; ++s)
        if (mask[mod12(n - s + 12)])
            return base + (n - s) * 100.0;
    return cents;
}

double PitchTarget::snapUp(double cents, const bool mask[12])
{
    // Mirrors snapDown upwards: with only C enabled, 6950 gives 7200.
    const double base = std::floor(cents / 1200.0) * 1200.0;
    const int n = static_cast<int>((cents - base) * 0.01);
    for (int s = 0; s < 12; ++s)
        if (mask[mod12(n + s + 12)])
            return base + (n + s) * 100.0;
    return cents;
}

double PitchTarget::nearestNote(double cents, const NoteSet& set)
{
    const double x = cents + 50.0;
    if (!std::isfinite(x) || x < 0.0 || x >= 32768.0 * 1200.0)
        return cents; // outside the note grid: nothing sensible to aim at, so no correction
    // With every note enabled, 6930 cents gives x 6980, octave 5 and bin 19 (980*0.02 = 19.6),
    // where the table holds 9, so the result is 6900.
    int octave = static_cast<std::int16_t>(static_cast<int>(x * (1.0 / 1200.0)));
    int bin = static_cast<int>((x - octave * 1200.0) * 0.02);
    // x * (1 / 1200) can round up or down across an octave boundary; keep the bin within the table.
    if (bin >= 24) {
        bin -= 24;
        octave += 1;
    } else if (bin < 0) {
        bin += 24;
        octave -= 1;
    }
    return set.table[bin] * 100.0 + octave * 1200.0;
}
