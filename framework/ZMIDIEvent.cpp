/*
 * Records each audio block's MIDI input as per-offset snapshots, so that held notes, the note
 * stack, controller values and pitch bend can be read at any sample offset within the block. Each
 * of the three info classes keeps a start-of-block state in `current`, a vector of snapshots, and
 * an index from offset to snapshot; prepareSnapshot fills the index and snapshotAt reads it.
 * ZMIDIEvent decodes raw messages by status and routes them to the three records, and its getters
 * forward to them. Within a block, events must arrive in non-decreasing offset order. flushEvents
 * must end each block: it carries the last snapshot into `current` and clears the per-block
 * records.
 */
#include "ZMIDIEvent.h"

#include <algorithm>
#include <cstring>

namespace {

// The recording rule shared by the three info classes. Returns the snapshot that takes the change at offset o,
// appending what the rule appends, or -1 when the event comes before the block's latest event and is dropped.
template <typename PushCurrent, typename PushCopy>
int prepareSnapshot(std::vector<std::uint32_t>& index, int o, PushCurrent pushCurrent, PushCopy pushCopy)
{
    // A negative offset is treated as the block's first sample.
    if (o < 0)
        o = 0;
    // First event of the block. When o > 0, snapshot 0 is the unchanged start state and offsets
    // 0..o-1 point to it, so earlier queries still see the old state; snapshot 1 takes the change.
    // For o = 3 this gives snapshots {start, start} and index {0,0,0,1}, and returns 1.
    if (index.empty()) {
        std::uint32_t k = 0;
        if (o > 0) {
            pushCurrent();
            index.insert(index.end(), static_cast<std::size_t>(o), 0u);
            k = 1;
        }
        pushCurrent();
        index.push_back(k);
        return static_cast<int>(k);
    }
    // The index is dense, one entry per offset from 0, so its last position is the latest offset
    // recorded so far.
    const int last = static_cast<int>(index.size()) - 1;
    const std::uint32_t k = index[static_cast<std::size_t>(last)];
    // An event earlier than the latest one is dropped, because later offsets already depend on the
    // snapshots it would have to rewrite.
    if (o < last)
        return -1;
    // Several events at the same offset all change the same snapshot.
    if (o == last)
        return static_cast<int>(k);
    // A later offset gets a copy of the latest snapshot, and the gap offsets keep the old one.
    // Continuing the example with o = 5: snapshot 2 copies snapshot 1, and the index becomes
    // {0,0,0,1,1,2}.
    pushCopy(k);
    index.insert(index.end(), static_cast<std::size_t>(o - last - 1), k);
    index.push_back(k + 1);
    return static_cast<int>(k + 1);
}

// The snapshot valid at offset q, or -1 for the block's start state.
int snapshotAt(const std::vector<std::uint32_t>& index, int q)
{
    // With no event this block, the caller answers from its start state.
    if (index.empty())
        return -1;
    const int last = static_cast<int>(index.size()) - 1;
    // Offsets past the latest event see the final snapshot, and negative offsets see offset 0.
    q = std::clamp(q, 0, last);
    return static_cast<int>(index[static_cast<std::size_t>(q)]);
}

// Also bounds controller numbers, which share the 0..127 range.
bool validNote(int note)
{
    return note >= 0 && note < 128;
}

} // namespace

// ---- ZNoteMonoOrmo ----

void ZNoteMonoOrmo::clear()
{
    count = 0;
    // 0xFF marks unused slots, and removeAt keeps the tail filled with it.
    std::memset(notes, 0xFF, sizeof(notes));
}

void ZNoteMonoOrmo::push(std::uint8_t note)
{
    // Removing first keeps each note in the stack once and moves a re-struck note to the newest,
    // last position.
    remove(note);
    if (count < 128)
        notes[count++] = note;
}

void ZNoteMonoOrmo::remove(std::uint8_t note)
{
    for (int i = 0; i < count; ++i)
        if (notes[i] == note) {
            removeAt(i);
            return;
        }
}

void ZNoteMonoOrmo::removeAt(int position)
{
    if (position < 0 || position >= count)
        return;
    // Shifts the whole tail down, not just up to count, and then refills slot 127 with the marker.
    for (int i = position; i < 127; ++i)
        notes[i] = notes[i + 1];
    notes[127] = 0xFF;
    --count;
}

