#include "TemplatePlugin.h"

#include "ChainLimits.h"
#include "NoteSelection.h"
#include "PitchCorrector.h"
#include "gui/ZGuiEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace quillon;

// The editor's background is bitmap 500 of the library's resources.
int getBackgroundBitmapId()
{
    return 500;
}

namespace {

constexpr VstInt32 kUniqueId = ('2' << 24) | ('x' << 16) | ('9' << 8) | '1';

// Limits in normalised units: each Lo at most note 116, each Hi at least note 11, Hi at least 11 notes above Lo.
constexpr float kLoMax = 116.0f / 127.0f;
constexpr float kHiMin = 11.0f / 127.0f;
constexpr float kLimitGap = 11.0f / 127.0f;

int groupRow(int index)
{
    return index % kGroupSize;
}

bool isSceneOrLiveRow(int index, int row)
{
    return index >= 0 && index < 4 * kGroupSize && groupRow(index) == row;
}

// Slot of a limit parameter in the interlock values: 5, 6, 21, 22, 37, 38, 53, 54.
int interlockSlot(int index)
{
    return 2 * (index / kGroupSize) + (groupRow(index) - kLoLimit);
}

VstInt32 latencyFrames(double rate)
{
    return static_cast<VstInt32>(rate * 0.04);
}

} // namespace

PitchCorrector* TemplatePlugin::createPluginCore(ZAudioEffect* effect)
{
    return new PitchCorrector(effect);
}

TemplatePlugin::TemplatePlugin(audioMasterCallback host) : ZAudioEffect(host, kNumPrograms, kNumParams, kNumMeters)
{
    setNumInputs(1);
    setNumOutputs(1);
    setUniqueID(kUniqueId);
    canMono();
    canProcessReplacing();
    hasVu();
    setInitialDelay(latencyFrames(sampleRate));
    mVuValue = 0.0f;
    PitchCorrector* corrector = createPluginCore(this);
    core = corrector;
    mProgramGuard = false;
    mNoteSelection = new NoteSelection();
    corrector->setNoteSelection(mNoteSelection);
    initParameters(kNumParams, kNumPrograms);
    setProgram(0);
    if (core->wantsMidi()) {
        createMidiTracker();
        suspend();
    }
    for (std::atomic<float>& v : mInterlockValues)
        v.store(0.0f, std::memory_order_relaxed);
}

TemplatePlugin::~TemplatePlugin()
{
    // An editor shares the note selection and may still reach the core while it goes: take it down first.
    delete editor;
    editor = nullptr;
    delete core;
    core = nullptr;
    delete mNoteSelection;
    mNoteSelection = nullptr;
}

PitchCorrector* TemplatePlugin::getPitchCorrector() const
{
    return static_cast<PitchCorrector*>(core);
}

void TemplatePlugin::initParameters(short paramCount, short programCount)
{
    addParameters(paramCount, kQuillonParams);
    loadFactoryPrograms(kQuillonPrograms, programCount);
}

float TemplatePlugin::applyParameter(int index, float value)
{
    setParamValue(static_cast<short>(index), value);
    const float plain = toPlain(index, value);
    if (mNoteSelection != nullptr && (index == kKey || index == kScale || index == kCustomMask || index == kMidiKbCtrl))
        applyNoteSelection(index, plain);
    else
        sendCoreParameter(index, plain);
    return plain;
}

// The note selection is the plug-in's as much as the core's: the editor and the custom-set logic read it right after
// a change. It changes here, at once; the core's target takes the answer as it stands after this change, so that the
// block boundary sees the same as when the core itself set the selection.
void TemplatePlugin::applyNoteSelection(int index, float plain)
{
    if (index == kMidiKbCtrl) {
        const int mode = static_cast<int>(plain);
        const int m = mode == 1 || mode == 2 ? mode : 0;
        mNoteSelection->setMidiControlMode(static_cast<std::int16_t>(m));
        sendCoreCommand({PitchCorrector::kMidiModeCommand, m, 0.0f, 0});
        return;
    }
    if (index == kKey) {
        mNoteSelection->setKey(static_cast<std::int16_t>(plain));
    } else if (index == kScale) {
        mNoteSelection->setScale(static_cast<std::int16_t>(plain));
    } else {
        const int mask = std::clamp(static_cast<int>(plain + 0.5f), 0, 4095);
        for (int pc = 0; pc < 12; ++pc)
            mNoteSelection->setCustomBit(static_cast<std::int16_t>(pc), ((mask >> pc) & 1) != 0);
    }
    std::uint32_t keyNotes = 0;
    for (int pc = 0; pc < 12; ++pc)
        if (mNoteSelection->isKeyNoteEnabled(static_cast<std::int16_t>(pc)))
            keyNotes |= 1u << pc;
    sendCoreCommand({PitchCorrector::kKeyNotesCommand, index, 0.0f, keyNotes});
}

