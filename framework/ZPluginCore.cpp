#include "ZPluginCore.h"

#include "ZAudioEffect.h"

#include <algorithm>
#include <new>

int ZPluginCore::canDo(const char*)
{
    return 0;
}

void ZPluginCore::applyCommand(const ZCoreCommand& command)
{
    if (command.kind == kCoreParameter)
        setParameter(command.index, command.value);
    else if (command.kind == kCoreProgram)
        selectProgram(command.index);
}

ZCommandEffect ZPluginCore::commandEffect(const ZCoreCommand&) const
{
    return ZCommandEffect::kStores;
}

void ZPluginCore::setBlockSize(int n)
{
    if (n <= 0)
        return;
    const int outputs = std::min(effect != nullptr ? effect->getNumOutputs() : 0, 2);
    // A size the machine cannot hold leaves the buffers as they were; accumulating blocks beyond them are skipped.
    try {
        for (int i = 0; i < outputs; ++i)
            if (scratch[i].size() < static_cast<std::size_t>(n))
                scratch[i].resize(static_cast<std::size_t>(n), 0.0f);
    } catch (const std::bad_alloc&) {
    }
}

void ZPluginCore::process(float** inputs, float** outputs, int frames)
{
    // No second code path: the replacing routine runs and its result is added to what the host had.
    if (frames <= 0 || scratch[0].size() < static_cast<std::size_t>(frames))
        return;
    const int n = std::min(effect->getNumOutputs(), 2);
    for (int i = 0; i < n; ++i)
        if (outputs == nullptr || outputs[i] == nullptr || scratch[i].size() < static_cast<std::size_t>(frames))
            return;
    for (int i = 0; i < n; ++i)
        std::copy(outputs[i], outputs[i] + frames, scratch[i].data());
    processBlock(inputs, outputs, frames);
    for (int i = 0; i < n; ++i) {
        float* out = outputs[i];
        const float* saved = scratch[i].data();
        for (int k = 0; k < frames; ++k)
            out[k] = saved[k] + out[k];
    }
}

void ZPluginCore::processReplacing(float** inputs, float** outputs, int frames)
{
    processBlock(inputs, outputs, frames);
}

bool ZPluginCore::wantsMidi()
{
    return false;
}

void ZPluginCore::setMidiControlMode(int) {}
