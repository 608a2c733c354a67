#include "ZAudioEffect.h"

#include "ZMIDIEvent.h"
#include "ZPluginCore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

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

std::uint32_t bitsOf(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof(b));
    return b;
}

float floatOf(std::uint32_t b)
{
    float v;
    std::memcpy(&v, &b, sizeof(v));
    return v;
}

// Sequence numbers wrap; a is newer than b when it is less than half the range ahead.
bool newer(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(a - b) > 0;
}

void copyText(char* dst, const char* src, std::size_t maxChars)
{
    corvan::vst2::copyHostText(dst, src, maxChars);
}

} // namespace

ZCommandQueue::ZCommandQueue()
{
    for (std::uint32_t i = 0; i < kCapacity; ++i)
        cells[i].sequence.store(i, std::memory_order_relaxed);
}

bool ZCommandQueue::push(const ZHostCommand& command)
{
    std::uint32_t pos = enqueuePos.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells[pos & (kCapacity - 1)];
        const std::uint32_t seq = cell.sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<std::int32_t>(seq - pos);
        if (diff == 0) {
            if (enqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                cell.command = command;
                cell.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false;
        } else {
            pos = enqueuePos.load(std::memory_order_relaxed);
        }
    }
}

bool ZCommandQueue::pop(ZHostCommand& command)
{
    Cell& cell = cells[dequeuePos & (kCapacity - 1)];
    const std::uint32_t seq = cell.sequence.load(std::memory_order_acquire);
    if (static_cast<std::int32_t>(seq - (dequeuePos + 1)) < 0)
        return false;
    command = cell.command;
    cell.sequence.store(dequeuePos + kCapacity, std::memory_order_release);
    ++dequeuePos;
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
    hostValues = std::make_unique<std::atomic<std::uint64_t>[]>(n);
    inFlight = std::make_unique<std::atomic<std::int32_t>[]>(n);
    parked = std::make_unique<std::atomic<std::uint64_t>[]>(n);
    appliedSeq = std::make_unique<std::uint32_t[]>(n);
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
    AudioThreadScope scope;
    drainCommands();
    if (core != nullptr)
        core->process(inputs, outputs, frames);
    endOfBlock(frames);
}

void ZAudioEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    AudioThreadScope scope;
    drainCommands();
    if (core != nullptr)
        core->processReplacing(inputs, outputs, frames);
    endOfBlock(frames);
}

// ---- host edge and command queue ----

bool ZAudioEffect::onAudioThread()
{
    return tOnAudioThread;
}

std::uint32_t ZAudioEffect::nextSeq()
{
    std::uint32_t s = seqCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    if (s == 0) // 0 marks an empty slot
        s = seqCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    return s;
}

std::uint64_t ZAudioEffect::packValue(std::uint32_t seq, float value)
{
    return (static_cast<std::uint64_t>(seq) << 32) | bitsOf(value);
}

float ZAudioEffect::hostValue(int index) const
{
    // While a change the host made waits for its block, the host sees its own value; otherwise the record, with
    // whatever the plug-in's logic made of it (limits, a partner moved).
    if (index >= 0 && index < numParamsDeclared && index < static_cast<int>(params.size()) &&
        (inFlight[static_cast<std::size_t>(index)].load(std::memory_order_acquire) > 0 ||
         programsInFlight.load(std::memory_order_acquire) > 0))
        return floatOf(
            static_cast<std::uint32_t>(hostValues[static_cast<std::size_t>(index)].load(std::memory_order_acquire)));
    return index >= 0 && index < static_cast<int>(params.size()) ? params[static_cast<std::size_t>(index)].value.load()
                                                                 : 0.0f;
}

