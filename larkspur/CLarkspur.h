// The vocal processor's DSP core: owns the effect program and its calculator, turns plain parameter values into
// the calculator's bank integers, runs each block through the program and queues its meters.
#pragma once

#include "framework/ZPluginCore.h"

#include <cstdint>
#include <memory>

class CEmuLark;
class CFxLark;

class CLarkspur : public ZPluginCore
{
public:
    // Frames the buffers hold before the host announces a block size.
    static constexpr int kDefaultCapacity = 1024;

    explicit CLarkspur(ZAudioEffect* owner);
    ~CLarkspur() override;

    // Switches go on from 0.5, every other value rounds to the nearest integer; indices 0..28 go to bank A,
    // 29..44 to bank B, anything else is ignored. Any thread.
    void setParameter(int index, float plain) override;
    // Audio thread: allocates nothing. A block longer than the buffers runs in buffer-sized pieces.
    void processBlock(float** inputs, float** outputs, int frames) override;
    // Dispatcher thread; resets the program. A rate that is no positive number is ignored.
    void setSampleRate(double rate) override;
    // Lets the editor's meters fall to rest.
    void suspend() override;
    // Starts the program afresh, as a new instance's; parameters and registers stay.
    void resume() override;

    // Dispatcher thread, before the program's values are sent.
    void selectProgram(int program) override;
    // Dispatcher thread, while the effect holds the core (no block can run). Keeps the old buffers when the new ones
    // cannot be had.
    virtual void resizeBuffers(int frames);

    // Null only when the core could not allocate them; for tests and the editor's graphs.
    CEmuLark* getProgram() const { return mProgram.get(); }
    CFxLark* getCalculator() const { return mCalculator.get(); }
    int getCapacity() const { return mCapacity; }

private:
    std::unique_ptr<CEmuLark> mProgram;
    std::unique_ptr<CFxLark> mCalculator;
    std::unique_ptr<float[]> mInput;
    std::unique_ptr<float[]> mOutput; // one pair per frame; the program writes the first float of each
    int mCapacity = 0;
};
