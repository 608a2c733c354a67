#include "ZAudioEffect.h"

#include "ZMIDIEvent.h"
#include "ZPluginCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void copyText(char* dst, const char* src, std::size_t maxChars)
{
    corvan::vst2::copyHostText(dst, src, maxChars);
}

} // namespace

ZPluginProgram::ZPluginProgram()
{
    setName("Init");
}

void ZPluginProgram::setName(const char* text)
{
    copyText(name, text != nullptr ? text : "Init", 24);
    name[24] = 0;
}

ZAudioEffect::ZAudioEffect(audioMasterCallback hostCallback, int numProgs, int numPars, int meters)
    : AudioEffectX(hostCallback, numProgs, numPars), numParamsDeclared(numPars)
{
    programs = new ZPluginProgram[numProgs > 0 ? numProgs : 0];
    for (int p = 0; p < numProgs; ++p) {
        programs[p].values = new float[numPars > 0 ? numPars : 0]();
        programs[p].defaults = new float[numPars > 0 ? numPars : 0]();
    }
    params.reserve(static_cast<std::size_t>(numPars > 0 ? numPars : 0));
    initMeters(static_cast<short>(meters));
}

ZAudioEffect::~ZAudioEffect()
{
    // The editor may call back into the effect while it goes; take it down first.
    delete editor;
    editor = nullptr;
    delete midiTracker;
    midiTracker = nullptr;
    for (int p = 0; p < numPrograms; ++p) {
        delete[] programs[p].values;
        delete[] programs[p].defaults;
    }
    delete[] programs;
    programs = nullptr;
    freeMeters();
}

ZParamInfo* ZAudioEffect::paramAt(int index)
{
    return index >= 0 && index < static_cast<int>(params.size()) ? &params[static_cast<std::size_t>(index)] : nullptr;
}

ZEditorLink* ZAudioEffect::editorLink()
{
    return dynamic_cast<ZEditorLink*>(editor);
}

ZGuiEditor* ZAudioEffect::guiEditor()
{
    ZEditorLink* link = editorLink();
    return link != nullptr ? link->asGuiEditor() : nullptr;
}

void ZAudioEffect::setParameter(VstInt32 index, float value)
{
    if (paramAt(index) == nullptr)
        return;
    setParamValue(static_cast<short>(index), value);
    const float plain = toPlain(index, value);
    if (core != nullptr)
        core->setParameter(index, plain);
    if (ZEditorLink* ed = editorLink())
        ed->postUpdate();
}

float ZAudioEffect::getParameter(VstInt32 index)
{
    if (paramAt(index) == nullptr)
        return 0.0f;
    return getParamValue(static_cast<short>(index));
}

void ZAudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    // Out of range, including above 1, becomes 0: this is what hosts and stored automation have always seen.
    if (!(value >= 0.0f && value <= 1.0f))
        value = 0.0f;
    AudioEffectX::setParameterAutomated(index, value);
}

void ZAudioEffect::process(float** inputs, float** outputs, VstInt32 frames)
{
    if (core != nullptr)
        core->process(inputs, outputs, frames);
    endOfBlock(frames);
}

void ZAudioEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    if (core != nullptr)
        core->processReplacing(inputs, outputs, frames);
    endOfBlock(frames);
}

void ZAudioEffect::setProgram(VstInt32 program)
{
    if (program < 0 || program >= numPrograms)
        return;
    curProgram = program;
    ZPluginProgram& prog = programs[program];
    for (int i = 0; i < static_cast<int>(params.size()); ++i) {
        setParameter(i, prog.values[i]);
        params[static_cast<std::size_t>(i)].defaultValue = prog.defaults[i];
    }
    if (ZEditorLink* ed = editorLink()) {
        ed->applyDefaultValues();
        ed->setChangedTag(0xFFFF);
    }
}

void ZAudioEffect::setProgramName(char* text)
{
    if (text == nullptr || curProgram < 0 || curProgram >= numPrograms)
        return;
    copyText(programs[curProgram].name, text, 24);
}

void ZAudioEffect::programNameText(int program, char* text)
{
    const char* name = programs[program].name;
    if (std::strcmp(name, "Init") == 0) {
        char buf[40];
        std::snprintf(buf, sizeof(buf), "%s %d", name, program + 1);
        copyText(text, buf, 24);
    } else {
        copyText(text, name, 24);
    }
}

void ZAudioEffect::getProgramName(char* text)
{
    if (text == nullptr)
        return;
    if (curProgram < 0 || curProgram >= numPrograms) {
        text[0] = 0;
        return;
    }
    programNameText(curProgram, text);
}

bool ZAudioEffect::getProgramNameIndexed(VstInt32, VstInt32 index, char* text)
{
    if (text == nullptr || index < 0 || index >= numPrograms)
        return false;
    programNameText(index, text);
    return true;
}

void ZAudioEffect::getParameterLabel(VstInt32 index, char* text)
{
    const ZParamInfo* p = paramAt(index);
    copyText(text, p != nullptr ? p->label : "", 8);
}

