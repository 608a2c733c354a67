#include "PitchTarget.h"
#include "NoteSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

PitchTarget::NoteSet noteSet(std::initializer_list<int> pcs)
{
    PitchTarget::NoteSet set{};
    for (int pc : pcs)
        set.mask[pc] = true;
    PitchTarget::buildNoteTable(set, 0, 12700);
    return set;
}

PitchTarget::NoteSet noteSetOfMask(int mask)
{
    PitchTarget::NoteSet set{};
    for (int pc = 0; pc < 12; ++pc)
        set.mask[pc] = (mask >> pc) & 1;
    PitchTarget::buildNoteTable(set, 0, 12700);
    return set;
}

// The target generator the way the core drives it, with the smoothing off (PitDetect 0) unless a test says
// otherwise, so that the smoothed pitch is the pitch.
struct Rig
{
    NoteSelection selection;
    PitchTarget target;

    Rig(double pitCorrect = 100.0)
    {
        target.setPitDetect(0.0);
        target.setPitCorrect(pitCorrect);
        target.setLoLimit(0.0f);
        target.setHiLimit(127.0f);
        target.updateNoteSet(selection);
        target.reset();
    }
    void scale(std::int16_t key, std::int16_t scale)
    {
        selection.setKey(key);
        selection.setScale(scale);
        target.updateNoteSet(selection);
    }
    void mode(std::int16_t mode)
    {
        selection.setMidiControlMode(mode);
        target.setMidiControlMode(mode);
    }
    void held(std::initializer_list<std::int16_t> notes)
    {
        selection.clearHeldNotes();
        target.clearHeldNotes();
        for (std::int16_t n : notes) {
            selection.addHeldNote(n);
            target.addHeldNote(n);
        }
        target.finishHeldNotes();
        const std::int16_t last = notes.size() ? *(notes.end() - 1) : std::int16_t(-1);
        target.setMidiNote(last);
        selection.setMidiNote(last);
        selection.markHeldChanged();
    }
    // The corrected pitch after one tick.
    double correct(double pitch, double tuning = 0.0) { return pitch + target.step(pitch, tuning); }
};

TEST(PitchTarget, NearestNoteSpotValues)
{
    struct Case
    {
        const char* set;
        PitchTarget::NoteSet notes;
        double cents;
        double expected;
    };
    const auto cMajor = noteSet({0, 2, 4, 5, 7, 9, 11});
    const auto onlyC = noteSet({0});
    const auto onlyB = noteSet({11});
    const Case cases[] =
        {
            {"C major", cMajor, 6090.0, 6000.0},
            {"C major", cMajor, 6100.0, 6200.0}, // the bin starting at the midpoint belongs to the upper note
            {"C major", cMajor, 6099.999, 6000.0},
            {"C major", cMajor, 5950.0, 6000.0},
            {"C major", cMajor, 5949.0, 5900.0},
            {"C major", cMajor, 6549.0, 6500.0},
            {"C major", cMajor, 6550.0, 6500.0}, // F: 6550 is the midpoint of F and F#, and F# is not in the scale
            {"C major", cMajor, 6600.0, 6700.0},
            {"only C", onlyC, 6540.0, 6000.0},
            {"only C", onlyC, 6599.0, 6000.0},
            {"only C", onlyC, 6600.0, 7200.0},
            {"only C", onlyC, 6640.0, 7200.0},
            {"only C", onlyC, 5400.0, 6000.0},
            {"only B", onlyB, 6000.0, 5900.0},
            {"only B", onlyB, 6500.0, 7100.0}, // the midpoint of two Bs: the upper one
        };
    for (const Case& c : cases)
        EXPECT_EQ(PitchTarget::nearestNote(c.cents, c.notes), c.expected) << c.set << " " << c.cents;
}

// For every non-empty set of pitch classes and pitches across the range, the table answers the nearest enabled note,
// the upper one on a tie.
TEST(PitchTarget, NearestNoteOfEverySet)
{
    for (int mask = 1; mask < 4096; ++mask) {
        const auto set = noteSetOfMask(mask);
        ASSERT_FALSE(set.empty);
        for (double cents = 2400.0; cents < 9600.0; cents += 25.0) {
            double best = 0.0;
            double bestDistance = std::numeric_limits<double>::infinity();
            for (int note = 0; note < 128 + 12; ++note) {
                if (!((mask >> (note % 12)) & 1))
                    continue;
                const double distance = std::fabs(note * 100.0 - cents);
                if (distance <= bestDistance) {
                    bestDistance = distance;
                    best = note * 100.0;
                }
            }
            ASSERT_EQ(PitchTarget::nearestNote(cents, set), best) << "mask " << mask << " at " << cents;
        }
    }
}

