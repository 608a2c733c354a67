#include "ZAudioEffect.h"

#include "ZMIDIEvent.h"
#include "ZPluginCore.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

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
    // Character by character: the audio thread may read the name between blocks without the lock.
    storeParamText(name, text != nullptr ? text : "Init", sizeof(name));
}

ZAudioEffect::ZAudioEffect(audioMasterCallback hostCallback, int numProgs, int numPars, int meters)
    : AudioEffectX(hostCallback, numProgs, numPars), numParamsDeclared(numPars), coreLog(numPars),
      hostAutomate(numPars), editorChanged(numPars)
{
    programs = new ZPluginProgram[numProgs > 0 ? numProgs : 0];
    for (int p = 0; p < numProgs; ++p) {
        programs[p].values = new float[numPars > 0 ? numPars : 0]();
        programs[p].defaults = new float[numPars > 0 ? numPars : 0]();
    }
    params.reserve(static_cast<std::size_t>(numPars > 0 ? numPars : 0));
    initMeters(static_cast<short>(meters));
    const std::size_t n = static_cast<std::size_t>(numPars > 0 ? numPars : 0);
    // Constructed suspended: the core is held until the host resumes, and the logic's calls reach it at once.
    holdDepth = 1;
    pendingSeq = std::make_unique<std::atomic<std::uint32_t>[]>(n);
    overflowSeq = std::make_unique<std::atomic<std::uint32_t>[]>(n);
    pendingValue = std::make_unique<std::atomic<float>[]>(n);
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
    sendCoreParameter(index, toPlain(index, value));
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
    noteBlockThread();
    if (!claimBlock())
        return;
    takeCoreLog();
    if (core != nullptr)
        core->process(inputs, outputs, frames);
    endOfBlock(frames);
    releaseBlock();
}

void ZAudioEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    noteBlockThread();
    if (!claimBlock()) {
        for (int c = 0; c < getNumOutputs(); ++c)
            if (outputs != nullptr && outputs[c] != nullptr && frames > 0)
                std::fill(outputs[c], outputs[c] + frames, 0.0f);
        return;
    }
    takeCoreLog();
    if (core != nullptr)
        core->processReplacing(inputs, outputs, frames);
    endOfBlock(frames);
    releaseBlock();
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
    refreshEditorDefaults();
}

void ZAudioEffect::setProgramName(char* text)
{
    const VstInt32 program = getProgram();
    if (text == nullptr || program < 0 || program >= numPrograms)
        return;
    // Character by character: the audio thread may read it between blocks without the lock.
    storeParamText(programs[program].name, text, sizeof(programs[program].name));
}

void ZAudioEffect::programNameText(int program, char* text)
{
    char name[sizeof(programs[program].name)];
    loadParamText(name, programs[program].name, sizeof(name));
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
    const VstInt32 program = getProgram();
    if (program < 0 || program >= numPrograms) {
        text[0] = 0;
        return;
    }
    programNameText(program, text);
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
    char label[sizeof(p->label)] = {};
    if (p != nullptr)
        loadParamText(label, p->label, sizeof(label));
    copyText(text, label, 8);
}

void ZAudioEffect::getParameterName(VstInt32 index, char* text)
{
    const ZParamInfo* p = paramAt(index);
    char name[sizeof(p->name)] = {};
    if (p != nullptr)
        loadParamText(name, p->name, sizeof(name));
    copyText(text, name, 8);
}

void ZAudioEffect::getParameterDisplay(VstInt32 index, char* text)
{
    const ZParamInfo* p = paramAt(index);
    if (text == nullptr)
        return;
    text[0] = 0;
    if (p == nullptr)
        return;
    // The host's own thread may read right after a call it handed over: the text answers that call.
    const float value = hostValue(index);
    if (p->type == kParamSwitch) {
        if (p->strings != nullptr && p->strings[0] != nullptr) {
            const char* on = p->strings[1] != nullptr ? p->strings[1] : p->strings[0];
            std::strcpy(text, value >= 0.5f ? on : p->strings[0]);
        }
    } else if (p->type == kParamList) {
        if (p->strings != nullptr && p->strings[0] != nullptr)
            std::strcpy(text, p->strings[listIndex(*p, value)]);
    } else {
        p->display(p->toPlainFn(value, p->min, p->max), text);
    }
}

void ZAudioEffect::setSampleRate(float rate)
{
    CoreHold hold(*this);
    sampleRate = rate;
    if (core != nullptr)
        core->setSampleRate(static_cast<double>(rate));
}

void ZAudioEffect::setBlockSize(VstInt32 n)
{
    CoreHold hold(*this);
    blockSize = n;
    if (core != nullptr)
        core->setBlockSize(n);
    if (midiTracker != nullptr)
        midiTracker->reserve(n);
}

void ZAudioEffect::setBlockSizeAndSampleRate(VstInt32 size, float rate)
{
    CoreHold hold(*this);
    setBlockSize(size);
    setSampleRate(rate);
}

void ZAudioEffect::suspend()
{
    ModelCall call(*this, -1);
    if (suspended.load(std::memory_order_relaxed)) {
        // Already held; the core hears of it again, as it always has.
        if (core != nullptr)
            core->suspend();
        onSuspend();
        return;
    }
    // The hold taken here stays until resume: no block touches the core while suspended.
    holdCore();
    if (core != nullptr)
        core->suspend();
    onSuspend();
    suspended = true;
}

