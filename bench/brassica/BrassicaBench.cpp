// processReplacing of the mastering plug-in at 48 kHz with all three bands, their limiters and the look-ahead on.
// The counter "realtime" is seconds of audio processed per second of CPU time.
#include "BrassicaTables.h"
#include "CMEffect.h"
#include "MEffectPlugin.h"
#include "support/SeededRandom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// One second of programme-like signal; each iteration takes the next block of it, so that both block sizes see
// the same material and the same amount of compression.
struct Rig
{
    static constexpr int kSignalFrames = 48000;

    explicit Rig(int block) : l(kSignalFrames + block), r(kSignalFrames + block)
    {
        fx.setBlockSize(block);
        fx.setSampleRate(kRate);
        fx.setProgram(7); // "Dance 1": every band compressed and limited, look-ahead on
        fx.resume();
        corvan::test::SeededRandom random(1);
        for (int i = 0; i < kSignalFrames + block; ++i) {
            const auto noise = static_cast<float>(random.centred());
            l[static_cast<std::size_t>(i)] = 0.4f * std::sin(0.01f * i) + 0.3f * noise;
            r[static_cast<std::size_t>(i)] = 0.4f * std::sin(0.013f * i) - 0.3f * noise;
        }
    }

    // The inputs of the next block, and the outputs to write it to.
    float** next(int block)
    {
        in[0] = l.data() + at;
        in[1] = r.data() + at;
        at = (at + static_cast<std::size_t>(block)) % kSignalFrames;
        return in;
    }

    MEffectPlugin fx{host};
    std::vector<float> l, r;
    float* in[2] = {};
    std::size_t at = 0;
};

void setCounters(benchmark::State& state, int block)
{
    const double frames = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.counters["realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// Through the plug-in, as a host calls it: the core, then the meter queue's end of block.
void BM_PluginProcessReplacing(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    Rig rig(block);
    std::vector<float> ol(static_cast<std::size_t>(block)), orr(static_cast<std::size_t>(block));
    float* out[2] = {ol.data(), orr.data()};
    for (auto _ : state) {
        rig.fx.processReplacing(rig.next(block), out, block);
        benchmark::DoNotOptimize(ol.data());
    }
    setCounters(state, block);
}
BENCHMARK(BM_PluginProcessReplacing)->Arg(32)->Arg(512);

// The core alone: the effect program with its interleaving and the meter pushes, without the queue's countdown.
void BM_CoreProcessReplacing(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    Rig rig(block);
    std::vector<float> ol(static_cast<std::size_t>(block)), orr(static_cast<std::size_t>(block));
    float* out[2] = {ol.data(), orr.data()};
    ZPluginCore* core = rig.fx.getCore();
    for (auto _ : state) {
        core->processReplacing(rig.next(block), out, block);
        benchmark::DoNotOptimize(ol.data());
    }
    setCounters(state, block);
}
BENCHMARK(BM_CoreProcessReplacing)->Arg(32)->Arg(512);

// Silence after a second of programme: the compressors' gain-reduction holds decay through the quiet, as a track's
// pauses and its end do; a hold left to sink into denormal numbers costs here.
void BM_PluginSilenceAfterProgramme(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    Rig rig(block);
    std::vector<float> ol(static_cast<std::size_t>(block)), orr(static_cast<std::size_t>(block));
    float* out[2] = {ol.data(), orr.data()};
    for (int i = 0; i < Rig::kSignalFrames / block; ++i)
        rig.fx.processReplacing(rig.next(block), out, block);
    std::vector<float> silence(static_cast<std::size_t>(block), 0.0f);
    float* in[2] = {silence.data(), silence.data()};
    // Past the point where the holds reach the denormal range (0.9998 per frame from about 1: some 400,000 frames).
    for (int i = 0; i < 600000 / block; ++i)
        rig.fx.processReplacing(in, out, block);
    for (auto _ : state) {
        rig.fx.processReplacing(in, out, block);
        benchmark::DoNotOptimize(ol.data());
    }
    setCounters(state, block);
}
BENCHMARK(BM_PluginSilenceAfterProgramme)->Arg(512);

} // namespace