void ZNoteMonoOrmo::setNote(std::uint8_t note, bool on)
{
    if (on)
        push(note);
    else
        remove(note);
}

short ZNoteMonoOrmo::top() const
{
    // Gives the newest held note, which is last-note priority, or -1 when nothing is held.
    return count == 0 ? -1 : notes[count - 1];
}

bool ZNoteMonoOrmo::differs(const ZNoteMonoOrmo& other) const
{
    // Only the first count entries are compared; the slots past count are ignored.
    if (count != other.count)
        return true;
    for (int i = 0; i < count; ++i)
        if (notes[i] != other.notes[i])
            return true;
    return false;
}

// ---- ZMIDINoteInfo ----

ZMIDINoteInfo::ZMIDINoteInfo()
{
    reset();
}

void ZMIDINoteInfo::reserve(int frames)
{
    // Reserves one index entry per offset and one snapshot per offset plus the start snapshot,
    // which is the most prepareSnapshot can append in a block of that length; a zero or negative
    // length still reserves one.
    const std::size_t n = static_cast<std::size_t>(std::max(frames, 1));
    snapshotIndex.reserve(n);
    snapshots.reserve(n + 1);
    stackSnapshots.reserve(n + 1);
}

int ZMIDINoteInfo::snapshotFor(int offset)
{
    // Notes and stack are recorded in lockstep, so one index entry selects the matching snapshot
    // in both vectors.
    return prepareSnapshot(
        snapshotIndex, offset,
        [this] {
            snapshots.push_back(current);
            stackSnapshots.push_back(currentStack);
        },
        [this](std::uint32_t k) {
            snapshots.push_back(snapshots[k]);
            stackSnapshots.push_back(stackSnapshots[k]);
        });
}

const ZNoteSet& ZMIDINoteInfo::setAt(int offset) const
{
    const int k = snapshotAt(snapshotIndex, offset);
    // -1 means no event yet this block, so the start state answers.
    return k < 0 ? current : snapshots[static_cast<std::size_t>(k)];
}

const ZNoteMonoOrmo& ZMIDINoteInfo::stackAt(int offset) const
{
    const int k = snapshotAt(snapshotIndex, offset);
    return k < 0 ? currentStack : stackSnapshots[static_cast<std::size_t>(k)];
}

short ZMIDINoteInfo::getHeldNotes(int offset, std::uint8_t* buffer)
{
    const ZNoteSet& set = setAt(offset);
    short n = 0;
    // Writes in ascending note order; the buffer needs room for up to 128 notes.
    for (int note = 0; note < 128; ++note)
        if (set.test(note))
            buffer[n++] = static_cast<std::uint8_t>(note);
    return n;
}

// Reads the start-of-block state and ignores this block's events.
short ZMIDINoteInfo::getCurrentHeldNotes(std::uint8_t* buffer)
{
    short n = 0;
    for (int note = 0; note < 128; ++note)
        if (current.test(note))
            buffer[n++] = static_cast<std::uint8_t>(note);
    return n;
}

bool ZMIDINoteInfo::noteStackChanged(int offset)
{
    const ZNoteMonoOrmo& stack = stackAt(offset);
    // Each distinct stack is reported once: the compared copy changes only on a difference, so a
    // repeat call with the same state returns false.
    if (!stack.differs(reportedStack))
        return false;
    reportedStack = stack;
    return true;
}

short ZMIDINoteInfo::getNoteStack(int offset, std::uint8_t* buffer)
{
    const ZNoteMonoOrmo& stack = stackAt(offset);
    // Zeroes all 128 bytes, so entries past count read as 0 rather than the 0xFF marker.
    std::memset(buffer, 0, 128);
    for (int i = 0; i < stack.count; ++i)
        buffer[i] = stack.notes[i];
    return stack.count;
}

// Unlike flushEvents, this also forgets held notes and the last reported stack.
void ZMIDINoteInfo::reset()
{
    current = ZNoteSet{};
    currentStack.clear();
    reportedStack.clear();
    snapshotIndex.clear();
    snapshots.clear();
    stackSnapshots.clear();
}

void ZMIDINoteInfo::flushEvents()
{
    // The last snapshot is the block's end state and becomes the next block's start. Without this
    // call, offsets would keep growing across blocks and events at smaller offsets would be
    // dropped.
    if (!snapshots.empty()) {
        current = snapshots.back();
        currentStack = stackSnapshots.back();
    }
    snapshotIndex.clear();
    snapshots.clear();
    stackSnapshots.clear();
}

