// Drives the built Quillon library through the VST 2 interface, the way a host does.
#pragma once

#include "VstLoader.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillon::test {

// Normalised values of the parameter kinds the tests set.
inline float listValue(int item, int count)
{
    return (static_cast<float>(item) + 0.5f) / static_cast<float>(count);
}

inline float linearValue(double plain, double min, double max)
{
    return static_cast<float>((plain - min) / (max - min));
}

inline float noteValue(int note)
{
    return static_cast<float>(note) / 127.0f;
}

inline std::string pluginPath()
{
    return corvan::test::pluginPath("Quillon");
}

// One MIDI event at an absolute sample time of the run.
struct TimedEvent
{
    std::size_t frame;
    VstMidiEvent event;
};

class PluginSession
{
public:
    explicit PluginSession(double rate, int blockSize = 512) : mRate(rate), mBlock(blockSize)
    {
        std::string error;
        mPlugin = corvan::host::Plugin::load(pluginPath(), &error);
        if (mPlugin != nullptr)
            mPlugin->start(static_cast<float>(rate), blockSize);
        else
            ADD_FAILURE() << "cannot load " << pluginPath() << ": " << error;
    }

    bool loaded() const { return mPlugin != nullptr; }
    corvan::host::Plugin& plugin() { return *mPlugin; }
    AEffect* effect() { return mPlugin->effect(); }

    void set(int index, float value) { mPlugin->setParameter(index, value); }

    // Processes the whole input in blocks, sending each event before the block that holds it. With `inPlace` the
    // host hands one buffer as input and output.
    std::vector<float> run(const std::vector<float>& input, const std::vector<TimedEvent>& events = {},
                           int blockSize = 0, bool inPlace = false)
    {
        const int block = blockSize > 0 ? blockSize : mBlock;
        std::vector<float> output(input.size());
        std::vector<float> in(static_cast<std::size_t>(block));
        std::vector<float> out(static_cast<std::size_t>(block));
        std::size_t next = 0;
        for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(block)) {
            const int frames = static_cast<int>(std::min<std::size_t>(block, input.size() - start));
            std::vector<VstMidiEvent> blockEvents;
            while (next < events.size() && events[next].frame < start + static_cast<std::size_t>(frames)) {
                VstMidiEvent e = events[next].event;
                e.deltaFrames = static_cast<VstInt32>(events[next].frame > start ? events[next].frame - start : 0);
                blockEvents.push_back(e);
                ++next;
            }
            if (!blockEvents.empty())
                mPlugin->sendEvents(blockEvents);
            std::copy(input.begin() + static_cast<std::ptrdiff_t>(start),
                      input.begin() + static_cast<std::ptrdiff_t>(start) + frames, in.begin());
            float* ins[1] = {in.data()};
            float* outs[1] = {inPlace ? in.data() : out.data()};
            mPlugin->processReplacing(ins, outs, frames);
            std::copy(outs[0], outs[0] + frames, output.begin() + static_cast<std::ptrdiff_t>(start));
        }
        return output;
    }

    double rate() const { return mRate; }

private:
    double mRate;
    int mBlock;
    std::unique_ptr<corvan::host::Plugin> mPlugin;
};

} // namespace quillon::test
