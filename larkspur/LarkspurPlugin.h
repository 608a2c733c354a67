// The Larkspur plug-in class: the mono vocal processor's identity, parameter table, factory programs and core.
#pragma once

#include "framework/ZAudioEffect.h"

class CLarkspur;
class ZPluginCore;

class LarkspurPlugin : public ZAudioEffect
{
public:
    explicit LarkspurPlugin(audioMasterCallback hostCallback);
    ~LarkspurPlugin() override;

    // Any thread. Indices outside 0..44 change nothing (the editor is still told to update).
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    // Dispatcher thread: selects the calculator's type for the program, then sends all its values in index order.
    void setProgram(VstInt32 program) override;
    float getVu() override { return vu; }
    // Dispatcher thread: resets the program and re-sends the current program, so every rate-dependent register is
    // recomputed.
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 n) override;
    VstInt32 getPlugCategory() override { return kPlugCategEffect; }
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 0; }

    // The program loader: the parameter table and the factory programs.
    virtual void initParameters(short paramCount, short programCount);

    CLarkspur* getLarkspurCore() const;

protected:
    static ZPluginCore* createPluginCore(ZAudioEffect* effect);

    float vu = 0.0f;

private:
    int stepOf(int index);
    void setStep(int index, int step);
    void resendDesFrq();
    // Keeps "DES Frq" and the bank-B frequency that steers the same de-esser filter in step; see the .cpp.
    void keepDeEsserFrequency(int changedIndex);

    bool mResending = false;
};