void ZAudioEffect::getParameterName(VstInt32 index, char* text)
{
    const ZParamInfo* p = paramAt(index);
    copyText(text, p != nullptr ? p->name : "", 8);
}

void ZAudioEffect::getParameterDisplay(VstInt32 index, char* text)
{
    const ZParamInfo* p = paramAt(index);
    if (text == nullptr)
        return;
    text[0] = 0;
    if (p == nullptr)
        return;
    if (p->type == kParamSwitch) {
        if (p->strings != nullptr && p->strings[0] != nullptr) {
            const char* on = p->strings[1] != nullptr ? p->strings[1] : p->strings[0];
            std::strcpy(text, p->value >= 0.5f ? on : p->strings[0]);
        }
    } else if (p->type == kParamList) {
        if (p->strings != nullptr && p->strings[0] != nullptr)
            std::strcpy(text, p->strings[listIndex(*p, p->value)]);
    } else {
        p->display(p->toPlainFn(p->value, p->min, p->max), text);
    }
}

void ZAudioEffect::setSampleRate(float rate)
{
    sampleRate = rate;
    if (core != nullptr)
        core->setSampleRate(static_cast<double>(rate));
}

void ZAudioEffect::setBlockSize(VstInt32 n)
{
    blockSize = n;
    if (core != nullptr)
        core->setBlockSize(n);
    if (midiTracker != nullptr)
        midiTracker->reserve(n);
}

void ZAudioEffect::setBlockSizeAndSampleRate(VstInt32 size, float rate)
{
    setBlockSize(size);
    setSampleRate(rate);
}

void ZAudioEffect::suspend()
{
    if (core != nullptr)
        core->suspend();
    onSuspend();
    suspended = true;
}

void ZAudioEffect::resume()
{
    suspended = false;
    if (core != nullptr)
        core->resume();
    resetMeters();
    if (midiTracker != nullptr) {
        midiTracker->reserve(blockSize);
        wantEvents(1);
    }
}

VstInt32 ZAudioEffect::processEvents(VstEvents* events)
{
    if (midiTracker == nullptr || events == nullptr)
        return 1;
    midiTracker->flushEvents();
    // The tracker keeps one entry per sample up to the last event: an offset outside the block is limited to it.
    const VstInt32 lastFrame = blockSize > 0 ? blockSize - 1 : 0;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* ev = events->events[i];
        if (ev == nullptr || ev->type != kVstMidiType)
            continue;
        VstMidiEvent midi;
        std::memcpy(&midi, ev, sizeof(midi));
        if (midi.deltaFrames < 0)
            midi.deltaFrames = 0;
        else if (midi.deltaFrames > lastFrame)
            midi.deltaFrames = lastFrame;
        midiTracker->addMidiEvent(midi);
    }
    return 1;
}

VstInt32 ZAudioEffect::canDo(char* text)
{
    return core != nullptr && text != nullptr ? core->canDo(text) : 0;
}

bool ZAudioEffect::getParameterProperties(VstInt32 index, VstParameterProperties* p)
{
    const ZParamInfo* info = paramAt(index);
    if (info == nullptr || p == nullptr || info->type != kParamSwitch)
        return false;
    std::memset(p, 0, sizeof(*p));
    p->flags = kVstParameterIsSwitch | kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
    p->minInteger = 0;
    p->maxInteger = 1;
    p->stepInteger = 1;
    p->largeStepInteger = 2;
    return true;
}

void ZAudioEffect::addParameters(short count, const ZParamDesc* table)
{
    if (table == nullptr)
        return;
    for (short i = 0; i < count; ++i)
        addParameter(table[i]);
}

void ZAudioEffect::addParameter(const ZParamDesc& desc)
{
    params.push_back(makeParamInfo(desc));
}

float ZAudioEffect::getParamValue(short index)
{
    const ZParamInfo* p = paramAt(index);
    return p != nullptr ? p->value : 0.0f;
}

void ZAudioEffect::setParamValue(short index, float value)
{
    ZParamInfo* p = paramAt(index);
    if (p == nullptr)
        return;
    p->value = value;
    if (curProgram >= 0 && curProgram < numPrograms && index < numParamsDeclared)
        programs[curProgram].values[index] = value;
}

void ZAudioEffect::endOfBlock(int frames)
{
    if (midiTracker != nullptr)
        midiTracker->flushEvents();
    advanceMeters(frames);
}

void ZAudioEffect::createMidiTracker()
{
    if (midiTracker == nullptr) {
        midiTracker = new ZMIDIEvent();
        midiTracker->reserve(blockSize);
    }
}

ZMIDIEvent* ZAudioEffect::getMidiTracker()
{
    return midiTracker;
}

void ZAudioEffect::notifyEditor(int code, void* data)
{
    if (ZEditorLink* ed = editorLink())
        ed->onEffectNotify(code, data);
}

