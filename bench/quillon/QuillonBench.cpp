// processReplacing throughput of the pitch corrector with hard correction on a voiced signal, as a multiple of real
// time.
#include "TemplatePlugin.h"
#include "ZPluginCore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using namespace quillon;

namespace {

VstIntPtr benchHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A sung tone: 215 Hz with 5 Hz vibrato of 40 cents and three harmonics, so that the detector stays voiced and the
// target moves every tick.
std::vector<float> voice(double rate, std::size_t length)
{
    std::vector<float> x(length);
    double phase = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double f = 215.0 * std::pow(2.0, 40.0 * std::sin(2.0 * std::numbers::pi * 5.0 * i / rate) / 1200.0);
        phase += 2.0 * std::numbers::pi * f / rate;
        x[i] = static_cast<float>(0.4 * std::sin(phase) + 0.15 * std::sin(2.0 * phase) + 0.08 * std::sin(3.0 * phase));
    }
    return x;
}

// The plug-in as a host drives it (core, MIDI tracker flush and meter queue), or the core alone.
void run(benchmark::State& state, bool coreOnly)
{
    const auto rate = static_cast<float>(state.range(0));
    const auto frames = static_cast<int>(state.range(1));
    TemplatePlugin plugin(benchHost);
    plugin.setSampleRate(rate);
    plugin.setBlockSize(frames);
    plugin.resume();
    auto set = [&](int index, float plain) { plugin.setParameter(index, plugin.toNormalized(index, plain)); };
    set(kPitDetect, 0);
    set(kPitCorrect, 100);
    set(kScale, kScaleMajor);
    set(kKpFormant, 0);
    ZPluginCore& core = *plugin.getCore();

    // Two seconds of voice played in a loop.
    const auto length = static_cast<std::size_t>(2 * rate);
    const std::vector<float> input = voice(rate, length);
    std::vector<float> output(static_cast<std::size_t>(frames));
    std::size_t pos = 0;
    for (auto _ : state) {
        if (pos + static_cast<std::size_t>(frames) > length)
            pos = 0;
        float* in[1] = {const_cast<float*>(input.data()) + pos};
        float* out[1] = {output.data()};
        if (coreOnly)
            core.processReplacing(in, out, frames);
        else
            plugin.processReplacing(in, out, frames);
        benchmark::DoNotOptimize(output.data());
        pos += static_cast<std::size_t>(frames);
    }
    // Seconds of audio per second of processing.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames / rate, benchmark::Counter::kIsRate);
}

void processReplacing(benchmark::State& state)
{
    run(state, false);
}

void coreProcessReplacing(benchmark::State& state)
{
    run(state, true);
}

// The block that follows `changes` host changes made while no block ran, against an ordinary block (`changes` 0):
// "PitCorrect" at 0 (a restart of the pitch hold) and at 37 in turn, with "FormantShift" between them, so that a
// flood keeps a restart beside the latest value. Whatever the number of changes, the block has a bounded log.
void firstBlockAfterChanges(benchmark::State& state)
{
    const auto changes = static_cast<long>(state.range(0));
    constexpr int kFrames = 256;
    TemplatePlugin plugin(benchHost);
    plugin.setSampleRate(48000.0f);
    plugin.setBlockSize(kFrames);
    plugin.resume();
    const std::vector<float> input = voice(48000.0, kFrames);
    std::vector<float> output(kFrames);
    float* in[1] = {const_cast<float*>(input.data())};
    float* out[1] = {output.data()};
    plugin.processReplacing(in, out, kFrames);
    for (auto _ : state) {
        state.PauseTiming();
        for (long k = 0; k < changes; ++k) {
            if (k % 2 == 0)
                plugin.hostSetParameter(kFormantShift, static_cast<float>(k % 1000) / 1000.0f);
            else
                plugin.hostSetParameter(kPitCorrect, k % 4 == 1 ? 0.0f : 0.37f);
        }
        state.ResumeTiming();
        plugin.processReplacing(in, out, kFrames);
        benchmark::DoNotOptimize(output.data());
    }
}

} // namespace

BENCHMARK(firstBlockAfterChanges)->Arg(0)->Arg(1000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(processReplacing)->ArgsProduct({{44100, 48000, 96000}, {32, 512}});
BENCHMARK(coreProcessReplacing)->ArgsProduct({{48000}, {32, 512}});