void ZAudioEffect::resume()
{
    // What blocks need of the host is asked here, before the lock: a host may take its own lock in the callback
    // while another of its threads holds that lock and waits for ours.
    outputLatencyKept.store(AudioEffectX::getOutputLatency(), std::memory_order_relaxed);
    {
        ModelCall call(*this, -1);
        // A resume while resumed resets the core too, so it holds the core like a suspend; a resume after a suspend
        // gives back the suspend's hold.
        if (!suspended.load(std::memory_order_relaxed))
            holdCore();
        if (core != nullptr)
            core->resume();
        resetMeters();
        if (midiTracker != nullptr)
            midiTracker->reserve(blockSize);
        resumeThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        awaitingFirstBlock.store(true, std::memory_order_relaxed);
        suspended = false;
        releaseCore();
    }
    if (midiTracker != nullptr)
        wantEvents(1);
}

VstIntPtr ZAudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (opcode == effProcessEvents) {
        noteBlockThread();
        if (!claimBlock())
            return 1;
        const VstIntPtr r = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
        releaseBlock();
        return r;
    }
    noteCaller();
    switch (opcode) {
    case effSetSampleRate:
    case effSetBlockSize:
    case effSetBlockSizeAndSampleRate: {
        CoreHold hold(*this);
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }
    // The editor's calls take the lock where they reach the model; its drawing and idle do not hold the host up.
    case effEditOpen: {
        // The thread that opens is the editor's from before the editor exists: another thread's call finds it busy
        // and leaves what it has for the idle, instead of calling into a half-built editor. Taken under the lock,
        // so a call already past that question ends first.
        {
            ModelCall call(*this, -1);
            setEditorThread();
        }
        askHostTime();
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }
    // Program selection takes the lock itself (or, on the audio thread, hands the call over); the switch on and off
    // asks the host for its latency before it takes the lock.
    case effSetProgram:
    case effMainsChanged:
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    // Answers that need no model state: no lock, on any thread.
    case effOpen:
    case effGetVu:
    case effGetChunk:
    case effSetChunk:
    case effString2Parameter:
    case effGetInputProperties:
    case effGetOutputProperties:
    case effGetPlugCategory:
    case effSetBypass:
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString:
    case effGetVendorVersion:
    case effVendorSpecific:
    case effCanDo:
    case effGetTailSize:
    case effGetVstVersion:
    case effStartProcess:
    case effStopProcess:
    case effGetNumMidiInputChannels:
    case effGetNumMidiOutputChannels:
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    // What the audio thread reads between blocks answers from the model as it stands and the calls it handed over,
    // when the lock is taken: the records' words and the names' characters are atomic.
    case effGetProgram:
    case effGetProgramName:
    case effGetProgramNameIndexed:
    case effGetParamDisplay:
    case effGetParamName:
    case effGetParamLabel:
    case effCanBeAutomated:
    case effGetParameterProperties:
        return readCall(opcode, index, value, ptr, opt);
    case effEditIdle:
    case effEditKeyDown:
    case effEditKeyUp:
        askHostTime();
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    case effEditGetRect:
    case effEditClose:
    case effEditDraw:
    case effSetEditKnobMode:
    case effClose:
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    // A new name on the audio thread between blocks goes to the program that thread reads as current, character by
    // character, without the lock.
    case effSetProgramName:
        if (betweenBlocks())
            return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
        [[fallthrough]];
    default: {
        if (betweenBlocks())
            return readCall(opcode, index, value, ptr, opt);
        ModelCall call(*this, -1);
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }
    }
}

VstIntPtr ZAudioEffect::readCall(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    const bool audio = betweenBlocks();
    if (audio && !modelMutex.try_lock())
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    // The audio thread's read applies none of the calls it handed over: that is the work of its sets.
    ModelCall call(*this, -1, audio, audio ? 0 : -1);
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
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
    labelProperties(index, p);
    return true;
}

void ZAudioEffect::labelProperties(VstInt32 index, VstParameterProperties* p)
{
    const ZParamInfo* info = paramAt(index);
    if (info == nullptr || p == nullptr)
        return;
    // A host that lists what it reads of the properties names each one by its label (MusE's scanner does).
    char name[sizeof(info->name)] = {};
    loadParamText(name, info->name, sizeof(name));
    corvan::vst2::copyHostText(p->label, name, sizeof(p->label) - 1);
    corvan::vst2::copyHostText(p->shortLabel, name, sizeof(p->shortLabel) - 1);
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
    return p != nullptr ? p->value.load() : 0.0f;
}

void ZAudioEffect::setParamValue(short index, float value)
{
    ZParamInfo* p = paramAt(index);
    if (p == nullptr)
        return;
    // A parameter the caller did not set moved by the plug-in's own logic (a partner, a scene's selector, a value a
    // recall brought): the host hears it, or what it saves and plays back is not what the plug-in holds. Inside the
    // editor's gesture the editor reports such moves itself, bracketed with the gesture.
    const bool byItself = callIndex >= 0 && index != callIndex && p->value.load() != value;
    if (byItself)
        othersChanged = true;
    p->value = value;
    if (byItself && !inGestureOnThisThread())
        tellHostParameter(index);
    if (curProgram >= 0 && curProgram < numPrograms && index < numParamsDeclared)
        programs[curProgram].storeValue(index, value);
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
