// The DSP core of the mastering plug-in: hands plain parameter values to the calculator as bank values, runs each
// stereo block through the emulated program in interleaved form and queues the seven meter readings.
#pragma once

#include "CEmuMasteringEffect.h"
#include "CFxMasteringEffect.h"
#include "ZPluginCore.h"

#include <cstdint>
#include <memory>

class CMEffect : public ZPluginCore
{
public:
    // Frames the work buffers hold before the host announces a block size.
    static constexpr int kInitialCapacity = 1024;

    explicit CMEffect(ZAudioEffect* owner);
    ~CMEffect() override;

    // Any thread: switches become 0 or 1, everything else the rounded plain value; recomputed at once.
    void setParameter(int index, float plain) override;
    // Audio thread, never allocates: a block longer than the work buffers runs in pieces.
    void processBlock(float** inputs, float** outputs, int frames) override;
    // Dispatcher thread; clears the program's state. Rates the program cannot run at are ignored.
    void setSampleRate(double rate) override;
    // Pushes 0 to all seven meters.
    void suspend() override;
    // Starts the emulation afresh, as a new instance's; parameters and registers stay.
    void resume() override;

    // Program change: the effect type follows the program, and a new type recomputes every register once.
    void selectProgram(int program) override;
    // Dispatcher thread, while the effect holds the core: re-makes the work buffers for n frames; the old ones stay
    // when allocation fails.
    virtual void resizeBuffers(int frames);

    CEmuMasteringEffect* emulation() const { return mEmu.get(); }
    CFxMasteringEffect* calculator() const { return mCalc.get(); }
    int bufferCapacity() const { return mCapacity; }

private:
    // Declared so that the emulation outlives the calculator bound to it.
    std::unique_ptr<CEmuMasteringEffect> mEmu;
    std::unique_ptr<CFxMasteringEffect> mCalc;
    std::unique_ptr<float[]> mIn;
    std::unique_ptr<float[]> mOut;
    int mCapacity = 0;
};
