#pragma once

#include <atomic>
#include <cstdint>

// Which of the twelve pitch classes are correction targets, and how that is decided: by key and scale, by a custom
// note set, by the MIDI notes held, or by the last MIDI note. One instance is shared by the plug-in, its core, its
// editor and the keyboard display. Pitch classes are absolute (0 = C); the scale masks and the custom set are
// stored by degree relative to the key, so the custom set moves with the key.
//
// No locks: the audio thread writes the MIDI state, the GUI thread edits the custom set and polls the change flags,
// parameters write key, scale and mode from whichever thread. Every field is a relaxed atomic of its own, which is
// what the design needs (single bytes and words, no invariant across fields) and keeps it defined C++.
class NoteSelection
{
public:
    enum Scale : std::int16_t { kChromatic = 0, kMajor = 1, kMinor = 2, kCustom = 3 };
    enum MidiControlMode : std::int16_t { kMidiOff = 0, kMidiAsScale = 1, kMidiAsNote = 2 };
    enum EditAction : std::int16_t { kEditPlain = 0, kEditSolo = 1, kEditTemporarySolo = 2 };

    // Degree flags of the fixed scales, 1 = enabled.
    static const bool kScaleMasks[3][12];

    NoteSelection();
    NoteSelection(const NoteSelection&) = delete;
    NoteSelection& operator=(const NoteSelection&) = delete;

    // false when unchanged. A key outside 0..11 is reduced modulo 12.
    bool setKey(std::int16_t key);
    // false when unchanged or outside 0..3.
    bool setScale(std::int16_t scale);
    bool setMidiControlMode(std::int16_t mode);
    std::int16_t getMidiControlMode() const { return mMode.load(kOrder); }
    std::int16_t getKey() const { return mKey.load(kOrder); }
    std::int16_t getScale() const { return mScale.load(kOrder); }

    // Audio thread (MIDI state).
    void setMidiNote(std::int16_t note);
    std::int16_t getMidiNote() const { return mMidiNote.load(kOrder); }
    void clearHeldNotes();
    void addHeldNote(std::int16_t note);
    void markHeldChanged();

    // GUI thread polls.
    bool takeHeldChanged();
    bool takeModeChanged();
    bool takeCustomChanged();

    // The answer of the current MIDI control mode.
    bool isNoteEnabled(std::int16_t pc) const;
    // The key-and-scale (or custom) answer, whatever the MIDI control mode: what correction aims at once MIDI
    // control is off again.
    bool isKeyNoteEnabled(std::int16_t pc) const;
    // Edits the custom set, first making it effective (copied from the current scale) if it is not.
    void setCustomNote(std::int16_t pc, bool on);
    // Edits the custom set without making it effective.
    void setCustomBit(std::int16_t pc, bool on);
    bool isCustomNote(std::int16_t pc) const;
    bool isCustomSetEffective() const { return mEffective.load(kOrder) == kCustom; }

    // Mouse editing of the keys; pc = -1 is "over no key". GUI thread.
    void beginKeyEdit(std::int16_t pc, std::int16_t action);
    void dragKeyEdit(std::int16_t pc, std::int16_t action);
    void endKeyEdit(std::int16_t pc, std::int16_t action);
    std::int16_t getEditState() const { return mEditState; }

private:
    static constexpr std::memory_order kOrder = std::memory_order_relaxed;

    int degree(std::int16_t pc) const;
    bool effectiveFlag(int degree) const;
    void solo(std::int16_t pc);
    void takeSnapshot();
    void restore();

    std::atomic<std::int16_t> mEffective; // row of kScaleMasks, or kCustom for the custom set
    std::atomic<bool> mCustom[12];        // by degree
    std::atomic<bool> mHeld[12];          // by pitch class
    std::atomic<std::int16_t> mKey;
    std::atomic<std::int16_t> mScale;
    std::atomic<std::int16_t> mMode;
    std::atomic<std::int16_t> mMidiNote;
    std::atomic<bool> mHeldChanged;
    std::atomic<bool> mModeChanged;
    std::atomic<bool> mCustomChanged;
    // Key editing belongs to the GUI thread alone.
    std::int16_t mEditState = 0;
    bool mPaintValue = false;
    bool mSnapshot[12] = {};
};
