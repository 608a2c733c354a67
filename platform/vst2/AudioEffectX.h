// C++ bases that turn the VST 2 dispatcher and callbacks into virtual calls, shaped as the effect classes above
// them expect. Only this layer touches the raw AEffect record: the static trampolines check the record, the host's
// indices and pointers, and write every host text through one bounded helper.
#pragma once

#include "vst2.h"

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

class AudioEffect;

// The effect's editor window. GUI thread.
class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* owner = nullptr) : effect(owner) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual AudioEffect* getEffect() { return effect; }
    virtual bool getRect(ERect** rect)
    {
        *rect = nullptr;
        return false;
    }
    virtual bool open(void* ptr)
    {
        systemWindow = ptr;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    // The host closes the editor or the plug-in: whatever loop of the editor's still runs ends at its next step.
    // With `finish`, just before the close takes effect, a menu, box or chooser still open is taken away and the
    // code that waits on it is run to its end.
    virtual void unwind(bool /*finish*/) {}
    // The last open was given a window it could not show in; the host then hears that the open failed.
    virtual bool windowFailed() const { return false; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    // The host asks for the whole editor (or the given rectangle) to be drawn, as on a window's expose.
    virtual void draw(ERect* /*rect*/) {}
    // Key calls answer 1 when the key was used, -1 when it was not (the host then handles it), 0 for no answer.
    virtual VstInt32 onKeyDown(VstKeyCode& /*keyCode*/) { return 0; }
    virtual VstInt32 onKeyUp(VstKeyCode& /*keyCode*/) { return 0; }
    virtual bool onWheel(float /*distance*/) { return false; }
    virtual bool setKnobMode(VstInt32 /*val*/) { return false; }
    // A key from the host or the editor's window, through onKeyDown or onKeyUp: true when the editor used it. The
    // release of a key whose press it used counts as used too, so the host never gets a release without its press.
    bool keyCall(bool down, VstKeyCode& key);

protected:
    // Every key press that comes through keyCall, before onKeyDown hears it (an editor on screen whose box waits
    // brings the box up).
    virtual void keyPressArrives() {}

    AudioEffect* effect;
    void* systemWindow = nullptr;

private:
    // Keys whose press the editor used and whose release has not come yet; a person holds only a few at once.
    static constexpr int kMaxTakenKeys = 8;
    VstKeyCode mTakenKeys[kMaxTakenKeys] = {};
    int mTakenKeyCount = 0;
};

// The plug-in side of the host interface: the AEffect record, the host callback and the per-opcode virtuals.
class AudioEffect
{
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Dispatcher-thread calls.
    virtual void open() {}
    virtual void close() {}
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name) { name[0] = 0; }
    virtual void getParameterLabel(VstInt32 /*index*/, char* label) { label[0] = 0; }
    virtual void getParameterDisplay(VstInt32 /*index*/, char* text) { text[0] = 0; }
    virtual void getParameterName(VstInt32 /*index*/, char* text) { text[0] = 0; }
    virtual float getVu() { return 0; }
    virtual VstInt32 getChunk(void** /*data*/, bool /*isPreset*/ = false) { return 0; }
    virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/ = false) { return 0; }
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }
    virtual void suspend() {}
    virtual void resume() {}

    // The plug-in's own parameter logic.
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    virtual float getParameter(VstInt32 /*index*/) { return 0; }
    // The editor's change: goes the way of a host change, then tells the host.
    virtual void setParameterAutomated(VstInt32 index, float value);

    // The host's edge, any thread (the host's GUI or automation thread while audio runs): the binary interface and
    // the editor come in here. An effect that must not change its state under a running block overrides these;
    // by default they are the plug-in's own calls.
    virtual void hostSetParameter(VstInt32 index, float value) { setParameter(index, value); }
    virtual float hostGetParameter(VstInt32 index) { return getParameter(index); }
    virtual void hostSetProgram(VstInt32 program) { setProgram(program); }

    // Audio thread, must not allocate.
    virtual void process(float** /*inputs*/, float** /*outputs*/, VstInt32 /*sampleFrames*/) {}
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/, VstInt32 /*sampleFrames*/) {}

    // Everything the dispatcher does not turn into another virtual.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    AEffect* getAeffect() { return &cEffect; }
    // The host's calls now on the stack: `calls` on any thread, `depth` those into the editor's code (GUI thread);
    // and the closes the host asked for from inside them, which wait until the outermost call returns.
    struct Teardown
    {
        std::atomic<int> calls{0};
        int depth = 0;
        bool closeEditor = false;
        std::atomic<bool> closeEffect{false};
        std::atomic<bool> effectClosed{false}; // the effect's close has run; what remains is to delete it
    };
    Teardown& teardown() { return mTeardown; }
    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }
    AEffEditor* getEditor() { return editor; }
    // The effect owns the editor it is given.
    virtual void setEditor(AEffEditor* newEditor);

    void setUniqueID(VstInt32 iD) { cEffect.uniqueID = iD; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    void setEffectVersion(VstInt32 version) { cEffect.version = version; }
    void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
    void hasClip(bool state = true) { setFlag(effFlagsHasClip, state); }
    void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }

    // Host calls.
    virtual VstInt32 getMasterVersion();
    virtual VstInt32 getCurrentUniqueId();
    virtual void masterIdle();

    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0);

