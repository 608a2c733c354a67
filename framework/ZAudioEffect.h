// The effect base of every plug-in: parameter records, programs, the DSP core, the meter queue and the MIDI tracker.
#pragma once

#include "AudioEffectX.h"
#include "ZCoreLog.h"
#include "ZEditorLink.h"
#include "ZParam.h"
#include "ZParamFlags.h"
#include "ZPluginCore.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class ZMIDIEvent;
class ZGuiEditor;

// One program: a name and a normalised current and default value per parameter.
class ZPluginProgram
{
public:
    ZPluginProgram();
    virtual ~ZPluginProgram() = default;
    ZPluginProgram(const ZPluginProgram&) = delete;
    ZPluginProgram& operator=(const ZPluginProgram&) = delete;

    virtual void setName(const char* text);
    // A value the audio thread may be writing while the host's thread reads it: one relaxed word.
    float valueAt(int index) const { return std::atomic_ref<float>(values[index]).load(std::memory_order_relaxed); }
    void storeValue(int index, float v) { std::atomic_ref<float>(values[index]).store(v, std::memory_order_relaxed); }

    float* values = nullptr;
    float* defaults = nullptr;
    char name[25];
};

// A row of a plug-in's factory program table: the name and the plain value of every parameter.
template <int N> struct ZFactoryProgram
{
    const char* name;
    float values[N];
};

// One reading in a meter ring. The reader may look at an entry while the writer counts it down, so both fields are
// atomic words (relaxed: a reading shifted by one tick is harmless).
struct MeterEntry
{
    std::atomic<std::int32_t> due{0};
    std::atomic<float> value{0.0f};
};

// A state-changing host call the audio thread made between blocks, handed over to the model instead of waiting for
// its lock.
struct ZAudioCall
{
    std::int32_t kind = 0; // kAudioCallParameter or kAudioCallProgram
    std::int32_t index = 0;
    float value = 0.0f;
    std::uint32_t seq = 0;
};

// Threads: the plug-in's own logic (records, partner moves, texts, program loads) runs at once on the calling thread,
// one caller at a time under the model lock; what that logic hands the core goes into the core log while blocks
// may run, and the audio thread applies the log at the start of its next block (a backlog beyond the log's ring
// keeps the latest command per target, so a block never has more than a bounded amount to apply and is never
// silent for it). Suspend, resume and the block size and rate changes hold the core: they wait for a block in
// flight to end, and blocks meanwhile are silent. Every thread that has run blocks is an audio thread (hosts run
// blocks on a pool of threads). An audio thread never waits: a state-changing call it makes between blocks is
// handed over to the model (applied at once, with at most one older call, when the lock is free;
// otherwise by the lock's holder or the next block), and reads answer it meanwhile; calls that need no model state
// take no lock. No call into the host is made under the lock or from the audio thread; what the host must hear
// (updateDisplay, values the plug-in changed by itself) waits for the next call on another thread or the editor's
// idle.
class ZAudioEffect : public AudioEffectX
{
public:
    ZAudioEffect(audioMasterCallback hostCallback, int numPrograms, int numParams, int numMeters);
    ~ZAudioEffect() override;

