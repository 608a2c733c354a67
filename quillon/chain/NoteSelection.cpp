#include "NoteSelection.h"

namespace {

inline int mod12(int v)
{
    const int r = v % 12;
    return r < 0 ? r + 12 : r;
}

} // namespace

const bool NoteSelection::kScaleMasks[3][12] = {
    // By degree from the key, 0..11. The minor scale has the major seventh.
    {true, true, true, true, true, true, true, true, true, true, true, true},      // Chromatic: all twelve
    {true, false, true, false, true, true, false, true, false, true, false, true}, // Major: 0 2 4 5 7 9 11
    {true, false, true, true, false, true, false, true, true, false, false, true}, // Minor: 0 2 3 5 7 8 11
};

NoteSelection::NoteSelection()
    : mEffective(kChromatic), mKey(0), mScale(kChromatic), mMode(kMidiOff), mMidiNote(-1), mHeldChanged(false),
      mModeChanged(false), mCustomChanged(false)
{
    for (int d = 0; d < 12; ++d) {
        mCustom[d].store(kScaleMasks[kChromatic][d], kOrder);
        mHeld[d].store(false, kOrder);
    }
}

int NoteSelection::degree(std::int16_t pc) const
{
    return mod12(pc - mKey.load(kOrder) + 12);
}

bool NoteSelection::effectiveFlag(int deg) const
{
    const std::int16_t effective = mEffective.load(kOrder);
    if (effective >= 0 && effective < kCustom)
        return kScaleMasks[effective][deg];
    return mCustom[deg].load(kOrder);
}

bool NoteSelection::setKey(std::int16_t key)
{
    const auto k = static_cast<std::int16_t>(mod12(key));
    if (k == mKey.load(kOrder))
        return false;
    mKey.store(k, kOrder);
    return true;
}

bool NoteSelection::setScale(std::int16_t scale)
{
    if (scale < kChromatic || scale > kCustom)
        return false;
    const std::int16_t old = mScale.load(kOrder);
    if (scale == old)
        return false;
    if (scale == kCustom || old == kCustom)
        mCustomChanged.store(true, kOrder);
    mScale.store(scale, kOrder);
    mEffective.store(scale, kOrder);
    return true;
}

bool NoteSelection::setMidiControlMode(std::int16_t mode)
{
    const std::int16_t old = mMode.load(kOrder);
    if (mode == old)
        return false;
    if (mode == kMidiOff || old == kMidiOff)
        mModeChanged.store(true, kOrder);
    mMode.store(mode, kOrder);
    if (mode != kMidiOff)
        mHeldChanged.store(false, kOrder);
    return true;
}

void NoteSelection::setMidiNote(std::int16_t note)
{
    mMidiNote.store(note, kOrder);
}

void NoteSelection::clearHeldNotes()
{
    for (auto& h : mHeld)
        h.store(false, kOrder);
}

void NoteSelection::addHeldNote(std::int16_t note)
{
    mHeld[mod12(note)].store(true, kOrder);
}

void NoteSelection::markHeldChanged()
{
    if (mMode.load(kOrder) != kMidiOff)
        mHeldChanged.store(true, kOrder);
}

bool NoteSelection::takeHeldChanged()
{
    if (mHeldChanged.load(kOrder) && mMode.load(kOrder) != kMidiOff) {
        mHeldChanged.store(false, kOrder);
        return true;
    }
    return false;
}

bool NoteSelection::takeModeChanged()
{
    return mModeChanged.exchange(false, kOrder);
}

bool NoteSelection::takeCustomChanged()
{
    return mCustomChanged.exchange(false, kOrder);
}

bool NoteSelection::isNoteEnabled(std::int16_t pc) const
{
    switch (mMode.load(kOrder)) {
    case kMidiOff:
        return isKeyNoteEnabled(pc);
    case kMidiAsScale:
        return mHeld[mod12(pc)].load(kOrder);
    case kMidiAsNote: {
        const std::int16_t note = mMidiNote.load(kOrder);
        return note >= 0 && note % 12 == pc;
    }
    default:
        return false;
    }
}

bool NoteSelection::isKeyNoteEnabled(std::int16_t pc) const
{
    return effectiveFlag(degree(pc));
}

void NoteSelection::setCustomNote(std::int16_t pc, bool on)
{
    if (mEffective.load(kOrder) != kCustom) {
        for (int d = 0; d < 12; ++d)
            mCustom[d].store(effectiveFlag(d), kOrder);
        mEffective.store(kCustom, kOrder);
    }
    mCustom[degree(pc)].store(on, kOrder);
}

void NoteSelection::setCustomBit(std::int16_t pc, bool on)
{
    mCustom[degree(pc)].store(on, kOrder);
}

bool NoteSelection::isCustomNote(std::int16_t pc) const
{
    return mCustom[degree(pc)].load(kOrder);
}

void NoteSelection::solo(std::int16_t pc)
{
    setCustomNote(pc, true);
    for (std::int16_t j = 0; j < 12; ++j)
        if (j != pc)
            setCustomNote(j, false);
}

void NoteSelection::takeSnapshot()
{
    for (std::int16_t j = 0; j < 12; ++j)
        mSnapshot[j] = isNoteEnabled(j);
}

void NoteSelection::restore()
{
    for (std::int16_t j = 0; j < 12; ++j)
        if (mSnapshot[j])
            setCustomNote(j, true);
    for (std::int16_t j = 0; j < 12; ++j)
        if (!mSnapshot[j])
            setCustomNote(j, false);
}

void NoteSelection::beginKeyEdit(std::int16_t pc, std::int16_t action)
{
    mPaintValue = pc != -1 ? !isNoteEnabled(pc) : false;
    if (action == kEditSolo) {
        if (pc != -1)
            solo(pc);
        mEditState = kEditSolo;
    } else if (action == kEditTemporarySolo) {
        takeSnapshot();
        if (pc != -1)
            solo(pc);
        mEditState = kEditTemporarySolo;
    } else {
        if (pc != -1)
            setCustomNote(pc, mPaintValue);
        mEditState = action;
    }
}

void NoteSelection::dragKeyEdit(std::int16_t pc, std::int16_t action)
{
    if (mEditState == kEditSolo) {
        if (pc != -1)
            solo(pc);
    } else if (action == kEditTemporarySolo) {
        if (mEditState != kEditTemporarySolo)
            takeSnapshot();
        if (pc != -1)
            solo(pc);
        mEditState = kEditTemporarySolo;
    } else if (mEditState == kEditTemporarySolo) {
        restore();
        mPaintValue = pc != -1 ? isNoteEnabled(pc) : false;
        mEditState = kEditPlain;
    } else {
        if (pc != -1)
            setCustomNote(pc, mPaintValue);
        mEditState = kEditPlain;
    }
}

void NoteSelection::endKeyEdit(std::int16_t, std::int16_t)
{
    if (mEditState == kEditTemporarySolo)
        restore();
    mEditState = kEditPlain;
}
