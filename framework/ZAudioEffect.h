// The effect base of every plug-in: parameter records, programs, the DSP core, the meter queue and the MIDI tracker.
#pragma once

#include "AudioEffectX.h"
#include "ZParam.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ZPluginCore;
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
    // GUI thread (the effect queues what the audio thread sends): an event for the displays.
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

// A change that reaches the effect from the host's or the editor's thread while a block may be running: applied by
// the audio thread before its next block, in the order the calls were made.
struct ZHostCommand
{
    std::int32_t kind = 0; // kCommandParameter or kCommandProgram
    std::int32_t index = 0;
    float value = 0.0f;
    std::uint32_t seq = 0;
};

enum : std::int32_t {
    kCommandParameter = 0,
    kCommandProgram = 1,
};

// A bounded queue of commands: any number of producers, one consumer (the audio thread). Fixed storage; a push
// that finds it full fails and the caller keeps the change elsewhere.
class ZCommandQueue
{
public:
    static constexpr std::uint32_t kCapacity = 1024; // a power of two
    ZCommandQueue();
    bool push(const ZHostCommand& command);
    bool pop(ZHostCommand& command);

private:
    struct Cell
    {
        std::atomic<std::uint32_t> sequence;
        ZHostCommand command;
    };
    Cell cells[kCapacity];
    alignas(64) std::atomic<std::uint32_t> enqueuePos{0};
    alignas(64) std::uint32_t dequeuePos = 0;
};

// What the audio thread has for the editor: a code and a few payload bytes, copied.
struct ZEditorEvent
{
    std::int32_t code = 0;
    std::int32_t bytes = -1; // -1: no payload (the call carried a null pointer)
    alignas(8) unsigned char data[8] = {};
};

class ZAudioEffect : public AudioEffectX
{
public:
    ZAudioEffect(audioMasterCallback hostCallback, int numPrograms, int numParams, int numMeters);
    ~ZAudioEffect() override;

    // The plug-in's logic: stores, converts, hands the plain value to the core and posts an editor update. Runs on
    // the audio thread while processing, at once while suspended.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setParameterAutomated(VstInt32 index, float value) override;
    // The host's edge (any thread). While processing, the host's value is kept at once for getParameter and the
    // displays, and the plug-in's setParameter / setProgram run on the audio thread before the next block; while
    // suspended they run at once.
    void hostSetParameter(VstInt32 index, float value) override;
    float hostGetParameter(VstInt32 index) override;
    void hostSetProgram(VstInt32 program) override;
    VstInt32 getProgram() override;
    // GUI thread, from the editor's idle: hands the editor what the audio thread left for it.
    virtual void serviceEditor();
    // True on the thread inside processReplacing / process / processEvents.
    static bool onAudioThread();
    // Audio thread.
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    // Dispatcher thread.
    void setProgram(VstInt32 program) override;
    void setProgramName(char* text) override;
    void getProgramName(char* text) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 n) override;
    void suspend() override;
    void resume() override;
    VstInt32 processEvents(VstEvents* events) override;
    // The host sends a block's events from the audio thread: what they tell the editor is queued as from a block.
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
    // Outside the audio thread, calls an attached editor at once; on it, queues the code and `bytes` payload bytes
    // (at most 8) for the editor's idle. A full queue drops the event: they are displays only.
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

protected:
    // The attached editor when it is an editor base, else null.
    ZGuiEditor* guiEditor();
    ZEditorLink* editorLink();
    // The editor's controls take the records' defaults and all refresh: at once off the audio thread, else on the
    // editor's next idle.
    void refreshEditorDefaults();
    // The editor is told of a parameter change (its setParameter): at once off the audio thread, else on its idle.
    void tellEditorParameter(VstInt32 index, float value);
    // A flag of the plug-in's own for its editor's idle (bits from 8 up); takeEditorFlags returns and clears them.
    void raiseEditorFlag(std::uint32_t flag) { editorFlags.fetch_or(flag, std::memory_order_acq_rel); }
    std::uint32_t takeEditorFlags() { return editorFlags.exchange(0, std::memory_order_acq_rel); }
    // GUI thread, from serviceEditor: the flags raised since the last idle.
    virtual void onEditorFlags(std::uint32_t flags);
    // Applies every queued change; the audio thread at the start of a block, or the host's thread on suspend.
    void drainCommands();
    // The host's program number follows the loaded one when no program change waits.
    void publishHostValues();
    float hostValue(int index) const;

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
    void applyHostCommand(const ZHostCommand& command);
    std::uint32_t nextSeq();
    static std::uint64_t packValue(std::uint32_t seq, float value);

    // The host's last value per declared parameter, answered while its change waits: the change's sequence number
    // above, the float's bits below.
    std::unique_ptr<std::atomic<std::uint64_t>[]> hostValues;
    // Changes queued or parked and not yet applied, per parameter and for programs.
    std::unique_ptr<std::atomic<std::int32_t>[]> inFlight;
    std::atomic<std::int32_t> programsInFlight{0};
    // When the queue is full: the latest value per parameter and the latest program wait here ({seq, bits}).
    std::unique_ptr<std::atomic<std::uint64_t>[]> parked;
    std::atomic<std::uint64_t> parkedProgram{0};
    std::atomic<bool> anyParked{false};
    // Audio thread: the sequence of the last change applied per parameter, and of the last program load.
    std::unique_ptr<std::uint32_t[]> appliedSeq;
    std::uint32_t appliedProgramSeq = 0;
    std::atomic<std::uint32_t> seqCounter{0};
    std::atomic<VstInt32> hostProgram{0};
    ZCommandQueue commands;
    // Audio thread to editor: a single-producer, single-consumer ring of events, and flags.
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