void ZMIDINoteInfo::addNoteEvent(int, int note, int velocity, int offset)
{
    if (!validNote(note))
        return;
    const int k = snapshotFor(offset);
    if (k < 0)
        return;
    // A velocity of 0 counts as a note-off, as MIDI note-on messages use it.
    const bool on = velocity > 0;
    snapshots[static_cast<std::size_t>(k)].set(note, on);
    stackSnapshots[static_cast<std::size_t>(k)].setNote(static_cast<std::uint8_t>(note), on);
}

void ZMIDINoteInfo::allNotesOff(int offset)
{
    const int k = snapshotFor(offset);
    if (k < 0)
        return;
    // Empties the set and the stack at this offset; later offsets copy from here, so they start
    // empty too.
    snapshots[static_cast<std::size_t>(k)] = ZNoteSet{};
    stackSnapshots[static_cast<std::size_t>(k)].clear();
}

short ZMIDINoteInfo::getLastNote(int offset)
{
    return stackAt(offset).top();
}

// ---- ZMIDIControlChangeInfo ----

ZMIDIControlChangeInfo::ZMIDIControlChangeInfo()
{
    reset();
}

void ZMIDIControlChangeInfo::reserve(int frames)
{
    const std::size_t n = static_cast<std::size_t>(std::max(frames, 1));
    snapshotIndex.reserve(n);
    snapshots.reserve(n + 1);
}

void ZMIDIControlChangeInfo::reset()
{
    // Every controller starts at 0.
    current.fill(0);
    snapshotIndex.clear();
    snapshots.clear();
}

void ZMIDIControlChangeInfo::flushEvents()
{
    if (!snapshots.empty())
        current = snapshots.back();
    snapshotIndex.clear();
    snapshots.clear();
}

std::uint8_t ZMIDIControlChangeInfo::getControllerValue(int controller, int offset)
{
    // Controller numbers outside 0..127 read as 0.
    if (!validNote(controller))
        return 0;
    const int k = snapshotAt(snapshotIndex, offset);
    return k < 0 ? current[static_cast<std::size_t>(controller)]
                 : snapshots[static_cast<std::size_t>(k)][static_cast<std::size_t>(controller)];
}

void ZMIDIControlChangeInfo::addEvent(int, int controller, int value, int offset)
{
    if (!validNote(controller))
        return;
    const int k = prepareSnapshot(
        snapshotIndex, offset, [this] { snapshots.push_back(current); },
        [this](std::uint32_t j) { snapshots.push_back(snapshots[j]); });
    // The value is masked to 7 bits, so 200 is stored as 72.
    if (k >= 0)
        snapshots[static_cast<std::size_t>(k)][static_cast<std::size_t>(controller)] =
            static_cast<std::uint8_t>(value & 0x7F);
}

// ---- ZMIDIPitchBendInfo ----

ZMIDIPitchBendInfo::ZMIDIPitchBendInfo()
{
    reset();
}

void ZMIDIPitchBendInfo::reserve(int frames)
{
    const std::size_t n = static_cast<std::size_t>(std::max(frames, 1));
    snapshotIndex.reserve(n);
    snapshots.reserve(n + 1);
}

void ZMIDIPitchBendInfo::reset()
{
    // 8192 is the centre of the 14-bit range, meaning no bend.
    current = 8192;
    snapshotIndex.clear();
    snapshots.clear();
}

void ZMIDIPitchBendInfo::flushEvents()
{
    if (!snapshots.empty())
        current = snapshots.back();
    snapshotIndex.clear();
    snapshots.clear();
}

std::uint16_t ZMIDIPitchBendInfo::getPitchBend(int offset)
{
    const int k = snapshotAt(snapshotIndex, offset);
    return k < 0 ? current : snapshots[static_cast<std::size_t>(k)];
}

