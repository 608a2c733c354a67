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

// Set for the duration of a block call on the thread that makes it.
thread_local bool tOnAudioThread = false;

struct AudioThreadScope
{
    bool previous;
    AudioThreadScope() : previous(tOnAudioThread) { tOnAudioThread = true; }
    ~AudioThreadScope() { tOnAudioThread = previous; }
    AudioThreadScope(const AudioThreadScope&) = delete;
    AudioThreadScope& operator=(const AudioThreadScope&) = delete;
};

void copyText(char* dst, const char* src, std::size_t maxChars)
{
    corvan::vst2::copyHostText(dst, src, maxChars);
}

} // namespace

ZCoreLog::ZCoreLog()
{
    head = new Node;
    nodes = 1;
    consumed.store(head, std::memory_order_relaxed);
    tail = head;
    firstFree = head;
    consumedSeen = head;
    // Free nodes go before the stub: everything before `consumed` is the producer's to reuse.
    for (int i = 0; i < kInitialNodes; ++i) {
        Node* n = new Node;
        n->next.store(firstFree, std::memory_order_relaxed);
        firstFree = n;
        ++nodes;
    }
}

ZCoreLog::~ZCoreLog()
{
    commit();
    Node* n = firstFree;
    while (n != nullptr) {
        Node* next = n->next.load(std::memory_order_relaxed);
        delete n;
        n = next;
    }
}

ZCoreLog::Node* ZCoreLog::takeNode()
{
    if (firstFree == consumedSeen)
        consumedSeen = consumed.load(std::memory_order_acquire);
    if (firstFree != consumedSeen) {
        Node* n = firstFree;
        firstFree = n->next.load(std::memory_order_relaxed);
        return n;
    }
    Node* n = new (std::nothrow) Node;
    if (n != nullptr)
        ++nodes;
    return n;
}

bool ZCoreLog::push(const ZCoreCommand& command)
{
    Node* n = takeNode();
    if (n == nullptr)
        return false;
    n->command = command;
    n->next.store(nullptr, std::memory_order_relaxed);
    if (pendingLast != nullptr)
        pendingLast->next.store(n, std::memory_order_relaxed);
    else
        pendingFirst = n;
    pendingLast = n;
    return true;
}

void ZCoreLog::commit()
{
    if (pendingFirst == nullptr)
        return;
    tail->next.store(pendingFirst, std::memory_order_release);
    tail = pendingLast;
    pendingFirst = nullptr;
    pendingLast = nullptr;
}

bool ZCoreLog::pop(ZCoreCommand& command)
{
    Node* next = head->next.load(std::memory_order_acquire);
    if (next == nullptr)
        return false;
    command = next->command;
    head = next;
    consumed.store(next, std::memory_order_release);
    return true;
}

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
    const std::size_t n = static_cast<std::size_t>(numPars > 0 ? numPars : 0);
    // Constructed suspended: the core is held until the host resumes, and the logic's calls reach it at once.
    holdDepth = 1;
    editorChanged = std::make_unique<std::atomic<std::uint64_t>[]>((n + 63) / 64);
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
    AudioThreadScope scope;
    if (!claimBlock())
        return;
    applyCoreLog();
    if (core != nullptr)
        core->process(inputs, outputs, frames);
    endOfBlock(frames);
    releaseBlock();
}

void ZAudioEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    AudioThreadScope scope;
    if (!claimBlock()) {
        for (int c = 0; c < getNumOutputs(); ++c)
            if (outputs != nullptr && outputs[c] != nullptr && frames > 0)
                std::fill(outputs[c], outputs[c] + frames, 0.0f);
        return;
    }
    applyCoreLog();
    if (core != nullptr)
        core->processReplacing(inputs, outputs, frames);
    endOfBlock(frames);
    releaseBlock();
}

// ---- threads: the model lock, the core log and the core's hold ----

bool ZAudioEffect::onAudioThread()
{
    return tOnAudioThread;
}

bool ZAudioEffect::onEditorThread() const
{
    const std::thread::id id = editorThread.load(std::memory_order_acquire);
    return id == std::thread::id{} || id == std::this_thread::get_id();
}

void ZAudioEffect::setEditorThread()
{
    editorThread.store(std::this_thread::get_id(), std::memory_order_release);
}