    // The plug-in's logic: stores, converts, hands the plain value to the core (sendCoreParameter) and posts an
    // editor update. Caller's thread, under the model lock when it comes through the host's edge.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setParameterAutomated(VstInt32 index, float value) override;
    // The host's edge (any thread but the audio thread inside a block): the plug-in's logic runs at once under the
    // model lock, so whatever is read afterwards already answers the call. A call that moved parameters the caller
    // did not set tells the host (updateDisplay) once the lock is free, never on the audio thread. On the audio
    // thread between blocks the call is handed over and applied as soon as the lock is free (by the call itself,
    // the lock's holder or the next block), and reads answer it meanwhile.
    void hostSetParameter(VstInt32 index, float value) override;
    float hostGetParameter(VstInt32 index) override;
    void hostSetProgram(VstInt32 program) override;
    VstInt32 getProgram() override;
    // GUI thread, from the editor's idle: hands the editor what other threads left for it.
    virtual void serviceEditor();
    // True on the thread inside processReplacing / process / processEvents.
    bool insideBlock() const;
    // True on every thread that has run blocks, between blocks too, once any other thread has called or run blocks as
    // well (a host that makes every call from one thread has no audio thread apart from its others).
    bool onBlockThread() const;
    // True on the thread that drives the editor (the one that made, is opening or last idled it); false on every
    // thread while none is known.
    bool onEditorThread() const;
    // GUI thread: the editor notes the thread it is driven from.
    void setEditorThread();
    // The thread that attaches an editor (the plug-in's constructor, which makes it) drives it until another opens or
    // idles it.
    void setEditor(AEffEditor* newEditor) override;
    // Audio thread: applies the core log, then runs the block; a block that finds the core held (suspended, or a
    // reconfiguration in progress) writes silence (adds nothing, for process) and leaves the core alone.
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    // Dispatcher thread.
    void setProgram(VstInt32 program) override;
    void setProgramName(char* text) override;
    void getProgramName(char* text) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    // Any thread but the audio thread; each holds the core while it works.
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 n) override;
    void suspend() override;
    void resume() override;
    // Audio thread, before a block; events that come while the core is held are dropped with the block.
    VstInt32 processEvents(VstEvents* events) override;
    // The model lock around every call that changes or reads the model; processEvents is the audio thread's.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    void setBlockSizeAndSampleRate(VstInt32 blockSize, float rate) override;
    VstInt32 canDo(char* text) override;
    bool getParameterProperties(VstInt32 index, VstParameterProperties* p) override;

    virtual void addParameters(short count, const ZParamDesc* table);
    virtual void addParameter(const ZParamDesc& desc);
    virtual float getParamValue(short index);
    virtual void setParamValue(short index, float value);
    // Audio thread: the end of every block.
    virtual void endOfBlock(int frames);
    virtual void createMidiTracker();
    // Audio thread, inside the core's block. The reading's delay is the host's output latency as asked at resume.
    virtual void pushMeter(short meter, float value);
    // The host's output latency in samples, asked at resume (outside the model lock) and kept for the audio thread,
    // which never asks the host itself. Any thread.
    VstInt32 keptOutputLatency() const { return outputLatencyKept.load(std::memory_order_relaxed); }
    virtual ZMIDIEvent* getMidiTracker();
    // On the editor's thread, calls an attached editor at once; on any other, queues the code and `bytes` payload
    // bytes (at most 8) for the editor's idle. A full queue drops the event: they are displays only.
    virtual void notifyEditor(int code, const void* data, int bytes = 6);
    virtual float getPlainValue(int index);
    virtual float toPlain(int index, float value);
    virtual float toNormalized(int index, float plain);
    virtual int getNumOutputs();
    virtual void initMeters(short count);
    virtual void freeMeters();
    // GUI thread: the readings that have come due, newest shown.
    virtual float* readMeters();
    // Audio thread, from endOfBlock.
    virtual void advanceMeters(int frames);
    virtual void resetMeters();
    virtual void onSuspend();

    // Fills the programs from a factory table of plain values (the program loader's second step).
    template <int N> void loadFactoryPrograms(const ZFactoryProgram<N>* table, int count);

    short getNumParams() const { return static_cast<short>(params.size()); }
    short getNumMeters() const { return numMeters; }
    ZPluginCore* getCore() const { return core; }
    bool isSuspended() const { return suspended.load(std::memory_order_acquire); }
    ZPluginProgram* getProgramAt(int index) { return index >= 0 && index < numPrograms ? &programs[index] : nullptr; }

    // The record of a valid index, or null; the editor keeps a reference to the whole table.
    ZParamInfo* paramAt(int index);
    std::vector<ZParamInfo>& getParams() { return params; }

    static constexpr int kMeterRingSize = 1024;

    // One call of the host or the editor into the model: takes the model lock (recursively) and, at the outermost
    // level, tells the host when parameters it did not set moved. `index` is the parameter the caller sets, -1 for
    // a call that sets none (a program the host selects is its own doing).
    class ModelCall
    {
    public:
        // `locked`: the caller has taken the lock already (a try_lock that succeeded). `handedOver`: how many of the
        // calls the audio thread handed over this call takes first (-1: all; the audio thread takes a few).
        ModelCall(ZAudioEffect& effect, int index, bool locked = false, int handedOver = -1);
        ~ModelCall();
        ModelCall(const ModelCall&) = delete;
        ModelCall& operator=(const ModelCall&) = delete;

    private:
        ZAudioEffect& fx;
        int savedIndex;
        bool outermost;
        bool appliesAllHandedOver;
    };

    // Holds the core for a reconfiguration (rate, block size, suspend): marks it held, waits for a block in flight
    // to end, applies the core log; meanwhile the logic's core calls go to the core at once and blocks are silent.
    // Under the model lock.
    class CoreHold
    {
    public:
        explicit CoreHold(ZAudioEffect& effect);
        ~CoreHold();
        CoreHold(const CoreHold&) = delete;
        CoreHold& operator=(const CoreHold&) = delete;

    private:
        ZAudioEffect& fx;
        ModelCall call;
    };

