// The Quillon plug-in class: 74 parameters in a live group, three stored scenes and globals, the factory programs,
// the Lo/Hi limit interlock, the scene controller and the note selection that core and editor share.
#pragma once

#include "QuillonTables.h"
#include "ZAudioEffect.h"

class NoteSelection;
class PitchCorrector;

class TemplatePlugin : public ZAudioEffect
{
public:
    explicit TemplatePlugin(audioMasterCallback host);
    ~TemplatePlugin() override;

    // Any thread; may call itself for the scene selector, the store mode and "Scale".
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    // Dispatcher thread.
    void setProgram(VstInt32 program) override;
    float getVu() override;
    void setSampleRate(float rate) override;
    // Audio thread: feeds the MIDI tracker and sends the scene controller's value to the editor (code 7).
    VstInt32 processEvents(VstEvents* events) override;
    VstInt32 getPlugCategory() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    bool getParameterProperties(VstInt32 index, VstParameterProperties* props) override;

    // The program loader: declares the parameters and fills the factory programs.
    virtual void initParameters(short paramCount, short programCount);

    // Stores the value, hands the plain value to the core and returns it. Key, scale, custom mask and MIDI control
    // mode change the shared note selection at once (the editor reads it right after) and hand the core the
    // resulting key notes or mode.
    float applyParameter(int index, float value);
    // Stores the value in the record and the current program only; returns its plain value.
    float setParamValueAndPlain(int index, float value);
    // Scene n = 0..2; other numbers are ignored.
    void storeScene(int n);
    void recallScene(int n);
    // True when scene n (0..2) holds exactly the live group's values.
    bool liveGroupHolds(int n);
    void applyLiveGroup();

    static PitchCorrector* createPluginCore(ZAudioEffect* effect);

    NoteSelection* getNoteSelection() const { return mNoteSelection; }
    PitchCorrector* getPitchCorrector() const;
    // The value the interlock last gave limit k (parameters 5, 6, 21, 22, 37, 38, 53, 54); read by the editor's idle.
    float getInterlockValue(int k) const
    {
        return k >= 0 && k < kNumLimits ? mInterlockValues[k].load(std::memory_order_relaxed) : 0.0f;
    }

    static constexpr int kNumLimits = 8;

private:
    void setLoLimit(int index, float value);
    void setHiLimit(int index, float value);
    void setCustomMask(float value);
    void syncCustomMask();
    void setInterlockValue(int index, float value);
    void applyNoteSelection(int index, float plain);

    float mVuValue = 0.0f;
    NoteSelection* mNoteSelection = nullptr;
    float mLastScale = 0.0f;
    bool mProgramGuard = false;
    // Written by the interlock (the audio thread while processing), read by the editor's idle.
    std::atomic<float> mInterlockValues[kNumLimits] = {};
};
