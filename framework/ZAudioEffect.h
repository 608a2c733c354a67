// The effect base of every plug-in: parameter records, programs, the DSP core, the meter queue and the MIDI tracker.
#pragma once

#include "AudioEffectX.h"
#include "ZParam.h"

#include <atomic>
#include <cstdint>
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
    // Any thread: a parameter changed; the editor refreshes its controls on its next idle.
    virtual void postUpdate() = 0;
    // GUI thread: the controls take the records' default values.
    virtual void applyDefaultValues() = 0;
    // Marks the control with this tag (0xFFFF: all) for refresh.
    virtual void setChangedTag(int tag) = 0;
    // Caller's thread (the audio thread for display events): stores the payload only.
    virtual void onEffectNotify(int code, void* data) = 0;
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

class ZAudioEffect : public AudioEffectX
{
public:
    ZAudioEffect(audioMasterCallback hostCallback, int numPrograms, int numParams, int numMeters);
    ~ZAudioEffect() override;

    // Any thread; stores, converts, hands the plain value to the core and posts an editor update.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setParameterAutomated(VstInt32 index, float value) override;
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
    // Calls an attached editor at once, on the calling thread.
    virtual void notifyEditor(int code, void* data);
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
    bool isSuspended() const { return suspended; }
    ZPluginProgram* getProgramAt(int index) { return index >= 0 && index < numPrograms ? &programs[index] : nullptr; }

    // The record of a valid index, or null; the editor keeps a reference to the whole table.
    ZParamInfo* paramAt(int index);
    std::vector<ZParamInfo>& getParams() { return params; }

    static constexpr int kMeterRingSize = 1024;

protected:
    // The attached editor when it is an editor base, else null.
    ZGuiEditor* guiEditor();
    ZEditorLink* editorLink();
    void programNameText(int program, char* text);

    ZPluginProgram* programs = nullptr;
    ZPluginCore* core = nullptr;
    ZMIDIEvent* midiTracker = nullptr;
    bool suspended = true;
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
