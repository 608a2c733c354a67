// Helpers shared by the vocal processor's tests: a silent host, synthetic signals and level measurement.
#pragma once

#include "CEmuLark.h"
#include "CFxLark.h"
#include "CLarkspur.h"
#include "LarkspurPlugin.h"
#include "LarkspurTables.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <vector>

namespace larktest {

// Answers the version question (so the effect loads) and 0 to everything else, output latency included.
inline VstIntPtr silentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

inline std::unique_ptr<LarkspurPlugin> makePlugin()
{
    return std::make_unique<LarkspurPlugin>(silentHost);
}

// The normalised value of a plain value of one parameter, from the declaration table.
inline float normalizedOf(int index, float plain)
{
    const ZParamDesc& d = kLarkspurParams[index];
    return (plain - d.min) / (d.max - d.min);
}

inline CEmuLark& programOf(LarkspurPlugin& p)
{
    return *p.getLarkspurCore()->getProgram();
}

inline CFxLark& calculatorOf(LarkspurPlugin& p)
{
    return *p.getLarkspurCore()->getCalculator();
}

inline std::vector<float> sine(double freqHz, double amplitude, double rate, std::size_t frames)
{
    std::vector<float> s(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        s[i] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freqHz * static_cast<double>(i) / rate));
    }
    return s;
}

inline double rms(const std::vector<float>& s, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

inline double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Every section off, unity gains, shortest high-pass and no delay: the output is the input.
inline void setNeutral(LarkspurPlugin& p)
{
    const std::pair<int, float> plain[] = {
        {kPhaseInv, 0}, {kHpfFrq, 0}, {kCmpOn, 0}, {kEnhOn, 0}, {kEqOn, 0}, {kDesOn, 0}, {kGatOn, 0}, {kDlyMix, 0},
    };
    for (const auto& [index, value] : plain) {
        p.setParameter(index, normalizedOf(index, value));
    }
}

} // namespace larktest