float TemplatePlugin::setParamValueAndPlain(int index, float value)
{
    setParamValue(static_cast<short>(index), value);
    return toPlain(index, value);
}

void TemplatePlugin::storeScene(int n)
{
    if (n < 0 || n >= kNumScenes)
        return;
    for (int i = 0; i < kGroupSize; ++i)
        setParamValueAndPlain(kGroupSize * (n + 1) + i, getParamValue(static_cast<short>(i)));
}

void TemplatePlugin::recallScene(int n)
{
    if (n < 0 || n >= kNumScenes)
        return;
    for (int i = 0; i < kGroupSize; ++i)
        setParamValueAndPlain(i, getParamValue(static_cast<short>(kGroupSize * (n + 1) + i)));
    applyLiveGroup();
}

bool TemplatePlugin::liveGroupHolds(int n)
{
    if (n < 0 || n >= kNumScenes)
        return false;
    for (int i = 0; i < kGroupSize; ++i)
        if (getParamValue(static_cast<short>(i)) != getParamValue(static_cast<short>(kGroupSize * (n + 1) + i)))
            return false;
    return true;
}

void TemplatePlugin::applyLiveGroup()
{
    const float lo = getParamValue(kLoLimit);
    const float hi = getParamValue(kHiLimit);
    for (int i = 0; i <= kMTuneOut; ++i) {
        if (i == kLoLimit || i == kHiLimit) {
            if (lo <= hi)
                applyParameter(i, i == kLoLimit ? lo : hi);
            else
                // A crossed pair opens the range fully, for the core only: the records keep the scene's values.
                sendCoreParameter(i, toPlain(i, i == kLoLimit ? 0.0f : 1.0f));
            continue;
        }
        applyParameter(i, getParamValue(static_cast<short>(i)));
    }
}

void TemplatePlugin::setInterlockValue(int index, float value)
{
    mInterlockValues[interlockSlot(index)].store(value, std::memory_order_relaxed);
}

void TemplatePlugin::setLoLimit(int index, float value)
{
    const int partner = index + 1;
    value = std::fmin(value, kLoMax);
    const float m = std::fmin(value + kLimitGap, 1.0f);
    const bool movesPartner = getParamValue(static_cast<short>(partner)) < m;
    // A program load has already put the value in the record, and the core must still get it; a crossed pair the
    // core holds opened up is set straight again.
    if (mProgramGuard || movesPartner || getParamValue(static_cast<short>(index)) != value)
        applyParameter(index, value);
    if (movesPartner) {
        applyParameter(partner, m);
        setInterlockValue(partner, m);
    }
}

void TemplatePlugin::setHiLimit(int index, float value)
{
    const int partner = index - 1;
    value = std::fmax(value, kHiMin);
    const float m = std::fmax(value - kLimitGap, 0.0f);
    const bool movesPartner = getParamValue(static_cast<short>(partner)) > m;
    if (mProgramGuard || movesPartner || getParamValue(static_cast<short>(index)) != value)
        applyParameter(index, value);
    if (movesPartner) {
        applyParameter(partner, m);
        setInterlockValue(partner, m);
    }
}

// Editing the custom set from the keyboard makes it the effective set before the editor sends the mask; only then
// does the mask switch "Scale" to Custom. A program load or a host restoring its saved values sets the mask with
// another scale in force, and that scale stays.
void TemplatePlugin::setCustomMask(float value)
{
    applyParameter(kCustomMask, value);
    if (mProgramGuard || mNoteSelection == nullptr)
        return;
    if (mNoteSelection->isCustomSetEffective() && mNoteSelection->getScale() != NoteSelection::kCustom)
        applyParameter(kScale, toNormalized(kScale, static_cast<float>(kScaleCustom)));
}