bool ZAudioEffect::claimBlock()
{
    std::uint32_t expected = 0;
    return runState.compare_exchange_strong(expected, kInBlock, std::memory_order_acquire, std::memory_order_relaxed);
}

void ZAudioEffect::releaseBlock()
{
    runState.fetch_and(~kInBlock, std::memory_order_release);
}

void ZAudioEffect::applyCoreLog()
{
    ZCoreCommand c;
    while (coreLog.pop(c))
        if (core != nullptr)
            core->applyCommand(c);
}

void ZAudioEffect::holdCore()
{
    if (holdDepth++ > 0)
        return;
    coreLog.commit();
    runState.fetch_or(kHeld, std::memory_order_acq_rel);
    // A block in flight finishes on what it started with; this lasts at most the rest of that block.
    for (int spins = 0; (runState.load(std::memory_order_acquire) & kInBlock) != 0; ++spins) {
        if (spins < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // What waits in the log came before this call: the core takes it first, on this thread.
    applyCoreLog();
}

void ZAudioEffect::releaseCore()
{
    if (--holdDepth > 0)
        return;
    runState.fetch_and(~kHeld, std::memory_order_release);
}

void ZAudioEffect::sendCoreCommand(const ZCoreCommand& command)
{
    if (core == nullptr)
        return;
    // The audio thread owns the core inside a block; a holder owns it while no block can run.
    if (onAudioThread() || holdDepth > 0) {
        core->applyCommand(command);
        return;
    }
    if (coreLog.push(command)) {
        // Outside a host or editor call (the plug-in's own code called directly) each command stands alone.
        if (callDepth == 0)
            coreLog.commit();
        return;
    }
    // No memory for one more node: wait for the block in flight instead, and hand the change over directly.
    holdCore();
    core->applyCommand(command);
    releaseCore();
}

ZAudioEffect::ModelCall::ModelCall(ZAudioEffect& effect, int index) : fx(effect), savedIndex(effect.callIndex)
{
    fx.modelMutex.lock();
    outermost = fx.callDepth++ == 0;
    if (outermost) {
        fx.othersChanged = false;
        fx.callIndex = index;
    }
}

ZAudioEffect::ModelCall::~ModelCall()
{
    const bool tell = outermost && fx.othersChanged;
    if (outermost) {
        // A block takes a call's commands all together: it never runs on half a program load or half a partner
        // move.
        fx.coreLog.commit();
        fx.othersChanged = false;
        fx.callIndex = savedIndex;
    }
    --fx.callDepth;
    fx.modelMutex.unlock();
    // Hosts that cache values read them again; told after the lock is free, so the host may call straight back.
    if (tell && !onAudioThread())
        fx.updateDisplay();
}

ZAudioEffect::CoreHold::CoreHold(ZAudioEffect& effect) : fx(effect), call(effect, -1)
{
    fx.holdCore();
}

ZAudioEffect::CoreHold::~CoreHold()
{
    fx.releaseCore();
}

void ZAudioEffect::hostSetParameter(VstInt32 index, float value)
{
    ModelCall call(*this, index);
    setParameter(index, value);
}

float ZAudioEffect::hostGetParameter(VstInt32 index)
{
    return getParameter(index);
}

void ZAudioEffect::hostSetProgram(VstInt32 program)
{
    if (program < 0 || program >= numPrograms)
        return;
    ModelCall call(*this, -1);
    setProgram(program);
}

VstInt32 ZAudioEffect::getProgram()
{
    return curProgram.load();
}

// ---- editor hand-over ----

void ZAudioEffect::refreshEditorDefaults()
{
    if (!onEditorThread()) {
        raiseEditorFlag(kEditorDefaults);
        if (ZEditorLink* ed = editorLink())
            ed->postUpdate();
        return;
    }
    if (ZEditorLink* ed = editorLink()) {
        ed->applyDefaultValues();
        ed->setChangedTag(0xFFFF);
    }
}

void ZAudioEffect::onEditorFlags(std::uint32_t flags)
{
    if ((flags & kEditorDefaults) != 0)
        if (ZEditorLink* ed = editorLink()) {
            ed->applyDefaultValues();
            ed->setChangedTag(0xFFFF);
        }
}

void ZAudioEffect::tellEditorParameter(VstInt32 index, float value)
{
    if (onEditorThread()) {
        if (ZEditorLink* ed = editorLink())
            ed->onParameterChanged(index, value);
        return;
    }
    if (index >= 0 && index < numParamsDeclared)
        editorChanged[static_cast<std::size_t>(index) / 64].fetch_or(1ull << (index % 64), std::memory_order_acq_rel);
    if (ZEditorLink* ed = editorLink())
        ed->postUpdate();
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
    copyText(programs[program].name, text, 24);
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
    const float value = p->value.load();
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
    ModelCall call(*this, -1);
    // A resume while resumed resets the core too, so it holds the core like a suspend; a resume after a suspend
    // gives back the suspend's hold.
    if (!suspended.load(std::memory_order_relaxed))
        holdCore();
    if (core != nullptr)
        core->resume();
    resetMeters();
    if (midiTracker != nullptr) {
        midiTracker->reserve(blockSize);
        wantEvents(1);
    }
    suspended = false;
    releaseCore();
}

VstIntPtr ZAudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode) {
    case effProcessEvents: {
        AudioThreadScope scope;
        if (!claimBlock())
            return 1;
        const VstIntPtr r = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
        releaseBlock();
        return r;
    }
    case effSetSampleRate:
    case effSetBlockSize:
    case effSetBlockSizeAndSampleRate: {
        CoreHold hold(*this);
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }
    // The editor's calls take the lock where they reach the model; its drawing and idle do not hold the host up.
    case effEditGetRect:
    case effEditOpen:
    case effEditClose:
    case effEditIdle:
    case effEditDraw:
    case effEditKeyDown:
    case effEditKeyUp:
    case effSetEditKnobMode:
    case effClose:
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    default: {
        ModelCall call(*this, -1);
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }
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
    return p != nullptr ? p->value.load() : 0.0f;
}

void ZAudioEffect::setParamValue(short index, float value)
{
    ZParamInfo* p = paramAt(index);
    if (p == nullptr)
        return;
    if (callIndex >= 0 && index != callIndex && p->value.load() != value)
        othersChanged = true;
    p->value = value;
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

void ZAudioEffect::notifyEditor(int code, const void* data, int bytes)
{
    if (!onAudioThread() && onEditorThread()) {
        if (ZEditorLink* ed = editorLink())
            ed->onEffectNotify(code, const_cast<void*>(data));
        return;
    }
    const std::uint32_t w = editorEventWrite.load(std::memory_order_relaxed);
    if (w - editorEventRead.load(std::memory_order_acquire) >= kEditorEventCapacity)
        return;
    ZEditorEvent& e = editorEvents[w % kEditorEventCapacity];
    e.code = code;
    e.bytes = data != nullptr ? std::clamp(bytes, 0, static_cast<int>(sizeof(e.data))) : -1;
    if (e.bytes > 0)
        std::memcpy(e.data, data, static_cast<std::size_t>(e.bytes));
    editorEventWrite.store(w + 1, std::memory_order_release);
}

void ZAudioEffect::serviceEditor()
{
    ZEditorLink* ed = editorLink();
    if (const std::uint32_t flags = takeEditorFlags(); flags != 0)
        onEditorFlags(flags);
    const int words = (numParamsDeclared + 63) / 64;
    for (int w = 0; w < words; ++w) {
        std::uint64_t bits = editorChanged[static_cast<std::size_t>(w)].exchange(0, std::memory_order_acq_rel);
        while (bits != 0) {
            const int b = std::countr_zero(bits);
            bits &= bits - 1;
            const int index = w * 64 + b;
            if (ed != nullptr)
                ed->onParameterChanged(index, getParamValue(static_cast<short>(index)));
        }
    }
    const std::uint32_t end = editorEventWrite.load(std::memory_order_acquire);
    std::uint32_t r = editorEventRead.load(std::memory_order_relaxed);
    for (; r != end; ++r) {
        ZEditorEvent e = editorEvents[r % kEditorEventCapacity];
        editorEventRead.store(r + 1, std::memory_order_release);
        if (ed != nullptr)
            ed->onEffectNotify(e.code, e.bytes >= 0 ? e.data : nullptr);
    }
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