float ZAudioEffect::getPlainValue(int index)
{
    const ZParamInfo* p = paramAt(index);
    return p != nullptr ? toPlain(index, p->value) : 0.0f;
}

float ZAudioEffect::toPlain(int index, float value)
{
    const ZParamInfo* p = paramAt(index);
    return p != nullptr ? plainParamValue(*p, value) : 0.0f;
}

float ZAudioEffect::toNormalized(int index, float plain)
{
    const ZParamInfo* p = paramAt(index);
    return p != nullptr ? normalizeParamValue(*p, plain) : 0.0f;
}

int ZAudioEffect::getNumOutputs()
{
    return cEffect.numOutputs;
}

void ZAudioEffect::onSuspend() {}

// ---- meter queue ----

void ZAudioEffect::initMeters(short count)
{
    numMeters = count > 0 ? count : 0;
    meterRings = new MeterEntry[static_cast<std::size_t>(numMeters) * kMeterRingSize];
    meterValues = new float[numMeters > 0 ? numMeters : 1]();
    meterHeld = new float[numMeters > 0 ? numMeters : 1]();
    meterRead.store(0);
    meterWrite.store(0);
    lastBlockFrames.store(1024);
}

void ZAudioEffect::freeMeters()
{
    delete[] meterRings;
    delete[] meterValues;
    delete[] meterHeld;
    meterRings = nullptr;
    meterValues = nullptr;
    meterHeld = nullptr;
    numMeters = 0;
    meterRead.store(0);
    meterWrite.store(0);
}

void ZAudioEffect::pushMeter(short meter, float value)
{
    if (meter < 0 || meter >= numMeters)
        return;
    const std::uint16_t w = meterWrite.load(std::memory_order_relaxed);
    MeterEntry& e = meterRings[static_cast<std::size_t>(meter) * kMeterRingSize + w];
    e.due.store(getOutputLatency(), std::memory_order_relaxed);
    e.value.store(suspended ? 0.0f : value, std::memory_order_relaxed);
}

void ZAudioEffect::advanceMeters(int frames)
{
    constexpr std::int32_t kDueFloor = -(1 << 30);
    lastBlockFrames.store(frames, std::memory_order_relaxed);
    const int read = meterRead.load(std::memory_order_acquire);
    const int write = meterWrite.load(std::memory_order_relaxed);
    int count = write - read;
    if (count <= 0)
        count += kMeterRingSize;
    // Whether an entry is due is decided on ring 0 alone and no other ring's countdown is ever read, so only ring 0
    // is counted down: with the editor closed the window spans the whole ring, and counting every ring would cost a
    // thousand steps per meter per block for nothing.
    if (numMeters > 0) {
        // The steps k = 0..count run over the ring in at most two straight stretches (the second after the wrap),
        // so the entry at meterRead is met twice when count is the whole ring.
        int first = read;
        int steps = count + 1;
        while (steps > 0) {
            const int n = std::min(steps, kMeterRingSize - first);
            for (MeterEntry *e = meterRings + first, *end = e + n; e != end; ++e) {
                // An editor closed for hours keeps counting entries down; stop far below any block length instead
                // of running the counter past the integer range.
                const std::int32_t due = e->due.load(std::memory_order_relaxed);
                e->due.store(due > kDueFloor + frames ? due - frames : kDueFloor, std::memory_order_relaxed);
            }
            steps -= n;
            first = 0;
        }
    }
    meterWrite.store(static_cast<std::uint16_t>((write + 1) % kMeterRingSize), std::memory_order_release);
}

float* ZAudioEffect::readMeters()
{
    const std::uint16_t w = meterWrite.load(std::memory_order_acquire);
    for (int m = 0; m < numMeters; ++m)
        meterValues[m] = 0.0f;
    if (suspended || numMeters == 0)
        return meterValues;
    const std::int32_t blockFrames = lastBlockFrames.load(std::memory_order_relaxed);
    std::uint16_t r = meterRead.load(std::memory_order_relaxed);
    if (meterRings[r].due.load(std::memory_order_relaxed) >= blockFrames || r == w) {
        for (int m = 0; m < numMeters; ++m)
            meterValues[m] = meterHeld[m];
        return meterValues;
    }
    do {
        for (int m = 0; m < numMeters; ++m)
            meterValues[m] =
                meterRings[static_cast<std::size_t>(m) * kMeterRingSize + r].value.load(std::memory_order_relaxed);
        r = static_cast<std::uint16_t>((r + 1) % kMeterRingSize);
    } while (r != w && meterRings[r].due.load(std::memory_order_relaxed) < blockFrames);
    meterRead.store(r, std::memory_order_release);
    for (int m = 0; m < numMeters; ++m)
        meterHeld[m] = meterValues[m];
    return meterValues;
}

void ZAudioEffect::resetMeters()
{
    for (int m = 0; m < numMeters; ++m) {
        meterValues[m] = 0.0f;
        meterHeld[m] = 0.0f;
    }
    meterRead.store(0);
    meterWrite.store(0);
}
