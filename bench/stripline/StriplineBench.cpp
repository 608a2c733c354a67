// processReplacing throughput of the channel strip with every section switched on, as a multiple of real time.
#include "StriplinePlugin.h"
#include "support/SeededRandom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace stripline;

namespace {

VstIntPtr benchHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

void processReplacing(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    const auto frames = static_cast<int>(state.range(1));
    StriplinePlugin plugin(benchHost);
    plugin.setSampleRate(rate);
    plugin.setBlockSize(frames);
    plugin.resume();
    auto set = [&](int index, float plain) { plugin.setParameter(index, plugin.toNormalized(index, plain)); };
    set(kPhase, 1);
    set(kAtt, -30);
    set(kDynamicsSw, 1);
    set(kType, kCompressor);
    set(kThreshold, -200);
    set(kRatio, 9);
    set(kOutGain, 60);
    set(kEqSw, 1);
    set(kLowQ, 44); // high-pass
    set(kLowMidG, 60);
    set(kHiMidG, -60);
    set(kHiQ, 42);
    set(kHiG, 30);

    // A second of a loud tone with noise, played in a loop.
    const auto length = static_cast<std::size_t>(rate);
    std::vector<float> left(length);
    std::vector<float> right(length);
    corvan::test::SeededRandom random(1);
    for (std::size_t i = 0; i < length; ++i) {
        const double noise = random.centred();
        left[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 220 * i / rate) + 0.1 * noise);
        right[i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 330 * i / rate) - 0.1 * noise);
    }
    std::vector<float> outL(static_cast<std::size_t>(frames));
    std::vector<float> outR(static_cast<std::size_t>(frames));
    std::size_t pos = 0;
    for (auto _ : state) {
        if (pos + static_cast<std::size_t>(frames) > length) {
            pos = 0;
        }
        float* in[2] = {left.data() + pos, right.data() + pos};
        float* out[2] = {outL.data(), outR.data()};
        plugin.processReplacing(in, out, frames);
        benchmark::DoNotOptimize(outL.data());
        pos += static_cast<std::size_t>(frames);
    }
    // Seconds of stereo audio per second of processing.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames / rate, benchmark::Counter::kIsRate);
}

// The block that follows a stretch without blocks (a stopped transport on a sleeping track, a stalled device) in
// which the host, a control surface or the editor made `changes` changes through the host's edge, against an
// ordinary block (`changes` 0). Whatever the number of changes, the block has only a bounded log to apply.
void firstBlockAfterChanges(benchmark::State& state)
{
    const auto changes = static_cast<long>(state.range(0));
    constexpr int kFrames = 256;
    StriplinePlugin plugin(benchHost);
    plugin.setSampleRate(48000.0f);
    plugin.setBlockSize(kFrames);
    plugin.resume();
    std::vector<float> left(kFrames, 0.25f), right(kFrames, -0.25f), outL(kFrames), outR(kFrames);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    plugin.processReplacing(in, out, kFrames);
    long value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (long k = 0; k < changes; ++k, ++value)
            plugin.hostSetParameter(kThreshold, static_cast<float>(value % 1000) / 1000.0f);
        state.ResumeTiming();
        plugin.processReplacing(in, out, kFrames);
        benchmark::DoNotOptimize(outL.data());
    }
}

} // namespace

BENCHMARK(processReplacing)->ArgsProduct({{44100, 48000, 96000}, {32, 512}});
BENCHMARK(firstBlockAfterChanges)->Arg(0)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMicrosecond);
