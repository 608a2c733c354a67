// The interface between the effect object and a plug-in's signal processing.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

class ZAudioEffect;

// One call of the plug-in's logic on its core, kept for the start of the next block while blocks may run.
struct ZCoreCommand
{
    std::int32_t kind = 0; // kCoreParameter, kCoreProgram or a code of the plug-in's own from kCoreCustom up
    std::int32_t index = 0;
    float value = 0.0f;
    std::uint32_t extra = 0;
};

enum : std::int32_t {
    kCoreParameter = 0, // setParameter(index, value)
    kCoreProgram = 1,   // selectProgram(index)
    kCoreCustom = 16,
};

// What applying a command does beside storing its value, for a log that keeps only each target's latest command
// once a flood outgrows it.
enum class ZCommandEffect : std::uint8_t {
    kStores,   // leaves the core as its own value alone says: a later command of the same target undoes all of it
    kRestarts, // also restarts what the blocks built up (a hold, a smoother), which a later command of the same
               // target may not: the latest such command is kept beside the target's latest one
    kNothing,  // changes nothing (a value the core ignores): the target's earlier command stands
};

// The largest input sample the cores take as audio, some 200 dB above full scale.
inline constexpr float kMaxInputSample = 1e10f;

// An input sample as the per-sample roads take it. A NaN, an infinity or an absurd magnitude can only come from a
// broken upstream (another plug-in's fault, a corrupt file); it is taken as silence, since inside the filters and
// level followers it would stay for good or hold the dynamics shut for seconds. Every other sample passes
// unchanged, bit for bit. One compare and a select; a per-sample road that feels even that checks a piece of its
// input at once with allUsableInput.
inline float usableInput(float x)
{
    return std::fabs(x) <= kMaxInputSample ? x : 0.0f;
}

// Whether usableInput passes all n samples unchanged. One vectorised pass, for a core that checks a piece of its
// input at once and runs its per-sample road on the host's samples as they are.
inline bool allUsableInput(const float* x, int n)
{
    int usable = 0;
    for (int i = 0; i < n; ++i)
        usable += std::fabs(x[i]) <= kMaxInputSample ? 1 : 0;
    return usable == n;
}

class ZPluginCore
{
public:
    explicit ZPluginCore(ZAudioEffect* owner) : effect(owner) {}
    virtual ~ZPluginCore() = default;
    ZPluginCore(const ZPluginCore&) = delete;
    ZPluginCore& operator=(const ZPluginCore&) = delete;

    // Host capability question; 1 yes, -1 no, 0 no answer. Dispatcher thread.
    virtual int canDo(const char* text);
    // One plain parameter value; recompute coefficients at once. Audio thread at a block's start, or any thread
    // while no block can run.
    virtual void setParameter(int index, float plain) = 0;
    // A program change reaching the core before its values. Same threads as setParameter.
    virtual void selectProgram(int /*program*/) {}
    // One command of the plug-in's logic: parameters and programs go to the calls above, codes of the plug-in's own
    // to its override. Same threads as setParameter.
    virtual void applyCommand(const ZCoreCommand& command);
    // What applying the command does, from the command alone: the thread that queues it asks while a block may run.
    virtual ZCommandEffect commandEffect(const ZCoreCommand& command) const;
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
