#include "ZMIDIEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

VstMidiEvent ev(int offset, int status, int d1, int d2)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(e);
    e.deltaFrames = offset;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(d1);
    e.midiData[2] = static_cast<char>(d2);
    return e;
}

std::vector<int> stack(ZMIDIEvent& m, int offset)
{
    const short n = m.getNoteStack(offset);
    std::vector<int> notes;
    for (short i = 0; i < n; ++i)
        notes.push_back(m.getBufferedNote(i));
    return notes;
}

TEST(MidiTracker, NoEventsReadsCurrent)
{
    ZMIDIEvent m;
    EXPECT_EQ(m.getHeldNotes(0), 0);
    EXPECT_EQ(m.getPitchBend(100), 8192);
    EXPECT_EQ(m.getControllerValue(7, 5), 0);
    EXPECT_EQ(m.getLastNote(3), -1);
}

TEST(MidiTracker, NoteTimingAcrossBlocks)
{
    ZMIDIEvent m;
    m.addMidiEvent(ev(10, 0x90, 60, 100));
    EXPECT_EQ(m.getHeldNotes(9), 0);
    EXPECT_EQ(m.getHeldNotes(10), 1);
    EXPECT_EQ(m.getBufferedNote(0), 60);
    EXPECT_EQ(m.getHeldNotes(500), 1); // after the last event: its state
    m.flushEvents();
    EXPECT_EQ(m.getHeldNotes(0), 1);
    // On and off at one offset: not held there.
    m.addMidiEvent(ev(4, 0x90, 62, 90));
    m.addMidiEvent(ev(4, 0x80, 62, 0));
    EXPECT_EQ(m.getHeldNotes(4), 1);
    // An event before the latest one is dropped; velocity 0 releases.
    m.addMidiEvent(ev(2, 0x90, 64, 90));
    EXPECT_EQ(m.getHeldNotes(20), 1);
    m.addMidiEvent(ev(6, 0x9F, 60, 0));
    EXPECT_EQ(m.getHeldNotes(5), 1);
    EXPECT_EQ(m.getHeldNotes(6), 0);
}

TEST(MidiTracker, LastNotePriorityStack)
{
    ZMIDIEvent m;
    m.addMidiEvent(ev(0, 0x90, 60, 100));
    m.addMidiEvent(ev(1, 0x90, 64, 100));
    m.addMidiEvent(ev(2, 0x90, 67, 100));
    m.addMidiEvent(ev(3, 0x80, 64, 0));
    EXPECT_EQ(stack(m, 3), (std::vector<int>{60, 67}));
    EXPECT_EQ(m.getLastNote(3), 67);
    m.addMidiEvent(ev(4, 0x90, 60, 100));
    EXPECT_EQ(stack(m, 4), (std::vector<int>{67, 60}));
    EXPECT_EQ(m.getLastNote(4), 60);
    EXPECT_EQ(m.getLastNote(2), 67);
    EXPECT_TRUE(m.noteStackChanged(4));
    EXPECT_FALSE(m.noteStackChanged(4));
    EXPECT_TRUE(m.noteStackChanged(1));
}

TEST(MidiTracker, ControllersAndAllNotesOff)
{
    ZMIDIEvent m;
    m.addMidiEvent(ev(0, 0x90, 60, 100));
    m.addMidiEvent(ev(1, 0xB0, 123, 5));
    EXPECT_EQ(m.getHeldNotes(1), 1);
    EXPECT_EQ(m.getControllerValue(123, 1), 5);
    m.addMidiEvent(ev(2, 0xB3, 123, 0));
    EXPECT_EQ(m.getHeldNotes(2), 0);
    EXPECT_EQ(m.getLastNote(2), -1);
    m.setControllerNumber(123);
    m.setControllerNumber(200);
    EXPECT_EQ(m.getSelectedControllerValue(2), 0);
    EXPECT_EQ(m.getSelectedControllerValue(1), 5);
    m.flushEvents();
    EXPECT_EQ(m.getCurrentControllerValue(123), 0);
}

TEST(MidiTracker, PitchBend)
{
    ZMIDIEvent m;
    m.addMidiEvent(ev(0, 0xE0, 0, 64));
    EXPECT_EQ(m.getPitchBend(0), 8192);
    m.addMidiEvent(ev(3, 0xE0, 127, 127));
    EXPECT_EQ(m.getPitchBend(2), 8192);
    EXPECT_EQ(m.getPitchBend(3), 16383);
    m.flushEvents();
    EXPECT_EQ(m.getCurrentPitchBend(), 16383);
    m.reset();
    EXPECT_EQ(m.getCurrentPitchBend(), 8192);
}

TEST(MidiTracker, ReservedStorageIsNotReallocated)
{
    ZMIDIEvent m;
    m.reserve(256);
    const auto* before = m.noteInfo.snapshots.data();
    for (int o = 0; o < 256; ++o)
        m.addMidiEvent(ev(o, 0x90, o & 0x7F, (o & 1) ? 0 : 100));
    EXPECT_EQ(m.noteInfo.snapshots.data(), before);
    EXPECT_EQ(m.noteInfo.snapshotIndex.size(), 256u);
}

TEST(NoteStack, Operations)
{
    ZNoteMonoOrmo s;
    EXPECT_EQ(s.top(), -1);
    s.push(5);
    s.push(7);
    s.push(5);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.top(), 5);
    s.removeAt(0);
    EXPECT_EQ(s.top(), 5);
    EXPECT_EQ(s.notes[1], 0xFF);
    ZNoteMonoOrmo t = s;
    EXPECT_FALSE(t.differs(s));
    t.setNote(9, true);
    EXPECT_TRUE(t.differs(s));
    // 128 notes fill the stack exactly.
    ZNoteMonoOrmo full;
    for (int n = 0; n < 128; ++n)
        full.push(static_cast<std::uint8_t>(n));
    EXPECT_EQ(full.count, 128);
    EXPECT_EQ(full.top(), 127);
}

} // namespace