TEST(PitchTarget, SnapLimitsToEnabledNotes)
{
    const auto cMajor = noteSet({0, 2, 4, 5, 7, 9, 11});
    struct Case
    {
        double cents;
        double up;
        double down;
    };
    const Case cases[] = {
        {6100.0, 6200.0, 6000.0}, {6000.0, 6000.0, 6000.0}, {6600.0, 6700.0, 6500.0}, {7000.0, 7100.0, 6900.0},
        {7100.0, 7100.0, 7100.0}, {7150.0, 7100.0, 7100.0}, {5450.0, 5500.0, 5300.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PitchTarget::snapUp(c.cents, cMajor.mask), c.up) << c.cents;
        EXPECT_EQ(PitchTarget::snapDown(c.cents, cMajor.mask), c.down) << c.cents;
    }
    const bool none[12] = {};
    EXPECT_EQ(PitchTarget::snapUp(6123.0, none), 6123.0);
    EXPECT_EQ(PitchTarget::snapDown(6123.0, none), 6123.0);

    Rig rig;
    rig.scale(0, NoteSelection::kMajor);
    rig.target.setLoLimit(61.0f);
    EXPECT_EQ(rig.target.getLoLimit(), 6100);
    EXPECT_EQ(rig.target.getKeySet().lo, 6200.0);
    rig.target.setHiLimit(61.0f);
    EXPECT_EQ(rig.target.getKeySet().hi, 6000.0);
}

TEST(PitchTarget, CoefficientsFromTheParameters)
{
    struct DetectCase
    {
        double v;
        double coefficient;
    };
    for (const DetectCase& c : {DetectCase{0.0, 1.0}, DetectCase{50.0, std::pow(0.5, 2.25)}, DetectCase{100.0, 0.0}}) {
        PitchTarget target;
        target.setPitDetect(c.v);
        EXPECT_DOUBLE_EQ(target.getDetectCoefficient(), c.coefficient) << c.v;
    }
    EXPECT_NEAR(std::pow(0.5, 2.25), 0.2102, 1e-4);

    struct CorrectCase
    {
        double v;
        double glide;
        int hold;
    };
    const CorrectCase cases[] = {
        {0.0, 0.0, 50},
        {50.0, std::pow(0.5, 8.25), 50},
        {70.0, std::pow(0.5, 12.0 * (1.0 - (3.0 * 0.49 + 0.7) / 4.0)), 30},
        {99.0, std::pow(0.5, 12.0 * (1.0 - (3.0 * 0.9801 + 0.99) / 4.0)), 1},
        {100.0, 1.0, 0},
    };
    for (const CorrectCase& c : cases) {
        PitchTarget target;
        target.setPitCorrect(c.v);
        EXPECT_NEAR(target.getGlideCoefficient(), c.glide, 1e-15) << c.v;
        EXPECT_EQ(target.getHoldLength(), c.hold) << c.v;
    }
    EXPECT_NEAR(std::pow(0.5, 5.49), 0.0223, 1e-4);
    EXPECT_NEAR(std::pow(0.5, 8.25), 0.00329, 1e-5);
}

// After the hold the correction glides towards the target by the glide coefficient per tick, without overshoot;
// at 100 it is the whole distance at once, at 0 it stays 0.
TEST(PitchTarget, HoldThenGlide)
{
    struct Case
    {
        double pitCorrect;
        int hold;
    };
    for (const Case& c : {Case{70.0, 30}, Case{50.0, 50}, Case{100.0, 0}, Case{0.0, 50}}) {
        Rig rig(c.pitCorrect);
        const double glide = rig.target.getGlideCoefficient();
        const double pitch = 6030.0; // chromatic: the target is C4, 30 cents down
        for (int tick = 0; tick < 400; ++tick) {
            const double correction = rig.target.step(pitch, 0.0);
            double expected = 0.0;
            if (tick >= c.hold)
                expected = glide == 1.0 ? -30.0 : -30.0 * (1.0 - std::pow(1.0 - glide, tick - c.hold + 1));
            ASSERT_NEAR(correction, expected, 1e-9) << "PitCorrect " << c.pitCorrect << " tick " << tick;
            ASSERT_GE(correction, -30.0);
        }
        EXPECT_EQ(rig.target.getTargetNote(), 60);
    }
}

// With no note enabled the target is the pitch itself, held within the limits.
TEST(PitchTarget, EmptySetKeepsThePitchWithinTheLimits)
{
    Rig rig;
    rig.selection.setScale(NoteSelection::kCustom);
    for (std::int16_t pc = 0; pc < 12; ++pc)
        rig.selection.setCustomBit(pc, false);
    rig.target.updateNoteSet(rig.selection);
    rig.target.setLoLimit(40.0f);
    rig.target.setHiLimit(80.0f);
    ASSERT_TRUE(rig.target.getKeySet().empty);
    struct Case
    {
        double pitch;
        double corrected;
    };
    for (const Case& c : {Case{3000.0, 4000.0}, Case{5012.5, 5012.5}, Case{8500.0, 8000.0}}) {
        rig.target.reset();
        EXPECT_EQ(rig.correct(c.pitch), c.corrected) << c.pitch;
    }
}

