// The Brassica plug-in class: identity, parameter tables, factory programs and the crossover interlock.
#pragma once

#include "BrassicaTables.h"
#include "ZAudioEffect.h"

#include <atomic>

class CMEffect;

class MEffectPlugin : public ZAudioEffect
{
public:
    static constexpr VstInt32 kUniqueId = 0x6F373536; // 'o756'
    // The crossover points stay this many frequency steps (a third of an octave) apart.
    static constexpr float kCrossoverGap = 2.0f;

    explicit MEffectPlugin(audioMasterCallback host);
    ~MEffectPlugin() override;

    // Any thread. Values outside 0..1 are limited to it; a crossover point moved past its partner moves the
    // partner along (reported through interlockValue, not to the host).
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    // Dispatcher thread.
    void setProgram(VstInt32 program) override;
    float getVu() override { return mVu; }
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 n) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 0; }
    VstInt32 getPlugCategory() override { return kPlugCategEffect; }

    // Fills the parameter records and the factory programs.
    virtual void initParameters(short paramCount, short programCount);
    // The core factory.
    virtual CMEffect* createPluginCore();

    // The normalised value the interlock last gave "DivF L" (0) and "DivF H" (1); the editor's idle reads them on
    // the GUI thread.
    float interlockValueAt(int which) const { return interlockValue[which & 1].load(std::memory_order_relaxed); }

    // The value of "DivF L" (0) and "DivF H" (1) the host last heard of: the one it or the editor set (as limited),
    // or the one the editor last reported after the interlock moved the point. The plug-in's logic writes it when a
    // point is set, in the order of the changes, so that the editor's idle can tell a move the host never heard of.
    float heardCrossoverAt(int which) const { return heardCrossover[which & 1].load(std::memory_order_relaxed); }
    void setHeardCrossover(int which, float value)
    {
        heardCrossover[which & 1].store(value, std::memory_order_relaxed);
    }

protected:
    std::atomic<float> interlockValue[2] = {0.0f, 0.0f};
    std::atomic<float> heardCrossover[2] = {0.0f, 0.0f};

private:
    void moveCrossover(VstInt32 index, float value);

    CMEffect* mCore = nullptr;
    float mVu = 0.0f;
};