void ZMIDIPitchBendInfo::addEvent(int, int lsb, int msb, int offset)
{
    const int k = prepareSnapshot(
        snapshotIndex, offset, [this] { snapshots.push_back(current); },
        [this](std::uint32_t j) { snapshots.push_back(snapshots[j]); });
    // Joins two 7-bit bytes: lsb 0 and msb 64 give 8192, and the maximum is 127*128+127 = 16383,
    // so the value always fits the short returned by ZMIDIEvent.
    if (k >= 0)
        snapshots[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>((msb & 0x7F) * 128 + (lsb & 0x7F));
}

// ---- ZMIDIEvent ----

void ZMIDIEvent::reserve(int frames)
{
    noteInfo.reserve(frames);
    controlInfo.reserve(frames);
    pitchBendInfo.reserve(frames);
}

short ZMIDIEvent::getHeldNotes(int offset)
{
    // Fills the shared noteBuffer. getNoteStack writes the same buffer, so read it through
    // getBufferedNote before making the other call.
    return getHeldNotes(offset, noteBuffer);
}

short ZMIDIEvent::getNoteStack(int offset)
{
    return noteInfo.getNoteStack(offset, noteBuffer);
}

std::uint8_t ZMIDIEvent::getBufferedNote(short i)
{
    // Indices outside 0..127 read 0.
    return i >= 0 && i < 128 ? noteBuffer[i] : 0;
}

short ZMIDIEvent::getHeldNotes(int offset, std::uint8_t* buffer)
{
    return noteInfo.getHeldNotes(offset, buffer);
}

short ZMIDIEvent::getCurrentHeldNotes(std::uint8_t* buffer)
{
    return noteInfo.getCurrentHeldNotes(buffer);
}

short ZMIDIEvent::getLastNote(int offset)
{
    return noteInfo.getLastNote(offset);
}

bool ZMIDIEvent::noteStackChanged(int offset)
{
    return noteInfo.noteStackChanged(offset);
}

void ZMIDIEvent::setControllerNumber(short n)
{
    // Out-of-range numbers leave the selection unchanged.
    if (n >= 0 && n <= 127)
        selectedController = static_cast<std::uint8_t>(n);
}

std::uint8_t ZMIDIEvent::getControllerValue(short controller, int offset)
{
    return controlInfo.getControllerValue(controller, offset);
}

std::uint8_t ZMIDIEvent::getCurrentControllerValue(short controller)
{
    // Gives the start-of-block value and ignores this block's events.
    return validNote(controller) ? controlInfo.current[static_cast<std::size_t>(controller)] : 0;
}

std::uint8_t ZMIDIEvent::getSelectedControllerValue(int offset)
{
    return getControllerValue(selectedController, offset);
}

short ZMIDIEvent::getPitchBend(int offset)
{
    return static_cast<short>(pitchBendInfo.getPitchBend(offset));
}

short ZMIDIEvent::getCurrentPitchBend()
{
    return static_cast<short>(pitchBendInfo.current);
}

void ZMIDIEvent::reset()
{
    noteInfo.reset();
    controlInfo.reset();
    pitchBendInfo.reset();
}

void ZMIDIEvent::flushEvents()
{
    // Call this once after every block.
    noteInfo.flushEvents();
    controlInfo.flushEvents();
    pitchBendInfo.flushEvents();
}

void ZMIDIEvent::addNoteEvent(int status, int note, int velocity, int offset)
{
    noteInfo.addNoteEvent(status, note, velocity, offset);
}

void ZMIDIEvent::addMidiEvent(const VstMidiEvent& event)
{
    // Only the high nibble is kept, so the channel is discarded and all channels merge.
    const int status = static_cast<unsigned char>(event.midiData[0]) & 0xF0;
    const int d1 = static_cast<unsigned char>(event.midiData[1]) & 0x7F;
    const int d2 = static_cast<unsigned char>(event.midiData[2]) & 0x7F;
    const int offset = event.deltaFrames;
    switch (status) {
    case 0x90:
        noteInfo.addNoteEvent(status, d1, d2, offset);
        break;
    case 0x80:
        // A note-off's release velocity is replaced with 0, so the message removes the note.
        noteInfo.addNoteEvent(status, d1, 0, offset);
        break;
    case 0xB0:
        controlInfo.addEvent(0xB0, d1, d2, offset);
        // Controller 123 with value 0 is the MIDI All Notes Off message; its controller value has
        // already been recorded above.
        if (d1 == 123 && d2 == 0)
            noteInfo.allNotesOff(offset);
        break;
    case 0xE0:
        // For pitch bend, the first data byte holds the low 7 bits and the second the high 7 bits.
        pitchBendInfo.addEvent(0xE0, d1, d2, offset);
        break;
    // Other messages, such as aftertouch, program change and system messages, are ignored.
    default:
        break;
    }
}

void ZMIDIEvent::allNotesOff(int offset)
{
    noteInfo.allNotesOff(offset);
}
