// The effect base of every plug-in: parameter records, programs, the DSP core, the meter queue and the MIDI tracker.
#pragma once

#include "AudioEffectX.h"
#include "ZParam.h"
#include "ZPluginCore.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ZMIDIEvent;
class ZGuiEditor;

// The four calls the effect makes on its editor. The editor base implements them; the effect reaches the editor
// through this interface alone, so that a plug-in without an editor links no window layer.
class ZEditorLink
{
public:
    virtual ~ZEditorLink() = default;
    // The editor base behind this link (only the editor base implements it).
    virtual ZGuiEditor* asGuiEditor() = 0;
    // Any thread: a parameter changed; the editor refreshes its controls on its next idle (an atomic flag).
    virtual void postUpdate() = 0;
    // GUI thread: the controls take the records' default values.
    virtual void applyDefaultValues() = 0;
    // GUI thread: marks the control with this tag (0xFFFF: all) for refresh.
    virtual void setChangedTag(int tag) = 0;
    // GUI thread (the effect queues what other threads send): an event for the displays.
    virtual void onEffectNotify(int code, void* data) = 0;
    // GUI thread: the plug-in took a change of this parameter.
    virtual void onParameterChanged(VstInt32 /*index*/, float /*value*/) {}
};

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

// One reading in a meter ring.
// One reading in a meter ring. The reader may look at an entry while the writer counts it down, so both fields are
// atomic words (relaxed: a reading shifted by one tick is harmless).
struct MeterEntry
{
    std::atomic<std::int32_t> due{0};
    std::atomic<float> value{0.0f};
};

// The ordered log of what the plug-in's logic hands its core while blocks may run: one producer (the holder of the
// model lock), one consumer (the audio thread at the start of a block, or the model lock's holder while no block
// can run). Unbounded: the producer takes a node the consumer has finished with, or allocates one; the consumer
// never allocates and never frees.
class ZCoreLog
{
public:
    // Nodes made up front, so that ordinary use allocates nothing after construction.
    static constexpr int kInitialNodes = 2048;
    ZCoreLog();
    ~ZCoreLog();
    ZCoreLog(const ZCoreLog&) = delete;
    ZCoreLog& operator=(const ZCoreLog&) = delete;

    // Producer. False only when no node is free and none can be allocated. What is pushed stays the producer's
    // until commit, so that the consumer takes the commands of one call whole or not at all.
    bool push(const ZCoreCommand& command);
    void commit();
    // Consumer.
    bool pop(ZCoreCommand& command);
    // Nodes this log holds, free or in use (producer side; for tests).
    std::size_t nodeCount() const { return nodes; }

private:
    struct Node
    {
        ZCoreCommand command;
        std::atomic<Node*> next{nullptr};
    };
    Node* takeNode();

    Node* head;                   // consumer: the node read last (initially a stub)
    std::atomic<Node*> consumed;  // head as the producer sees it: every node before it is free
    Node* tail;                   // producer: the last node committed
    Node* pendingFirst = nullptr; // producer: pushed, not yet committed
    Node* pendingLast = nullptr;
    Node* firstFree;    // producer: the oldest node, free while it is before `consumed`
    Node* consumedSeen; // producer: the last value read from `consumed`
    std::size_t nodes = 0;
};

// What the audio thread has for the editor: a code and a few payload bytes, copied.
struct ZEditorEvent
{
    std::int32_t code = 0;
    std::int32_t bytes = -1; // -1: no payload (the call carried a null pointer)
    alignas(8) unsigned char data[8] = {};
};

// Threads: the plug-in's own logic (records, partner moves, texts, program loads) runs at once on the calling thread,
// one caller at a time under the model lock; what that logic hands the core goes into the core log while blocks
// may run, and the audio thread applies the log at the start of its next block. Suspend, resume and the block size
// and rate changes hold the core: they wait for a block in flight to end, and blocks meanwhile are silent.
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
    // did not set tells the host (updateDisplay) once the lock is free.
    void hostSetParameter(VstInt32 index, float value) override;
    float hostGetParameter(VstInt32 index) override;
    void hostSetProgram(VstInt32 program) override;
    VstInt32 getProgram() override;
    // GUI thread, from the editor's idle: hands the editor what other threads left for it.
    virtual void serviceEditor();
    // True on the thread inside processReplacing / process / processEvents.
    static bool onAudioThread();
    // True on the thread that drives the editor (the one that made, opened or last idled it), and on any thread
    // while no editor has been driven yet.
    bool onEditorThread() const;
    // GUI thread: the editor notes the thread it is driven from.
    void setEditorThread();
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
    // Audio thread, inside the core's block.
    virtual void pushMeter(short meter, float value);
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
    // Nodes of the core log (for tests: a long stretch without blocks grows it on the callers' side only).
    std::size_t coreLogNodes() const { return coreLog.nodeCount(); }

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
        ModelCall(ZAudioEffect& effect, int index);
        ~ModelCall();
        ModelCall(const ModelCall&) = delete;
        ModelCall& operator=(const ModelCall&) = delete;

    private:
        ZAudioEffect& fx;
        int savedIndex;
        bool outermost;
    };

    // Holds the core for a reconfiguration (rate, block size, suspend): marks it held, waits for a block in flight
    // to end, applies the core log; meanwhile the logic's core calls go to the core at once. Under the model lock.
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
    // What the logic hands the core: at once while no block can run (suspended, held, or on the audio thread),
    // else into the core log for the next block, in call order.
    void sendCoreCommand(const ZCoreCommand& command);
    void sendCoreParameter(int index, float plain) { sendCoreCommand({kCoreParameter, index, plain, 0}); }
    void sendCoreProgram(int program) { sendCoreCommand({kCoreProgram, program, 0.0f, 0}); }
    // The logic changed what the host reads of parameters other than the one being set (a record renamed).
    void noteOtherParametersChanged()
    {
        if (callIndex >= 0)
            othersChanged = true;
    }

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
    // Applies every logged core command; the audio thread at a block's start, or the model lock's holder while the
    // core is held.
    void applyCoreLog();
    // Under the model lock.
    void holdCore();
    void releaseCore();

    static constexpr std::uint32_t kInBlock = 1; // the audio thread is inside a block
    static constexpr std::uint32_t kHeld = 2;    // suspended or reconfiguring: blocks are silent
    std::atomic<std::uint32_t> runState{kHeld};

    // The model lock and what it guards.
    std::recursive_mutex modelMutex;
    int callDepth = 0;
    int callIndex = -1;
    bool othersChanged = false;
    int holdDepth = 0;
    ZCoreLog coreLog;

    std::atomic<std::thread::id> editorThread{};
    // Other threads to editor: a single-producer (the model lock's holder or the audio thread, never both at once
    // for one effect's events: the audio thread's are the core's) ring of events, and flags.
    static constexpr std::uint32_t kEditorEventCapacity = 512;
    ZEditorEvent editorEvents[kEditorEventCapacity];
    std::atomic<std::uint32_t> editorEventWrite{0};
    std::atomic<std::uint32_t> editorEventRead{0};
    std::atomic<std::uint32_t> editorFlags{0};
    std::unique_ptr<std::atomic<std::uint64_t>[]> editorChanged; // one bit per parameter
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