// "as Note": the held MIDI note is the target, clamped to the limits; no note held, no correction.
TEST(PitchTarget, AsNoteFollowsTheMidiNote)
{
    Rig rig;
    rig.mode(NoteSelection::kMidiAsNote);
    rig.target.setLoLimit(32.0f);
    rig.target.setHiLimit(83.0f);
    struct Case
    {
        std::int16_t note;
        double pitch;
        double corrected;
        std::int16_t targetNote;
    };
    const Case cases[] = {
        {64, 6130.0, 6400.0, 64}, {90, 6130.0, 8300.0, 83}, {20, 6130.0, 3200.0, 32}, {-1, 6130.0, 6130.0, 61}};
    for (const Case& c : cases) {
        rig.target.setMidiNote(c.note);
        rig.target.reset();
        EXPECT_EQ(rig.correct(c.pitch), c.corrected) << c.note;
        EXPECT_EQ(rig.target.getTargetNote(), c.targetNote) << c.note;
    }
}

// "as Scale": the held notes form the set; the key set takes over again when the mode is off.
TEST(PitchTarget, AsScaleUsesTheHeldNotes)
{
    Rig rig;
    rig.scale(0, NoteSelection::kMajor);
    rig.mode(NoteSelection::kMidiAsScale);
    rig.held({61, 66});
    EXPECT_EQ(rig.correct(6230.0), 6100.0);
    EXPECT_EQ(rig.correct(6500.0), 6600.0);
    rig.mode(NoteSelection::kMidiOff);
    EXPECT_EQ(rig.correct(6230.0), 6200.0);
    EXPECT_EQ(rig.correct(6130.0), 6200.0);
}

// The key set must follow key and scale even when they change while a MIDI mode is on: once the mode is off again,
// correction aims at the current key's notes, not at the notes that were held then.
TEST(PitchTarget, KeySetIsNotStaleAfterAMidiMode)
{
    for (std::int16_t mode : {NoteSelection::kMidiAsScale, NoteSelection::kMidiAsNote}) {
        Rig rig;
        rig.scale(0, NoteSelection::kMajor);
        rig.mode(mode);
        rig.held({62});
        rig.scale(2, NoteSelection::kMajor); // D major while MIDI decides: C# and F# are in
        rig.mode(NoteSelection::kMidiOff);
        EXPECT_EQ(rig.correct(6130.0), 6100.0) << "mode " << mode;
        EXPECT_EQ(rig.correct(6580.0), 6600.0) << "mode " << mode;
        EXPECT_EQ(rig.correct(6020.0), 6100.0) << "mode " << mode; // C is out, C# is nearer than B
    }
}

// With PitDetect 100 the smoothers move only through jumps: a brief excursion leaves the target note alone, a new
// steady pitch takes it over once the evidence has built up. A real voice's pitch wobbles; so does this one, by half
// a cent, which is what lets the evidence drop again when the voice is back at its smoothed pitch.
TEST(PitchTarget, JumpsFollowOnlySteadyNewPitches)
{
    Rig rig;
    rig.target.setPitDetect(100.0);
    rig.target.reset();
    int tick = 0;
    auto voice = [&](double cents) {
        const double wobble = tick == 0 ? 0.0 : (tick % 2 ? 0.5 : -0.5);
        ++tick;
        rig.target.step(cents + wobble, 0.0);
        return rig.target.getTargetNote();
    };
    for (int n = 0; n < 100; ++n)
        voice(6000.0);
    ASSERT_EQ(rig.target.getTargetNote(), 60);

    for (int n = 0; n < 3; ++n)
        voice(6700.0);
    for (int n = 0; n < 100; ++n) {
        ASSERT_EQ(voice(6000.0), 60) << n;
    }

    int changedAt = -1;
    for (int n = 0; n < 100; ++n) {
        const int note = voice(6700.0);
        if (changedAt < 0 && note != 60)
            changedAt = n;
        if (changedAt >= 0) {
            ASSERT_EQ(note, 67) << n;
        }
    }
    EXPECT_GE(changedAt, 10);
    EXPECT_LE(changedAt, 60);
    EXPECT_NEAR(rig.target.getSmoothedPitch(), 6700.0, 0.5);
}

// The tuning moves the reference the pitch is compared with; the target stays on the 440 Hz grid.
TEST(PitchTarget, InputTuningShiftsTheComparison)
{
    Rig rig;
    rig.scale(0, NoteSelection::kMajor);
    EXPECT_EQ(rig.correct(6140.0, 0.0), 6200.0);
    EXPECT_EQ(rig.correct(6140.0, 80.0), 6000.0); // 6060 against the grid: C
    EXPECT_EQ(rig.correct(6060.0, -80.0), 6200.0);
}

} // namespace
