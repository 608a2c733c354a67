// The interface between the effect object and a plug-in's signal processing.
#pragma once

#include <vector>

class ZAudioEffect;

class ZPluginCore
{
public:
    explicit ZPluginCore(ZAudioEffect* owner) : effect(owner) {}
    virtual ~ZPluginCore() = default;
    ZPluginCore(const ZPluginCore&) = delete;
    ZPluginCore& operator=(const ZPluginCore&) = delete;

    // Host capability question; 1 yes, -1 no, 0 no answer. Dispatcher thread.
    virtual int canDo(const char* text);
    // One plain parameter value; recompute coefficients at once. Any thread.
    virtual void setParameter(int index, float plain) = 0;
    // The replacing block routine. Audio thread, must not allocate.
    virtual void processBlock(float** inputs, float** outputs, int frames) = 0;
    // Dispatcher thread.
    virtual void setSampleRate(double rate) = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    // Grows the scratch buffers of the accumulating path; they never shrink. Dispatcher thread.
    virtual void setBlockSize(int n);
    // Adds the block's result to what the outputs held. Audio thread.
    virtual void process(float** inputs, float** outputs, int frames);
    virtual void processReplacing(float** inputs, float** outputs, int frames);
    virtual bool wantsMidi();
    virtual void setMidiControlMode(int mode);

protected:
    ZAudioEffect* effect;
    std::vector<float> scratch[2];
};
