#include "NoteSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Degrees = std::vector<int>;

// The scales by their degrees, written out apart from the class's own table.
const Degrees kChromaticDegrees = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const Degrees kMajorDegrees = {0, 2, 4, 5, 7, 9, 11};
const Degrees kMinorDegrees = {0, 2, 3, 5, 7, 8, 11};

std::array<bool, 12> enabledClasses(const NoteSelection& selection)
{
    std::array<bool, 12> out{};
    for (std::int16_t pc = 0; pc < 12; ++pc)
        out[pc] = selection.isNoteEnabled(pc);
    return out;
}

std::array<bool, 12> classesOf(std::initializer_list<int> pcs)
{
    std::array<bool, 12> out{};
    for (int pc : pcs)
        out[pc] = true;
    return out;
}

TEST(NoteSelection, StartsChromaticInC)
{
    NoteSelection selection;
    EXPECT_EQ(selection.getKey(), 0);
    EXPECT_EQ(selection.getScale(), NoteSelection::kChromatic);
    EXPECT_EQ(selection.getMidiControlMode(), NoteSelection::kMidiOff);
    EXPECT_EQ(selection.getMidiNote(), -1);
    for (std::int16_t pc = 0; pc < 12; ++pc) {
        EXPECT_TRUE(selection.isNoteEnabled(pc));
        EXPECT_TRUE(selection.isCustomNote(pc));
    }
}

TEST(NoteSelection, EveryScaleInEveryKey)
{
    const Degrees* scales[] = {&kChromaticDegrees, &kMajorDegrees, &kMinorDegrees};
    for (std::int16_t scale = 0; scale < 3; ++scale) {
        for (std::int16_t key = 0; key < 12; ++key) {
            NoteSelection selection;
            selection.setScale(scale);
            selection.setKey(key);
            for (std::int16_t pc = 0; pc < 12; ++pc) {
                const int degree = (pc - key + 12) % 12;
                const bool expected = std::ranges::count(*scales[scale], degree) == 1;
                EXPECT_EQ(selection.isNoteEnabled(pc), expected) << "scale " << scale << " key " << key << " pc " << pc;
                EXPECT_EQ(selection.isKeyNoteEnabled(pc), expected);
            }
        }
    }
    NoteSelection dMajor;
    dMajor.setScale(NoteSelection::kMajor);
    dMajor.setKey(2);
    EXPECT_TRUE(dMajor.isNoteEnabled(6));  // F#
    EXPECT_FALSE(dMajor.isNoteEnabled(5)); // F
}

// Every custom mask, set through the 12 bits in every key, reads back by pitch class; changing the key afterwards
// carries the set along by degree.
TEST(NoteSelection, EveryCustomMaskInEveryKey)
{
    NoteSelection selection;
    ASSERT_TRUE(selection.setScale(NoteSelection::kCustom));
    for (int mask = 0; mask < 4096; ++mask) {
        for (std::int16_t key = 0; key < 12; ++key) {
            selection.setKey(key);
            for (std::int16_t pc = 0; pc < 12; ++pc)
                selection.setCustomBit(pc, (mask >> pc) & 1);
            const std::int16_t moved = static_cast<std::int16_t>((key + 5) % 12);
            selection.setKey(moved);
            for (std::int16_t pc = 0; pc < 12; ++pc) {
                ASSERT_EQ(selection.isNoteEnabled(pc), ((mask >> ((pc - 5 + 12) % 12)) & 1) != 0)
                    << "mask " << mask << " key " << key << " pc " << pc;
                ASSERT_EQ(selection.isCustomNote(pc), selection.isNoteEnabled(pc));
            }
        }
    }
}