protected:
    void setFlag(VstInt32 flag, bool state);

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    // Written where programs load, read by the host's calls on other threads.
    std::atomic<VstInt32> curProgram{0};
    AEffect cEffect;

private:
    Teardown mTeardown;
};

// The VST 2.4 extensions: events, names, capabilities and the further host calls.
class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }
    virtual bool canParameterBeAutomated(VstInt32 /*index*/) { return true; }
    virtual bool string2parameter(VstInt32 /*index*/, char* /*text*/) { return false; }
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/) { return false; }
    virtual bool getInputProperties(VstInt32 /*index*/, void* /*properties*/) { return false; }
    virtual bool getOutputProperties(VstInt32 /*index*/, void* /*properties*/) { return false; }
    virtual VstInt32 getPlugCategory() { return kPlugCategUnknown; }
    virtual void setBlockSizeAndSampleRate(VstInt32 size, float rate)
    {
        blockSize = size;
        sampleRate = rate;
    }
    virtual bool setBypass(bool /*onOff*/) { return false; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32, VstIntPtr, void*, float) { return 0; }
    virtual VstInt32 canDo(char* /*text*/) { return 0; }
    virtual VstInt32 getTailSize() { return 0; }
    virtual bool getParameterProperties(VstInt32 /*index*/, VstParameterProperties* /*p*/) { return false; }
    virtual VstInt32 getVstVersion() { return 2400; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Host calls.
    virtual VstTimeInfo* getTimeInfo(VstInt32 filter);
    virtual bool wantEvents(VstInt32 filter = 1);
    virtual VstInt32 getOutputLatency();
    virtual VstInt32 getInputLatency();
    virtual bool ioChanged();
    virtual bool sizeWindow(VstInt32 width, VstInt32 height);
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);
    virtual bool updateDisplay();
    virtual double updateSampleRate();
    virtual VstInt32 updateBlockSize();

    // The editor's gestures, GUI thread. Hosts record Touch and Latch automation only between beginEdit and endEdit,
    // so every change the editor reports belongs to a gesture: a press from its start to its release, a wheel turn.
    // Each parameter the gesture changes, the one under the mouse or a partner the plug-in moved with it, gets one
    // beginEdit before its first automation and one endEdit when the gesture ends. A change reported outside any
    // gesture (a key, a partner reported at the next idle) is a gesture of its own. Gestures nest; the outermost
    // one ends the edits.
    void beginGesture();
    void endGesture();
    bool inGesture() const { return mGestureDepth > 0; }
    // Any thread: true on the thread whose gesture is open, where the editor reports what its change moved.
    bool inGestureOnThisThread() const
    {
        return mGestureThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    // Sets the parameter as the host would and tells the host, inside a gesture. GUI thread, as all of the above.
    void setParameterAutomated(VstInt32 index, float value) override;
    // Tells the host of a value the plug-in already holds (a partner it moved by itself), inside a gesture, without
    // setting the parameter again.
    void reportAutomated(VstInt32 index, float value);

private:
    // The gesture's parameter, bracketed once, before its first report.
    void touch(VstInt32 index);

    int mGestureDepth = 0;
    std::atomic<std::thread::id> mGestureThread{};
    // The parameters the open gesture has begun, in the order it began them; room for all, so no report allocates.
    std::vector<VstInt32> mTouched;
};

// One gesture for a scope.
class EditGesture
{
public:
    explicit EditGesture(AudioEffectX* effect) : mEffect(effect)
    {
        if (mEffect != nullptr)
            mEffect->beginGesture();
    }
    ~EditGesture()
    {
        if (mEffect != nullptr)
            mEffect->endGesture();
    }
    EditGesture(const EditGesture&) = delete;
    EditGesture& operator=(const EditGesture&) = delete;

private:
    AudioEffectX* mEffect;
};

namespace corvan::vst2 {

// Writes at most maxChars characters of src into dst and always terminates it; a null src writes an empty text.
void copyHostText(char* dst, const char* src, std::size_t maxChars) noexcept;

// Bounds for texts the plug-in hands to the host, in characters without the NUL.
inline constexpr std::size_t kParamTextChars = kVstMaxParamStrLen; // names and labels
inline constexpr std::size_t kDisplayTextChars = 23;               // a parameter's value text
inline constexpr std::size_t kProgramNameChars = kVstMaxProgNameLen;
inline constexpr std::size_t kEffectNameChars = kVstMaxEffectNameLen - 1;
inline constexpr std::size_t kVendorTextChars = kVstMaxVendorStrLen - 1;

using EffectFactory = AudioEffect* (*)(audioMasterCallback host);

// The entry point's common body: refuse a host that reports no VST version, create the effect, hand out its record.
AEffect* pluginMain(audioMasterCallback host, EffectFactory factory) noexcept;

} // namespace corvan::vst2