protected:
    // Writes the parameter's name into the properties' label and, cut to its room, into the short label.
    void labelProperties(VstInt32 index, VstParameterProperties* p);
    // The attached editor when it is an editor base, else null.
    ZGuiEditor* guiEditor();
    ZEditorLink* editorLink();
    // The editor's controls take the records' defaults and all refresh: at once on the editor's thread, else on the
    // editor's next idle.
    void refreshEditorDefaults();
    // The editor is told of a parameter change (its setParameter): at once on the editor's thread, else on its idle.
    void tellEditorParameter(VstInt32 index, float value);
    // A flag of the plug-in's own for its editor's idle (bits from 8 up); takeEditorFlags returns and clears them.
    void raiseEditorFlag(std::uint32_t flag) { editorFlags.fetch_or(flag, std::memory_order_acq_rel); }
    std::uint32_t takeEditorFlags() { return editorFlags.exchange(0, std::memory_order_acq_rel); }
    // GUI thread, from serviceEditor: the flags raised since the last idle.
    virtual void onEditorFlags(std::uint32_t flags);
    // What the logic hands the core: at once while no block can run (suspended, held) or inside a block, else into
    // the core log for the next block, in call order.
    void sendCoreCommand(const ZCoreCommand& command);
    void sendCoreParameter(int index, float plain) { sendCoreCommand({kCoreParameter, index, plain, 0}); }
    void sendCoreProgram(int program) { sendCoreCommand({kCoreProgram, program, 0.0f, 0}); }
    // The logic changed what the host reads of parameters other than the one being set (a record renamed).
    void noteOtherParametersChanged()
    {
        if (callIndex >= 0)
            othersChanged = true;
    }
    // The plug-in changed this parameter by itself: the host hears audioMasterAutomate (index, current value) once
    // the model lock is free and on a thread other than the audio thread (else at the next such call or the editor's
    // idle). Changes of one parameter before it is told are told once. Any thread; never calls the host under a lock.
    void tellHostParameter(int index);
    // A host's change under the model lock: the plug-in's logic, then the host hears when the setting kept differs.
    void setParameterFromHost(VstInt32 index, float value);
    // Whether the parameter holds another setting than the host's value stands for: a clamp, a limit, a step the
    // host's value does not map to. A value kept as the same plain value, or as the plug-in's own normalised form of
    // it, is the host's setting. Under the model lock.
    bool keepsOtherSettingThan(int index, float hostValue);
    // Tells the host what waits for it (automation of values the plug-in moved, updateDisplay). A thread that holds
    // no lock of ours, not the audio thread; a host that calls back from inside is heard, and a delivery running
    // further up the stack (or on another thread) takes what the callback adds.
    void deliverHostNotices();
    // Whether this thread may call the host now: not the audio thread, and no lock of ours held by it.
    bool mayCallHost() const;
    // Asks the host for the time on the thread about to run the editor's code, which may report changes.
    void askHostTime();

    static constexpr std::uint32_t kEditorDefaults = 1;
    void programNameText(int program, char* text);

    ZPluginProgram* programs = nullptr;
    ZPluginCore* core = nullptr;
    ZMIDIEvent* midiTracker = nullptr;
    std::atomic<bool> suspended{true};
    std::vector<ZParamInfo> params;
    short numMeters = 0;
    MeterEntry* meterRings = nullptr; // numMeters rings of kMeterRingSize entries, ring m at m * kMeterRingSize
    float* meterValues = nullptr;
    float* meterHeld = nullptr;
    // Single writer (audio thread) moves meterWrite, single reader (GUI thread) moves meterRead.
    std::atomic<std::uint16_t> meterRead{0};
    std::atomic<std::uint16_t> meterWrite{0};
    std::atomic<std::int32_t> lastBlockFrames{1024};
    int numParamsDeclared;