// setCustomBit edits the stored custom set only; setCustomNote makes it effective, starting from the scale shown.
TEST(NoteSelection, CustomEditsStartFromTheCurrentScale)
{
    NoteSelection selection;
    selection.setScale(NoteSelection::kMajor);
    selection.setCustomBit(1, true);
    EXPECT_FALSE(selection.isNoteEnabled(1));
    EXPECT_FALSE(selection.isCustomSetEffective());

    selection.setCustomNote(1, true);
    EXPECT_TRUE(selection.isCustomSetEffective());
    EXPECT_EQ(selection.getScale(), NoteSelection::kMajor);
    EXPECT_EQ(enabledClasses(selection), classesOf({0, 1, 2, 4, 5, 7, 9, 11}));

    // Choosing a fixed scale again shows that scale; the custom set is kept for when Custom is chosen.
    EXPECT_TRUE(selection.setScale(NoteSelection::kMinor));
    EXPECT_EQ(enabledClasses(selection), classesOf({0, 2, 3, 5, 7, 8, 11}));
    EXPECT_TRUE(selection.setScale(NoteSelection::kCustom));
    EXPECT_EQ(enabledClasses(selection), classesOf({0, 1, 2, 4, 5, 7, 9, 11}));
}

TEST(NoteSelection, ScaleChangesReportCustomChanges)
{
    struct Case
    {
        std::int16_t from;
        std::int16_t to;
        bool changed;
        bool customChanged;
    };
    const Case cases[] = {
        {0, 3, true, true},   {0, 1, true, false},  {3, 1, true, true},   {1, 2, true, false},
        {2, 2, false, false}, {3, 3, false, false}, {1, 4, false, false}, {1, -1, false, false},
    };
    for (const Case& c : cases) {
        NoteSelection selection;
        selection.setScale(c.from);
        selection.takeCustomChanged();
        EXPECT_EQ(selection.setScale(c.to), c.changed) << c.from << " -> " << c.to;
        EXPECT_EQ(selection.takeCustomChanged(), c.customChanged) << c.from << " -> " << c.to;
        EXPECT_FALSE(selection.takeCustomChanged());
        EXPECT_EQ(selection.getScale(), c.changed ? c.to : c.from);
    }
}

TEST(NoteSelection, ModeChangesReportAndClearHeldChanges)
{
    struct Case
    {
        std::int16_t from;
        std::int16_t to;
        bool changed;
        bool modeChanged;
        bool heldChangedAfter;
    };
    const Case cases[] = {
        {0, 1, true, true, false},  {1, 2, true, false, false}, {2, 0, true, true, true},
        {1, 1, false, false, true}, {2, 1, true, false, false},
    };
    for (const Case& c : cases) {
        NoteSelection selection;
        selection.setMidiControlMode(c.from);
        selection.markHeldChanged();
        selection.takeModeChanged();
        EXPECT_EQ(selection.setMidiControlMode(c.to), c.changed) << c.from << " -> " << c.to;
        EXPECT_EQ(selection.takeModeChanged(), c.modeChanged) << c.from << " -> " << c.to;
        // Held changes are only reported while a MIDI mode is on.
        const bool expectHeld = c.heldChangedAfter && c.to != 0;
        EXPECT_EQ(selection.takeHeldChanged(), expectHeld) << c.from << " -> " << c.to;
    }
}

TEST(NoteSelection, HeldChangesCountOnlyInAMidiMode)
{
    NoteSelection selection;
    selection.markHeldChanged();
    EXPECT_FALSE(selection.takeHeldChanged());
    selection.setMidiControlMode(NoteSelection::kMidiAsScale);
    selection.markHeldChanged();
    EXPECT_TRUE(selection.takeHeldChanged());
    EXPECT_FALSE(selection.takeHeldChanged());
}

TEST(NoteSelection, MidiModesDecideTheEnabledClasses)
{
    NoteSelection selection;
    selection.setScale(NoteSelection::kMajor);

    selection.setMidiControlMode(NoteSelection::kMidiAsScale);
    EXPECT_EQ(enabledClasses(selection), classesOf({}));
    for (std::int16_t note : {60, 64, 67, 79, 6})
        selection.addHeldNote(note);
    EXPECT_EQ(enabledClasses(selection), classesOf({0, 4, 6, 7}));
    selection.clearHeldNotes();
    EXPECT_EQ(enabledClasses(selection), classesOf({}));

    selection.setMidiControlMode(NoteSelection::kMidiAsNote);
    selection.setMidiNote(61);
    EXPECT_EQ(enabledClasses(selection), classesOf({1}));
    selection.setMidiNote(-1);
    EXPECT_EQ(enabledClasses(selection), classesOf({}));

    // The key-and-scale answer stays what it was, whatever the mode.
    for (std::int16_t pc = 0; pc < 12; ++pc)
        EXPECT_EQ(selection.isKeyNoteEnabled(pc), classesOf({0, 2, 4, 5, 7, 9, 11})[pc]);

    selection.setMidiControlMode(NoteSelection::kMidiOff);
    EXPECT_EQ(enabledClasses(selection), classesOf({0, 2, 4, 5, 7, 9, 11}));
}

