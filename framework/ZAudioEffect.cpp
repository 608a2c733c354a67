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

// ---- threads: the model lock, the core log and the core's hold ----

bool ZAudioEffect::insideBlock() const
{
    // Only the thread that claimed the block ever finds its own id here.
    return blockOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool ZAudioEffect::onBlockThread() const
{
    const std::thread::id self = std::this_thread::get_id();
    if (blockThread.load(std::memory_order_relaxed) != self)
        return false;
    // Whichever thread called first, a thread besides this one has called: this is the host's audio thread, also
    // when its own calls came before its first block.
    const std::thread::id first = firstCaller.load(std::memory_order_relaxed);
    return manyCallers.load(std::memory_order_relaxed) || (first != std::thread::id{} && first != self);
}

void ZAudioEffect::noteCaller()
{
    // No thread-local marker: its first touch on a new thread would allocate. Thread ids are plain words.
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id first = firstCaller.load(std::memory_order_relaxed);
    if (first == self || manyCallers.load(std::memory_order_relaxed))
        return;
    if (first == std::thread::id{} && firstCaller.compare_exchange_strong(first, self, std::memory_order_relaxed))
        return;
    if (first != self)
        manyCallers.store(true, std::memory_order_relaxed);
}

bool ZAudioEffect::onEditorThread() const
{
    const std::thread::id id = editorThread.load(std::memory_order_acquire);
    return id != std::thread::id{} && id == std::this_thread::get_id();
}

void ZAudioEffect::setEditorThread()
{
    const std::thread::id self = std::this_thread::get_id();
    if (editorThread.load(std::memory_order_relaxed) != self)
        editorThread.store(self, std::memory_order_release);
    noteCaller();
}

void ZAudioEffect::setEditor(AEffEditor* newEditor)
{
    AudioEffectX::setEditor(newEditor);
    if (newEditor != nullptr)
        setEditorThread();
}

void ZAudioEffect::noteBlockThread()
{
    const std::thread::id self = std::this_thread::get_id();
    if (blockThread.load(std::memory_order_relaxed) != self)
        blockThread.store(self, std::memory_order_relaxed);
    if (awaitingFirstBlock.load(std::memory_order_relaxed))
        awaitingFirstBlock.store(false, std::memory_order_relaxed);
    serveAudioCallsBeforeBlock();
}

bool ZAudioEffect::claimBlock()
{
    std::uint32_t expected = 0;
    if (!runState.compare_exchange_strong(expected, kInBlock, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    blockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void ZAudioEffect::releaseBlock()
{
    blockOwner.store(std::thread::id{}, std::memory_order_relaxed);
    runState.fetch_and(~kInBlock, std::memory_order_release);
}

void ZAudioEffect::takeCoreLog()
{
    // At most what was committed when this began, and never more than the ring and one command per target.
    coreLog.takeForBlock([this](const ZCoreCommand& c) {
        if (core != nullptr)
            core->applyCommand(c);
    });
}

void ZAudioEffect::holdCore()
{
    if (holdDepth++ > 0)
        return;
    runState.fetch_or(kHeld, std::memory_order_acq_rel);
    // A block in flight finishes on what it started with; this lasts at most the rest of that block, which makes no
    // call into the host and takes no lock.
    for (int spins = 0; (runState.load(std::memory_order_acquire) & kInBlock) != 0; ++spins) {
        if (spins < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // What waits in the log came before this call: the core takes it first, on this thread.
    coreLog.takeAll([this](const ZCoreCommand& c) {
        if (core != nullptr)
            core->applyCommand(c);
    });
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
    if (insideBlock() || holdDepth > 0) {
        core->applyCommand(command);
        return;
    }
    coreLog.push(command);
    // Outside a host or editor call (the plug-in's own code called directly) each command stands alone.
    if (callDepth == 0)
        coreLog.commit();
}

ZAudioEffect::ModelCall::ModelCall(ZAudioEffect& effect, int index, bool locked, int serve)
    : fx(effect), servesAll(serve < 0)
{
    if (!locked)
        fx.modelMutex.lock();
    savedIndex = fx.callIndex;
    outermost = fx.callDepth++ == 0;
    if (outermost) {
        fx.lockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        fx.othersChanged = false;
        // Calls the audio thread handed over came first.
        if (serve != 0)
            fx.serveAudioCalls(serve);
        fx.callIndex = index;
    }
}

ZAudioEffect::ModelCall::~ModelCall()
{
    if (outermost) {
        fx.callIndex = savedIndex;
        const bool changed = fx.othersChanged;
        // The audio thread's calls that came while this one ran are taken before the lock goes (by a thread that
        // is not the audio thread: the audio thread serves only a few of them at a time).
        if (servesAll)
            fx.serveAudioCalls(-1);
        if (changed || fx.othersChanged)
            fx.hostDisplay.store(true, std::memory_order_release);
        // A block takes a call's commands all together: it never runs on half a program load or half a partner
        // move.
        fx.coreLog.commit();
        fx.othersChanged = false;
        fx.callIndex = savedIndex;
        fx.lockOwner.store(std::thread::id{}, std::memory_order_relaxed);
    }
    --fx.callDepth;
    fx.modelMutex.unlock();
    // Hosts that cache values read them again; told after the lock is free, so the host may call straight back.
    if (outermost)
        fx.deliverHostNotices();
}

ZAudioEffect::CoreHold::CoreHold(ZAudioEffect& effect) : fx(effect), call(effect, -1)
{
    fx.holdCore();
}

ZAudioEffect::CoreHold::~CoreHold()
{
    fx.releaseCore();
}

// ---- the audio thread's calls between blocks ----

namespace {

// The audio thread's own call and one older: the hand-over shrinks with every call and no call does a pile.
constexpr int kServedPerAudioCall = 2;
// Before a block: what calls the audio thread made while the lock was busy, a few at a time.
constexpr int kServedPerBlock = 4;

bool olderSeq(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(a - b) < 0;
}

} // namespace

void ZAudioEffect::handOverAudioCall(std::int32_t kind, int index, float value)
{
    // One way for every state-changing call: into the hand-over, which reads answer from now on; then the call
    // serves itself (and one older call) when the lock is free, else the lock's holder or a later call does.
    queueAudioCall(kind, index, value);
    if (!modelMutex.try_lock())
        return;
    ModelCall call(*this, -1, true, kServedPerAudioCall);
}

void ZAudioEffect::serveAudioCallsBeforeBlock()
{
    if (audioCallRead.load(std::memory_order_relaxed) == audioCallWrite.load(std::memory_order_relaxed) &&
        !audioOverflow.load(std::memory_order_relaxed))
        return;
    if (!modelMutex.try_lock())
        return;
    ModelCall call(*this, -1, true, kServedPerBlock);
}

void ZAudioEffect::queueAudioCall(std::int32_t kind, int index, float value)
{
    if (++audioCallSeq == 0)
        audioCallSeq = 1;
    const std::uint32_t seq = audioCallSeq;
    // Reads on this thread answer the call from now on; the model clears the mark once it has the call.
    if (kind == kAudioCallParameter) {
        pendingValue[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
        pendingSeq[static_cast<std::size_t>(index)].store(seq, std::memory_order_release);
    } else {
        pendingProgram.store(index, std::memory_order_relaxed);
        pendingProgramSeq.store(seq, std::memory_order_release);
    }
    const std::uint32_t w = audioCallWrite.load(std::memory_order_relaxed);
    if (!audioOverflow.load(std::memory_order_acquire) &&
        w - audioCallRead.load(std::memory_order_acquire) < kAudioCallCapacity) {
        audioCalls[w % kAudioCallCapacity] = {kind, index, value, seq};
        audioCallWrite.store(w + 1, std::memory_order_release);
        return;
    }
    // More calls than the ring holds while the lock stays busy: from here until the model has taken them, each
    // parameter keeps only its latest value and the calls keep the order of their latest values, after everything
    // in the ring. The audio thread still never waits, and memory stays one word per parameter.
    audioOverflow.store(true, std::memory_order_release);
    if (kind == kAudioCallParameter)
        overflowSeq[static_cast<std::size_t>(index)].store(seq, std::memory_order_release);
    else
        overflowProgramSeq.store(seq, std::memory_order_release);
}

int ZAudioEffect::serveAudioCalls(int limit)
{
    if (servingAudioCalls)
        return 0;
    servingAudioCalls = true;
    const int outerIndex = callIndex;
    int served = 0;
    std::uint32_t r = audioCallRead.load(std::memory_order_relaxed);
    for (; served != limit && r != audioCallWrite.load(std::memory_order_acquire); ++served) {
        const ZAudioCall c = audioCalls[r % kAudioCallCapacity];
        applyAudioCall(c.kind, c.index, c.value, c.seq);
        audioCallRead.store(++r, std::memory_order_release);
    }
    // The overflow once the ring is empty: its calls all came after the ring's.
    while (served != limit && r == audioCallWrite.load(std::memory_order_acquire) &&
           audioOverflow.load(std::memory_order_acquire)) {
        if (serveOldestOverflow()) {
            ++served;
            continue;
        }
        // Empty: the ring takes the calls again. What the audio thread put here before it saw the flag cleared is
        // still older than anything it puts in the ring afterwards.
        audioOverflow.store(false, std::memory_order_seq_cst);
        while (serveOldestOverflow())
            ++served;
        break;
    }
    callIndex = outerIndex;
    servingAudioCalls = false;
    return served;
}

bool ZAudioEffect::serveOldestOverflow()
{
    // At most one entry per parameter and one for the program: a scan for the oldest is a few dozen loads.
    int oldest = -2;
    std::uint32_t oldestSeq = overflowProgramSeq.load(std::memory_order_acquire);
    if (oldestSeq != 0)
        oldest = -1;
    for (int i = 0; i < numParamsDeclared; ++i) {
        const std::uint32_t seq = overflowSeq[static_cast<std::size_t>(i)].load(std::memory_order_acquire);
        if (seq != 0 && (oldest == -2 || olderSeq(seq, oldestSeq))) {
            oldest = i;
            oldestSeq = seq;
        }
    }
    if (oldest == -2)
        return false;
    std::uint32_t expected = oldestSeq;
    if (oldest < 0) {
        applyAudioCall(kAudioCallProgram, pendingProgram.load(std::memory_order_relaxed), 0.0f, oldestSeq);
        overflowProgramSeq.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    } else {
        const float v = pendingValue[static_cast<std::size_t>(oldest)].load(std::memory_order_relaxed);
        applyAudioCall(kAudioCallParameter, oldest, v, oldestSeq);
        overflowSeq[static_cast<std::size_t>(oldest)].compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    }
    return true;
}

void ZAudioEffect::applyAudioCall(std::int32_t kind, int index, float value, std::uint32_t seq)
{
    std::uint32_t expected = seq;
    if (kind == kAudioCallParameter) {
        callIndex = index;
        setParameterFromHost(index, value);
        pendingSeq[static_cast<std::size_t>(index)].compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    } else {
        callIndex = -1;
        if (index >= 0 && index < numPrograms)
            setProgram(index);
        pendingProgramSeq.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    }
}

bool ZAudioEffect::pendingHostValue(int index, float& value) const
{
    if (index < 0 || index >= numParamsDeclared)
        return false;
    const std::uint32_t seq = pendingSeq[static_cast<std::size_t>(index)].load(std::memory_order_acquire);
    const std::uint32_t programSeq = pendingProgramSeq.load(std::memory_order_acquire);
    if (seq != 0 && (programSeq == 0 || static_cast<std::int32_t>(seq - programSeq) > 0)) {
        value = pendingValue[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
        return true;
    }
    VstInt32 program = 0;
    if (programSeq != 0 && pendingHostProgram(program)) {
        value = programs[program].valueAt(index);
        return true;
    }
    return false;
}

bool ZAudioEffect::pendingHostProgram(VstInt32& program) const
{
    if (pendingProgramSeq.load(std::memory_order_acquire) == 0)
        return false;
    program = pendingProgram.load(std::memory_order_relaxed);
    return program >= 0 && program < numPrograms;
}

float ZAudioEffect::hostValue(int index)
{
    float v = 0.0f;
    if (pendingHostValue(index, v))
        return v;
    return getParameter(index);
}

void ZAudioEffect::hostSetParameter(VstInt32 index, float value)
{
    noteCaller();
    if (betweenBlocks()) {
        if (paramAt(index) != nullptr && index < numParamsDeclared)
            handOverAudioCall(kAudioCallParameter, index, value);
        return;
    }
    ModelCall call(*this, index);
    setParameterFromHost(index, value);
}

void ZAudioEffect::setParameterFromHost(VstInt32 index, float value)
{
    setParameter(index, value);
    // The plug-in kept another value than the one set (a limit, a clamp): the host hears the one it holds. The
    // editor's gesture reports its own.
    const ZParamInfo* p = paramAt(index);
    if (p != nullptr && index < numParamsDeclared && p->value.load() != value && !inGestureOnThisThread())
        tellHostParameter(index);
}

float ZAudioEffect::hostGetParameter(VstInt32 index)
{
    return hostValue(index);
}

void ZAudioEffect::hostSetProgram(VstInt32 program)
{
    if (program < 0 || program >= numPrograms)
        return;
    noteCaller();
    if (betweenBlocks()) {
        handOverAudioCall(kAudioCallProgram, program, 0.0f);
        return;
    }
    ModelCall call(*this, -1);
    setProgram(program);
}

VstInt32 ZAudioEffect::getProgram()
{
    VstInt32 program = 0;
    if (pendingHostProgram(program))
        return program;
    return curProgram.load();
}

// ---- what the host hears ----

void ZAudioEffect::tellHostParameter(int index)
{
    if (index < 0 || index >= numParamsDeclared)
        return;
    hostAutomate.raise(index);
    // Inside a call the lock's holder tells the host when the call ends; outside one, at once where allowed.
    if (lockOwner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        deliverHostNotices();
}

bool ZAudioEffect::hostNoticesWaiting() const
{
    return hostDisplay.load(std::memory_order_acquire) || hostAutomate.any();
}

bool ZAudioEffect::mayCallHost() const
{
    // A host may touch its windows or take its own lock in the callback: never from the audio thread, never under
    // our lock.
    const std::thread::id self = std::this_thread::get_id();
    if (awaitingFirstBlock.load(std::memory_order_relaxed) && resumeThread.load(std::memory_order_relaxed) != self &&
        !onEditorThread())
        return false;
    return !insideBlock() && !onBlockThread() && lockOwner.load(std::memory_order_relaxed) != self;
}

void ZAudioEffect::deliverHostNotices()
{
    if (!mayCallHost())
        return;
    // A host that answers with calls of its own (echoing a value, re-reading every parameter) adds notices while
    // this runs; they are taken in the next round here, not by a delivery inside the callback, so the stack never
    // grows with them. Two rounds per occasion: a host that echoes every notice with a change that makes another
    // is heard again at its next call, not in an endless loop.
    for (int round = 0; round < 2 && hostNoticesWaiting(); ++round) {
        bool expected = false;
        if (!hostDelivering.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
            return;
        hostAutomate.take([this](int index) {
            callHost(audioMasterAutomate, index, 0, nullptr, getParamValue(static_cast<short>(index)));
        });
        if (hostDisplay.exchange(false, std::memory_order_acq_rel))
            updateDisplay();
        hostDelivering.store(false, std::memory_order_release);
    }
}

void ZAudioEffect::askHostTime()
{
    // Ardour 7.3 answers a touch or an automation on its editor thread from a tempo map that it fetches for a
    // thread only when that thread asks for the time; an editor that reports changes on a thread that never asked
    // crashes it. Asking before the editor's code runs is an ordinary call on the GUI thread for any host.
    if (editor == nullptr || !mayCallHost())
        return;
    getTimeInfo(kVstTempoValid | kVstTimeSigValid);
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
        editorChanged.raise(index);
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
    // The audio thread's read serves none of the calls it handed over: that is the work of its sets.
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

void ZAudioEffect::notifyEditor(int code, const void* data, int bytes)
{
    // Displays only: with no editor there is no one to show them to, and an editor made later starts clear.
    if (editor == nullptr)
        return;
    if (!insideBlock() && onEditorThread()) {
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
    // The editor's idle runs on the host's GUI thread without a lock of ours: what the host waits to hear goes now,
    // and the output latency is asked again for the meters and displays, which follow a host that changes it.
    deliverHostNotices();
    outputLatencyKept.store(AudioEffectX::getOutputLatency(), std::memory_order_relaxed);
    ZEditorLink* ed = editorLink();
    if (const std::uint32_t flags = takeEditorFlags(); flags != 0)
        onEditorFlags(flags);
    editorChanged.take([&](int index) {
        if (ed != nullptr)
            ed->onParameterChanged(index, getParamValue(static_cast<short>(index)));
    });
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
    e.due.store(keptOutputLatency(), std::memory_order_relaxed);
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
    if (meterResetPending.exchange(false, std::memory_order_acq_rel))
        for (int m = 0; m < numMeters; ++m)
            meterHeld[m] = 0.0f;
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
    // The shown values are the reader's: it clears them on its next read (readMeters), so that the editor's idle
    // never races this call.
    meterResetPending.store(true, std::memory_order_release);
    meterRead.store(0);
    meterWrite.store(0);
}