void ZAudioEffect::hostSetParameter(VstInt32 index, float value)
{
    const bool mirrored = index >= 0 && index < numParamsDeclared && index < static_cast<int>(params.size());
    if (isSuspended()) {
        setParameter(index, value);
        publishHostValues();
        return;
    }
    if (!mirrored) {
        // An editor's own tag: no host value to keep, but the plug-in's logic still runs on the audio thread
        // (at once only if the queue has no room, as before).
        if (!commands.push({kCommandParameter, index, value, nextSeq()}))
            setParameter(index, value);
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    const std::uint32_t seq = nextSeq();
    hostValues[i].store(packValue(seq, value), std::memory_order_release);
    inFlight[i].fetch_add(1, std::memory_order_acq_rel);
    if (commands.push({kCommandParameter, index, value, seq}))
        return;
    // The queue is full: the latest value waits in the parameter's own slot, replacing an older one there.
    if (parked[i].exchange(packValue(seq, value), std::memory_order_acq_rel) != 0)
        inFlight[i].fetch_sub(1, std::memory_order_acq_rel);
    anyParked.store(true, std::memory_order_release);
}

float ZAudioEffect::hostGetParameter(VstInt32 index)
{
    if (index >= 0 && index < numParamsDeclared && index < static_cast<int>(params.size()) &&
        (inFlight[static_cast<std::size_t>(index)].load(std::memory_order_acquire) > 0 ||
         programsInFlight.load(std::memory_order_acquire) > 0))
        return hostValue(index);
    return getParameter(index);
}

void ZAudioEffect::hostSetProgram(VstInt32 program)
{
    if (program < 0 || program >= numPrograms)
        return;
    if (isSuspended()) {
        setProgram(program);
        publishHostValues();
        return;
    }
    const std::uint32_t seq = nextSeq();
    hostProgram.store(program, std::memory_order_release);
    // The host reads the program's values back at once.
    for (int i = 0; i < numParamsDeclared && i < static_cast<int>(params.size()); ++i)
        hostValues[static_cast<std::size_t>(i)].store(packValue(seq, programs[program].valueAt(i)),
                                                      std::memory_order_release);
    programsInFlight.fetch_add(1, std::memory_order_acq_rel);
    if (commands.push({kCommandProgram, program, 0.0f, seq}))
        return;
    if (parkedProgram.exchange((static_cast<std::uint64_t>(seq) << 32) | static_cast<std::uint32_t>(program),
                               std::memory_order_acq_rel) != 0)
        programsInFlight.fetch_sub(1, std::memory_order_acq_rel);
    anyParked.store(true, std::memory_order_release);
}

VstInt32 ZAudioEffect::getProgram()
{
    return programsInFlight.load(std::memory_order_acquire) > 0 ? hostProgram.load(std::memory_order_acquire)
                                                                : curProgram.load();
}

void ZAudioEffect::applyHostCommand(const ZHostCommand& c)
{
    if (c.kind == kCommandParameter) {
        setParameter(c.index, c.value);
        if (c.index >= 0 && c.index < numParamsDeclared) {
            appliedSeq[static_cast<std::size_t>(c.index)] = c.seq;
            inFlight[static_cast<std::size_t>(c.index)].fetch_sub(1, std::memory_order_acq_rel);
        }
    } else if (c.kind == kCommandProgram) {
        setProgram(c.index);
        appliedProgramSeq = c.seq;
        programsInFlight.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void ZAudioEffect::drainCommands()
{
    bool any = false;
    ZHostCommand c;
    while (commands.pop(c)) {
        applyHostCommand(c);
        any = true;
    }
    if (anyParked.exchange(false, std::memory_order_acq_rel)) {
        any = true;
        // Parked changes came after everything the queue held when it filled: the program first, then each
        // parameter's latest value unless something newer for it has been applied already.
        const std::uint64_t prog = parkedProgram.exchange(0, std::memory_order_acq_rel);
        if (prog != 0) {
            const auto progSeq = static_cast<std::uint32_t>(prog >> 32);
            applyHostCommand({kCommandProgram, static_cast<std::int32_t>(prog & 0xFFFFFFFFu), 0.0f, progSeq});
            // A value the host set after the program, that the queue took while this block drained it, wins again.
            for (int i = 0; i < numParamsDeclared; ++i)
                if (appliedSeq[static_cast<std::size_t>(i)] != 0 &&
                    newer(appliedSeq[static_cast<std::size_t>(i)], progSeq))
                    setParameter(i, floatOf(static_cast<std::uint32_t>(
                                        hostValues[static_cast<std::size_t>(i)].load(std::memory_order_acquire))));
        }
        for (int i = 0; i < numParamsDeclared; ++i) {
            const std::uint64_t v = parked[static_cast<std::size_t>(i)].exchange(0, std::memory_order_acq_rel);
            if (v == 0)
                continue;
            const auto seq = static_cast<std::uint32_t>(v >> 32);
            if ((appliedProgramSeq == 0 || newer(seq, appliedProgramSeq)) &&
                (appliedSeq[static_cast<std::size_t>(i)] == 0 || newer(seq, appliedSeq[static_cast<std::size_t>(i)])))
                applyHostCommand({kCommandParameter, i, floatOf(static_cast<std::uint32_t>(v)), seq});
            else
                inFlight[static_cast<std::size_t>(i)].fetch_sub(1, std::memory_order_acq_rel);
        }
    }
    if (any)
        publishHostValues();
}

void ZAudioEffect::publishHostValues()
{
    if (programsInFlight.load(std::memory_order_acquire) == 0)
        hostProgram.store(curProgram.load(std::memory_order_relaxed), std::memory_order_release);
}

// ---- editor hand-over ----

void ZAudioEffect::refreshEditorDefaults()
{
    if (onAudioThread()) {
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
    if (!onAudioThread()) {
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
    if (!onAudioThread())
        hostProgram.store(program, std::memory_order_release);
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
    // The host's own value: what it set last, or what the plug-in made of it.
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
    // What the host changed during the last block is applied now, on this thread: no block runs while suspended.
    drainCommands();
    if (core != nullptr)
        core->suspend();
    onSuspend();
    suspended = true;
}

void ZAudioEffect::resume()
{
    // From here on the host's values are read from their own words while blocks run.
    publishHostValues();
    suspended = false;
    if (core != nullptr)
        core->resume();
    resetMeters();
    if (midiTracker != nullptr) {
        midiTracker->reserve(blockSize);
        wantEvents(1);
    }
}

VstIntPtr ZAudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (opcode == effProcessEvents) {
        AudioThreadScope scope;
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }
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
    if (!onAudioThread()) {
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