// Out-of-range notes and keys land on a pitch class rather than outside the tables.
TEST(NoteSelection, OutOfRangeInputStaysInTheTables)
{
    NoteSelection selection;
    selection.setMidiControlMode(NoteSelection::kMidiAsScale);
    selection.addHeldNote(-1);
    selection.addHeldNote(-128);
    EXPECT_EQ(enabledClasses(selection), classesOf({11, 4}));
    EXPECT_TRUE(selection.setKey(14));
    EXPECT_EQ(selection.getKey(), 2);
    EXPECT_FALSE(selection.setKey(-10));
}

// Mouse editing: a plain press toggles the key under the pointer and a drag paints that value over further keys;
// a solo press keeps only the key under the pointer and follows it; a temporary solo gives the set back at its end.
TEST(NoteSelection, KeyEditing)
{
    {
        NoteSelection selection; // chromatic: everything on
        selection.beginKeyEdit(4, NoteSelection::kEditPlain);
        selection.dragKeyEdit(5, NoteSelection::kEditPlain);
        selection.dragKeyEdit(-1, NoteSelection::kEditPlain);
        selection.dragKeyEdit(7, NoteSelection::kEditPlain);
        selection.endKeyEdit(7, NoteSelection::kEditPlain);
        EXPECT_EQ(enabledClasses(selection), classesOf({0, 1, 2, 3, 6, 8, 9, 10, 11}));
        EXPECT_TRUE(selection.isCustomSetEffective());
        EXPECT_EQ(selection.getScale(), NoteSelection::kChromatic);
    }
    {
        NoteSelection selection;
        selection.setScale(NoteSelection::kMajor);
        selection.beginKeyEdit(2, NoteSelection::kEditSolo);
        EXPECT_EQ(enabledClasses(selection), classesOf({2}));
        selection.dragKeyEdit(9, NoteSelection::kEditPlain);
        EXPECT_EQ(enabledClasses(selection), classesOf({9}));
        selection.endKeyEdit(9, NoteSelection::kEditPlain);
        EXPECT_EQ(enabledClasses(selection), classesOf({9}));
    }
    {
        NoteSelection selection;
        selection.setScale(NoteSelection::kMinor);
        selection.setKey(9); // A minor with its raised seventh
        const auto before = enabledClasses(selection);
        selection.beginKeyEdit(4, NoteSelection::kEditTemporarySolo);
        EXPECT_EQ(enabledClasses(selection), classesOf({4}));
        selection.dragKeyEdit(7, NoteSelection::kEditTemporarySolo);
        EXPECT_EQ(enabledClasses(selection), classesOf({7}));
        selection.endKeyEdit(-1, 0);
        EXPECT_EQ(enabledClasses(selection), before);
        EXPECT_EQ(selection.getEditState(), NoteSelection::kEditPlain);
    }
    {
        // Letting go of the temporary-solo modifier mid-drag restores the set and paints from there on.
        NoteSelection selection;
        selection.setScale(NoteSelection::kMajor);
        selection.beginKeyEdit(4, NoteSelection::kEditTemporarySolo);
        selection.dragKeyEdit(1, NoteSelection::kEditPlain); // C# is off in C major: paint value off
        EXPECT_EQ(enabledClasses(selection), classesOf({0, 2, 4, 5, 7, 9, 11}));
        selection.dragKeyEdit(2, NoteSelection::kEditPlain);
        EXPECT_EQ(enabledClasses(selection), classesOf({0, 4, 5, 7, 9, 11}));
    }
}

} // namespace
