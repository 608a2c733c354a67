// processReplacing of the vocal processor with every section on, mono, reported as multiples of real time.
#include "CLarkspur.h"
#include "LarkspurPlugin.h"
#include "LarkspurTables.h"
#include "support/SeededRandom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace {

VstIntPtr silentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

void setPlain(LarkspurPlugin& p, int index, float plain)
{
    const ZParamDesc& d = kLarkspurParams[index];
    p.setParameter(index, (plain - d.min) / (d.max - d.min));
}

// A voice-like test signal: a 160 Hz tone with harmonics, a sibilant noise burst and quiet gaps, one second long.
std::vector<float> voiceLike(double rate)
{
    std::vector<float> s(static_cast<std::size_t>(rate));
    corvan::test::SeededRandom random(12345);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h) {
            v += 0.3 / h * std::sin(2.0 * std::numbers::pi * 160.0 * h * t);
        }
        const double noise = random.centred();
        const double phase = std::fmod(t, 0.5);
        if (phase > 0.3 && phase < 0.38) {
            v = 0.4 * noise;
        } else if (phase >= 0.38) {
            v *= 0.01;
        }
        s[i] = static_cast<float>(v);
    }
    return s;
}

// A plug-in at 48 kHz with every section on, fed a voice-like signal.
struct Fixture
{
    explicit Fixture(int block) : plugin(silentHost), input(voiceLike(48000.0)), output(static_cast<std::size_t>(block))
    {
        plugin.setSampleRate(48000.0f);
        plugin.setBlockSize(block);
        plugin.setProgram(4); // compressor, enhancer, equaliser, de-esser and gate on
        const std::pair<int, float> allOn[] = {{kCmpOn, 1}, {kEnhOn, 1},     {kEqOn, 1},   {kDesOn, 1},
                                               {kGatOn, 1}, {kDlyTime, 150}, {kDlyMix, 80}};
        for (const auto& [index, plain] : allOn) {
            setPlain(plugin, index, plain);
        }
        plugin.resume();
    }

    LarkspurPlugin plugin;
    std::vector<float> input;
    std::vector<float> output;
    std::size_t position = 0;
};

template <bool kCoreOnly> void runBlocks(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    Fixture f(block);
    for (auto _ : state) {
        if (f.position + static_cast<std::size_t>(block) > f.input.size()) {
            f.position = 0;
        }
        float* ins[] = {f.input.data() + f.position};
        float* outs[] = {f.output.data()};
        if constexpr (kCoreOnly) {
            f.plugin.getLarkspurCore()->processBlock(ins, outs, block);
        } else {
            f.plugin.processReplacing(ins, outs, block);
        }
        benchmark::DoNotOptimize(f.output.data());
        f.position += static_cast<std::size_t>(block);
    }
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["xRealTime"] = benchmark::Counter(
        static_cast<double>(block) / 48000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// What a host calls: the core, then the effect base's end of block (the meter queue).
void BM_ProcessReplacingAllSections(benchmark::State& state)
{
    runBlocks<false>(state);
}

// The core's share of the same work, without the effect base's end of block.
void BM_CoreBlockAllSections(benchmark::State& state)
{
    runBlocks<true>(state);
}

} // namespace

BENCHMARK(BM_ProcessReplacingAllSections)->Arg(32)->Arg(512);
BENCHMARK(BM_CoreBlockAllSections)->Arg(32)->Arg(512);