// The custom set is kept by degree and moves with the key; the mask record names pitch classes, so it follows, and
// a saved mask restores the same notes under the saved key.
void TemplatePlugin::syncCustomMask()
{
    if (mNoteSelection == nullptr)
        return;
    int mask = 0;
    for (int pc = 0; pc < 12; ++pc)
        if (mNoteSelection->isCustomNote(static_cast<std::int16_t>(pc)))
            mask |= 1 << pc;
    if (mask != static_cast<int>(getPlainValue(kCustomMask) + 0.5f))
        setParamValueAndPlain(kCustomMask, toNormalized(kCustomMask, static_cast<float>(mask)));
}

void TemplatePlugin::setParameter(VstInt32 index, float value)
{
    if (index != kAboutButtonTag && (index < 0 || index >= kNumParams))
        return;
    if (!(value >= 0.0f))
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;

    // A value set again is no edit, and sets off none of an edit's side effects: a host that writes back every value
    // it saved, in index order, or echoes what it is told, must find the same plug-in afterwards. A program load
    // has put its values in the records already and still makes every side effect.
    const bool setAgain =
        !mProgramGuard && index >= 0 && index < kNumParams && getParamValue(static_cast<short>(index)) == value;

    // Editing a live parameter while a scene is selected returns the selector to "EDITBUF".
    if (!mProgramGuard && !setAgain && index >= 0 && index < kGroupSize && getPlainValue(kSceneSw) != 0.0f)
        setParameter(kSceneSw, 0.0f);

    if (index == kScale) {
        mLastScale = value;
    } else if (index == kGlobal73 && !setAgain) {
        if (getPlainValue(kSceneSw) == 0.0f)
            setParameter(kScale, mLastScale);
        setParameter(kStoreMode, 0.0f);
    }

    // The store mode is a one-shot: any other change ends it.
    if (getPlainValue(kStoreMode) != 0.0f && index != kSceneSw && index != kStoreMode && !setAgain)
        setParamValueAndPlain(kStoreMode, 0.0f);

    if (setAgain && index != kSceneSw && !isSceneOrLiveRow(index, kLoLimit) && !isSceneOrLiveRow(index, kHiLimit)) {
        // The core already runs on this value: sent again, some of its setters restart what they drive ("PitDetect"
        // the pitch smoothers, "PitCorrect" the hold), and the sound would change with nothing changed.
    } else if (isSceneOrLiveRow(index, kLoLimit)) {
        setLoLimit(index, value);
    } else if (isSceneOrLiveRow(index, kHiLimit)) {
        setHiLimit(index, value);
    } else if (index == kCustomMask) {
        setCustomMask(value);
    } else if (index == kKey) {
        applyParameter(kKey, value);
        if (!mProgramGuard)
            syncCustomMask();
    } else if (index == kSceneSw) {
        // The scene already selected, set again by a host restoring or echoing its values, recalls nothing and
        // leaves Bypass as it is; a program load still recalls its scene, and store mode still stores.
        if (setAgain && getPlainValue(kStoreMode) == 0.0f) {
            if (auto* ed = guiEditor())
                ed->postUpdate();
            return;
        }
        const float plain = setParamValueAndPlain(kSceneSw, value);
        const int scene = static_cast<int>(plain - 1.0f); // -1 for "EDITBUF"
        if (getPlainValue(kStoreMode) != 0.0f) {
            storeScene(scene);
            setParamValueAndPlain(kStoreMode, 0.0f);
        } else {
            // A scene whose values the live group holds already brings nothing new: its selection is the host
            // putting the selector back where it was (a restore writes Bypass before the selector), and Bypass
            // stays. Choosing a scene that changes the sound, or "EDITBUF", switches Bypass off.
            const bool holdsScene = !mProgramGuard && liveGroupHolds(scene);
            recallScene(scene);
            if (!holdsScene)
                applyParameter(kBypass, 0.0f);
        }
    } else if (index == kStoreMode) {
        setParamValueAndPlain(kStoreMode, value);
        if (value >= 0.5f)
            applyParameter(kBypass, 0.0f);
    } else if (index != kAboutButtonTag) {
        applyParameter(index, value);
    }

    if (auto* ed = guiEditor())
        ed->postUpdate();
}