private:
    // Audio thread: claims the core for a block (false when it is held) and gives it back.
    bool claimBlock();
    void releaseBlock();
    // Audio thread, at a block's start: what the logic handed the core since the last block.
    void takeCoreLog();
    // Under the model lock: blocks are silent from here until releaseCore, and the core takes the log at once.
    void holdCore();
    void releaseCore();
    // Audio thread, before claiming a block: notes the thread among those that run blocks.
    void noteBlockThread();
    // Puts a thread that runs blocks into the table, once.
    void rememberBlockThread(std::thread::id self);
    // Whether this thread has run blocks (or may have: see blockThreadsOverflow).
    bool ranBlocks(std::thread::id self) const;
    // Any host call: notes whether more than one thread calls.
    void noteCaller();
    // A call that reads (or, on the audio thread between blocks, one that has no other way): under the model lock,
    // or on the audio thread under it only when it is free, else from the atomic words as they stand.
    VstIntPtr readCall(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    // The audio thread between blocks (not inside one).
    bool betweenBlocks() const { return onBlockThread() && !insideBlock(); }
    // The audio thread's state-changing calls between blocks: handed over, then applied as far as the lock allows.
    void handOverAudioCall(std::int32_t kind, int index, float value);
    void queueAudioCall(std::int32_t kind, int index, float value);
    // Under the model lock: applies up to `limit` handed-over calls, oldest first (-1: all); returns how many.
    int applyHandedOverCalls(int limit);
    bool applyOldestOverflowCall();
    void applyAudioCall(std::int32_t kind, int index, float value, std::uint32_t seq);
    // Audio thread, at a block's start: a few handed-over calls, when the lock is free.
    void applyHandedOverCallsBeforeBlock();
    // A value or program the audio thread set that the model has not taken yet.
    bool pendingHostValue(int index, float& value) const;
    bool pendingHostProgram(VstInt32& program) const;
    float hostValue(int index);
    bool hostNoticesWaiting() const;

    static constexpr std::uint32_t kInBlock = 1; // the audio thread is inside a block
    static constexpr std::uint32_t kHeld = 2;    // suspended or reconfiguring: blocks are silent
    std::atomic<std::uint32_t> runState{kHeld};
    // The thread inside a block (none between blocks), the first thread that made a host call, and whether another
    // thread has called or run blocks since.
    std::atomic<std::thread::id> blockOwner{};
    std::atomic<std::thread::id> firstCaller{};
    std::atomic<bool> manyCallers{false};
    // Every thread that has run blocks (hosts run an instance's blocks on a pool of threads, in any order): an
    // insert-only open-addressed table of plain words, so that a pool thread's first block allocates nothing and a
    // look-up is a probe or two. A thread stays in it for the effect's life. Should more threads than slots run
    // blocks, the overflow flag makes every thread not in the table count as one that ran blocks (it never waits and
    // never calls the host), except the editor's.
    static constexpr std::size_t kBlockThreadSlots = 128;
    std::atomic<std::thread::id> blockThreads[kBlockThreadSlots]{};
    std::atomic<bool> blockThreadsOverflow{false};
    // From a resume until the first block after it, another thread than the resuming one may be the audio thread
    // playing automation ahead of its first block: it hears nothing from us until then.
    std::atomic<std::thread::id> resumeThread{};
    std::atomic<bool> awaitingFirstBlock{false};

    // The model lock and what it guards.
    std::recursive_mutex modelMutex;
    std::atomic<std::thread::id> lockOwner{};
    int callDepth = 0;
    int callIndex = -1;
    bool othersChanged = false;
    int holdDepth = 0;
    bool applyingHandedOverCalls = false;
    ZCoreLog coreLog;

    // Audio thread to the lock's holder: a single-producer ring of calls, and what reads answer meanwhile.
    static constexpr std::uint32_t kAudioCallCapacity = 1024;
    static constexpr std::int32_t kAudioCallParameter = 0;
    static constexpr std::int32_t kAudioCallProgram = 1;
    ZAudioCall audioCalls[kAudioCallCapacity];
    std::atomic<std::uint32_t> audioCallWrite{0};
    std::atomic<std::uint32_t> audioCallRead{0};
    std::uint32_t audioCallSeq = 0;                           // audio thread
    std::unique_ptr<std::atomic<std::uint32_t>[]> pendingSeq; // per parameter, 0: none
    std::unique_ptr<std::atomic<float>[]> pendingValue;
    std::atomic<std::uint32_t> pendingProgramSeq{0};
    std::atomic<VstInt32> pendingProgram{0};
    // When the ring is full: the latest call per parameter (and program), taken after the ring, oldest first.
    std::atomic<bool> audioOverflow{false};
    std::unique_ptr<std::atomic<std::uint32_t>[]> overflowSeq;
    std::atomic<std::uint32_t> overflowProgramSeq{0};

    // What the host is to hear once a thread may call it: one bit per parameter, and updateDisplay.
    ZParamFlags hostAutomate;
    std::atomic<bool> hostDisplay{false};
    std::atomic<bool> hostDelivering{false};
    std::atomic<VstInt32> outputLatencyKept{0};
    // The editor's idle takes the meter reset that resume asks for, so that only the reader writes its arrays.
    std::atomic<bool> meterResetPending{false};

    std::atomic<std::thread::id> editorThread{};
    // Other threads to editor: a single-producer (the model lock's holder or the audio thread, never both at once
    // for one effect's events: the audio thread's are the core's) ring of events, and flags.
    static constexpr std::uint32_t kEditorEventCapacity = 512;
    ZEditorEvent editorEvents[kEditorEventCapacity];
    std::atomic<std::uint32_t> editorEventWrite{0};
    std::atomic<std::uint32_t> editorEventRead{0};
    std::atomic<std::uint32_t> editorFlags{0};
    ZParamFlags editorChanged;
};

template <int N> void ZAudioEffect::loadFactoryPrograms(const ZFactoryProgram<N>* table, int count)
{
    for (int p = 0; p < count && p < numPrograms; ++p) {
        programs[p].setName(table[p].name);
        for (int i = 0; i < N && i < numParamsDeclared && i < static_cast<int>(params.size()); ++i) {
            const float v = toNormalized(i, table[p].values[i]);
            programs[p].values[i] = v;
            programs[p].defaults[i] = v;
        }
    }
}
