// Sample-accurate MIDI input state: held notes (set and last-note-priority stack), controllers and pitch bend.
// All channels are merged. Every operation runs on the audio thread.
#pragma once

#include "vst2.h"

#include <array>
#include <cstdint>
#include <vector>

// The held-note stack, oldest first; a note is never in it twice.
class ZNoteMonoOrmo
{
public:
    ZNoteMonoOrmo() { clear(); }
    virtual ~ZNoteMonoOrmo() = default;
    ZNoteMonoOrmo(const ZNoteMonoOrmo&) = default;
    ZNoteMonoOrmo& operator=(const ZNoteMonoOrmo&) = default;

    virtual void clear();
    void push(std::uint8_t note);
    void remove(std::uint8_t note);
    void removeAt(int position);
    void setNote(std::uint8_t note, bool on);
    short top() const;
    bool differs(const ZNoteMonoOrmo& other) const;

    std::int16_t count = 0;
    std::uint8_t notes[128];
};

// 128 held-note bits.
struct ZNoteSet
{
    std::uint64_t bits[2] = {0, 0};
    bool test(int note) const { return (bits[note >> 6] >> (note & 63)) & 1u; }
    void set(int note, bool on)
    {
        const std::uint64_t mask = std::uint64_t{1} << (note & 63);
        if (on)
            bits[note >> 6] |= mask;
        else
            bits[note >> 6] &= ~mask;
    }
};

class ZMIDINoteInfo
{
public:
    ZMIDINoteInfo();
    virtual ~ZMIDINoteInfo() = default;

    virtual short getHeldNotes(int offset, std::uint8_t* buffer);
    virtual short getCurrentHeldNotes(std::uint8_t* buffer);
    virtual bool noteStackChanged(int offset);
    virtual short getNoteStack(int offset, std::uint8_t* buffer);
    virtual void reset();
    virtual void flushEvents();
    virtual void addNoteEvent(int status, int note, int velocity, int offset);
    virtual void allNotesOff(int offset);
    virtual short getLastNote(int offset);

    // Storage for a block of `frames` samples, so that no event of such a block allocates.
    void reserve(int frames);

    std::vector<std::uint32_t> snapshotIndex;
    ZNoteSet current;
    std::vector<ZNoteSet> snapshots;
    ZNoteMonoOrmo currentStack;
    std::vector<ZNoteMonoOrmo> stackSnapshots;
    ZNoteMonoOrmo reportedStack;

private:
    // Applies a change at offset o: the snapshot to change is returned, created as the recording rule says; null
    // when the event is dropped.
    int snapshotFor(int offset);
    const ZNoteSet& setAt(int offset) const;
    const ZNoteMonoOrmo& stackAt(int offset) const;
};

class ZMIDIControlChangeInfo
{
public:
    ZMIDIControlChangeInfo();
    virtual ~ZMIDIControlChangeInfo() = default;

    virtual void reset();
    virtual void flushEvents();
    virtual std::uint8_t getControllerValue(int controller, int offset);
    virtual void addEvent(int status, int controller, int value, int offset);

    void reserve(int frames);

    std::vector<std::uint32_t> snapshotIndex;
    std::array<std::uint8_t, 128> current;
    std::vector<std::array<std::uint8_t, 128>> snapshots;
};

class ZMIDIPitchBendInfo
{
public:
    ZMIDIPitchBendInfo();
    virtual ~ZMIDIPitchBendInfo() = default;

    virtual void reset();
    virtual void flushEvents();
    virtual std::uint16_t getPitchBend(int offset);
    virtual void addEvent(int status, int lsb, int msb, int offset);

    void reserve(int frames);

    std::vector<std::uint32_t> snapshotIndex;
    std::uint16_t current;
    std::vector<std::uint16_t> snapshots;
};

class ZMIDIEvent
{
public:
    ZMIDIEvent() = default;
    virtual ~ZMIDIEvent() = default;
    ZMIDIEvent(const ZMIDIEvent&) = delete;
    ZMIDIEvent& operator=(const ZMIDIEvent&) = delete;

    virtual short getHeldNotes(int offset);
    virtual short getNoteStack(int offset);
    virtual std::uint8_t getBufferedNote(short i);
    virtual short getHeldNotes(int offset, std::uint8_t* buffer);
    virtual short getCurrentHeldNotes(std::uint8_t* buffer);
    virtual short getLastNote(int offset);
    virtual bool noteStackChanged(int offset);
    virtual void setControllerNumber(short n);
    virtual std::uint8_t getControllerValue(short controller, int offset);
    virtual std::uint8_t getCurrentControllerValue(short controller);
    virtual std::uint8_t getSelectedControllerValue(int offset);
    virtual short getPitchBend(int offset);
    virtual short getCurrentPitchBend();
    virtual void reset();
    virtual void flushEvents();
    virtual void addNoteEvent(int status, int note, int velocity, int offset);
    virtual void addMidiEvent(const VstMidiEvent& event);
    virtual void allNotesOff(int offset);

    // Storage for blocks of up to `frames` samples; called outside the audio thread.
    void reserve(int frames);

    ZMIDINoteInfo noteInfo;
    ZMIDIControlChangeInfo controlInfo;
    ZMIDIPitchBendInfo pitchBendInfo;
    std::uint8_t noteBuffer[128] = {};
    std::uint8_t selectedController = 0;
};