float TemplatePlugin::getParameter(VstInt32 index)
{
    return ZAudioEffect::getParameter(index);
}

void TemplatePlugin::setProgram(VstInt32 program)
{
    if (program < 0 || program >= numPrograms)
        return;
    mProgramGuard = true;
    const ZPluginProgram& p = programs[program];
    for (int i = 0; i < static_cast<int>(params.size()); ++i)
        params[static_cast<std::size_t>(i)].value = p.values[i];
    ZAudioEffect::setProgram(program);
    mProgramGuard = false;
}

float TemplatePlugin::getVu()
{
    return mVuValue;
}

void TemplatePlugin::setSampleRate(float rate)
{
    // Outside the rates the signal chain is built for, its buffers and periods stop making sense: such a rate is
    // refused and the last one stays, with its latency.
    if (!(rate >= kChainMinSampleRate && rate <= kChainMaxSampleRate))
        return;
    CoreHold hold(*this);
    ZAudioEffect::setSampleRate(rate);
    setInitialDelay(latencyFrames(rate));
    setProgram(curProgram);
}

VstInt32 TemplatePlugin::processEvents(VstEvents* events)
{
    const VstInt32 result = ZAudioEffect::processEvents(events);
    if (events == nullptr)
        return result;
    const int controller = static_cast<int>(std::trunc(getPlainValue(kSceneMidi) - 1.0f));
    if (controller < 0 || controller > 127)
        return result;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* ev = events->events[i];
        if (ev == nullptr || ev->type != kVstMidiType)
            continue;
        VstMidiEvent midi;
        std::memcpy(&midi, ev, sizeof(midi));
        const auto status = static_cast<unsigned char>(midi.midiData[0]);
        const int number = static_cast<unsigned char>(midi.midiData[1]) & 0x7F;
        if ((status & 0xF0) != 0xB0 || number != controller)
            continue;
        std::uint8_t controllerValue = static_cast<std::uint8_t>(midi.midiData[2]) & 0x7F;
        notifyEditor(kSceneController, &controllerValue, 1);
    }
    return result;
}

VstInt32 TemplatePlugin::getPlugCategory()
{
    return kPlugCategEffect;
}

bool TemplatePlugin::getEffectName(char* name)
{
    if (name == nullptr)
        return false;
    corvan::vst2::copyHostText(name, "Quillon", corvan::vst2::kEffectNameChars);
    return true;
}

bool TemplatePlugin::getVendorString(char* text)
{
    if (text == nullptr)
        return false;
    corvan::vst2::copyHostText(text, "CORVAN", corvan::vst2::kVendorTextChars);
    return true;
}

bool TemplatePlugin::getProductString(char* text)
{
    if (text == nullptr)
        return false;
    corvan::vst2::copyHostText(text, "Quillon", corvan::vst2::kVendorTextChars);
    return true;
}

VstInt32 TemplatePlugin::getVendorVersion()
{
    return 0;
}

bool TemplatePlugin::getParameterProperties(VstInt32 index, VstParameterProperties* props)
{
    if (props == nullptr)
        return false;
    int maximum = 0;
    if (isSceneOrLiveRow(index, kLoLimit) || isSceneOrLiveRow(index, kHiLimit))
        maximum = 127;
    else if (isSceneOrLiveRow(index, kCustomMask))
        maximum = 4095;
    else
        return ZAudioEffect::getParameterProperties(index, props);
    std::memset(props, 0, sizeof(*props));
    // A note range or a twelve-bit mask is no on/off switch: a host that sees the switch flag shows a checkbox,
    // and one click there moves a limit to the top of its range. Only the integer range and step are told.
    props->flags = kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
    props->minInteger = 0;
    props->maxInteger = maximum;
    props->stepInteger = 1;
    props->largeStepInteger = maximum + 1;
    labelProperties(index, props);
    return true;
}
