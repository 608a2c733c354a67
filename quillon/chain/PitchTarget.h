#pragma once

#include <cstdint>

class NoteSelection;

// Decides, once per millisecond of voiced audio, how many cents the detected pitch is to be moved: it smooths the
// detected pitch (following fast when the voice jumps to a new note), quantises it to the nearest enabled note,
// limits the target to the note range, and applies a hold time and a glide towards the target.
// Pitches are cents of the MIDI scale (6900 = A4); pitch classes are absolute (0 = C).
class PitchTarget
{
public:
    // One set of enabled pitch classes with its nearest-note table: bin b (half a semitone wide) covers
    // 50b - 50 .. 50b cents within the octave and holds the nearest enabled note, -11..23.
    struct NoteSet
    {
        bool mask[12];
        std::int16_t table[24];
        bool empty;
        double lo;
        double hi;
    };

    PitchTarget();
    PitchTarget(const PitchTarget&) = delete;
    PitchTarget& operator=(const PitchTarget&) = delete;

    // Audio thread, at every voiced onset.
    void reset();
    // What a new target starts with besides: the smoothers, the pitch velocity and the last target too. Settings,
    // note sets and MIDI notes stay.
    void restart();
    // Audio thread, once per correction tick; returns the correction in cents.
    double step(double pitch, double tuningCents);
    std::int16_t getTargetNote() const { return mTargetNote; }
    double getSmoothedPitch() const { return mSmoothedPitch; }

    // Parameter setters (any thread, no locks).
    void setPitDetect(double v);
    void setPitCorrect(double v);
    void setLoLimit(float note);
    void setHiLimit(float note);
    void setMidiControlMode(std::int16_t mode);
    // Copies the selection's key-and-scale notes into the key set (whatever the selection's MIDI mode).
    void updateNoteSet(const NoteSelection& selection);
    // The same from the key-and-scale answer as a mask of pitch classes (bit pc set: enabled).
    void updateNoteSet(std::uint16_t keyNotes);

    // Audio thread, from the MIDI tracker.
    void setMidiNote(std::int16_t note);
    void addHeldNote(std::int16_t note);
    void clearHeldNotes();
    void finishHeldNotes();

    const NoteSet& getKeySet() const { return mKeySet; }
    const NoteSet& getHeldSet() const { return mHeldSet; }
    double getDetectCoefficient() const { return mDetectCoefficient; }
    double getGlideCoefficient() const { return mGlide; }
    int getHoldLength() const { return mHoldLength; }
    int getLoLimit() const { return mLoLimit; }
    int getHiLimit() const { return mHiLimit; }

    // The nearest-note table and the snapping of the limits; public so that they can be checked on their own.
    static void buildNoteTable(NoteSet& set, int loLimit, int hiLimit);
    static double snapDown(double cents, const bool mask[12]);
    static double snapUp(double cents, const bool mask[12]);
    static double nearestNote(double cents, const NoteSet& set);

private:
    double trackPitch(double x);
    double smoothVelocity(double v);
    double holdAndGlide(double target, double pitch);

    double mAppliedCorrection = 0.0;
    double mSmoothedA = 0.0;
    double mSmoothedB = 0.0;
    double mAccumulator = 0.0;
    double mPreviousTarget = 0.0;
    double mPreviousPitch = 0.0;
    double mSmoothedVelocity = 0.0;
    double mDetectCoefficient = 1.0;
    double mGlide = 0.0;
    bool mFirst = true;
    bool mJumpArmed = false;
    bool mJumping = false;
    int mHoldCounter = 0;
    int mLoLimit = 0;
    int mHiLimit = 12700;
    double mSmoothedPitch = 0.0;
    std::int16_t mMidiControlMode = 0;
    std::int16_t mMidiNote = -1;
    NoteSet mKeySet;
    NoteSet mHeldSet;
    const NoteSet* mCurrent = &mKeySet;
    std::int16_t mTargetNote = -1;
    int mHoldLength = 50;
};
