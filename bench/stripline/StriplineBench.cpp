// processReplacing throughput of the channel strip with every section switched on, as a multiple of real time.
#include "StriplinePlugin.h"
#include "support/SeededRandom.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

using namespace stripline;

namespace {

VstIntPtr benchHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A resumed strip at 48 kHz with one block's buffers, a steady signal in, for the benchmarks of the host's threads.
struct ResumedStrip
{
    explicit ResumedStrip(int blockFrames)
        : frames(blockFrames), left(static_cast<std::size_t>(blockFrames), 0.25f),
          right(static_cast<std::size_t>(blockFrames), -0.25f), outL(static_cast<std::size_t>(blockFrames)),
          outR(static_cast<std::size_t>(blockFrames))
    {
        plugin.setSampleRate(48000.0f);
        plugin.setBlockSize(frames);
        plugin.resume();
    }
    void block() { plugin.processReplacing(in, out, frames); }

    StriplinePlugin plugin{benchHost};
    int frames;
    std::vector<float> left, right, outL, outR;
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
};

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
    ResumedStrip strip(256);
    StriplinePlugin& plugin = strip.plugin;
    strip.block();
    long value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (long k = 0; k < changes; ++k, ++value)
            plugin.hostSetParameter(kThreshold, static_cast<float>(value % 1000) / 1000.0f);
        state.ResumeTiming();
        strip.block();
        benchmark::DoNotOptimize(strip.outL.data());
    }
}

// CPU time of the calling thread, in microseconds.
double threadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// 64-frame blocks at 48 kHz (1.33 ms each) on this thread while the host's other thread floods the plug-in through
// its edge as fast as it can: every value, and a program load every eighth call. Each block's own work (thread CPU)
// against its duration: the flood must never cost a block more than half of it, nor make one silent.
void blocksDuringAFlood(benchmark::State& state)
{
    constexpr int kFrames = 64;
    constexpr double kBlockUs = 1e6 * kFrames / 48000.0;
    ResumedStrip strip(kFrames);
    StriplinePlugin& plugin = strip.plugin;
    // Noise in, through program 0, which sounds: the flood reloads that program and writes its values back, so
    // that a silent block can only be one held back.
    corvan::test::SeededRandom random(3);
    for (std::size_t i = 0; i < strip.left.size(); ++i) {
        strip.left[i] = static_cast<float>(0.3 * random.centred());
        strip.right[i] = static_cast<float>(0.3 * random.centred());
    }
    plugin.setProgram(0);
    strip.block();
    std::vector<float> values(kNumParams);
    for (int i = 0; i < kNumParams; ++i)
        values[static_cast<std::size_t>(i)] = plugin.getParameter(i);
    std::atomic<bool> stop{false};
    std::thread flood([&]() {
        for (long k = 0; !stop.load(std::memory_order_relaxed); ++k) {
            if (k % 8 == 0)
                plugin.hostSetProgram(0);
            else
                plugin.hostSetParameter(static_cast<VstInt32>(k % kNumParams),
                                        values[static_cast<std::size_t>(k % kNumParams)]);
        }
    });
    double worst = 0.0, total = 0.0;
    long blocks = 0, silent = 0;
    for (auto _ : state) {
        const double start = threadCpuUs();
        strip.block();
        const double used = threadCpuUs() - start;
        worst = std::max(worst, used);
        total += used;
        ++blocks;
        silent += std::all_of(strip.outL.begin(), strip.outL.end(), [](float x) { return x == 0.0f; }) ? 1 : 0;
        benchmark::DoNotOptimize(strip.outL.data());
    }
    stop = true;
    flood.join();
    state.counters["block_us_mean"] = total / static_cast<double>(std::max(blocks, 1L));
    state.counters["block_us_max"] = worst;
    state.counters["max_of_duration"] = worst / kBlockUs;
    state.counters["silent_blocks"] = static_cast<double>(silent);
}

// The host's audio thread sets a value between blocks while its other thread restores banks back to back (each
// program and every value): the thread CPU of each such call, against a program load's own (the largest piece of
// the plug-in's logic one call runs).
void audioThreadCallsDuringLoads(benchmark::State& state)
{
    ResumedStrip strip(64);
    StriplinePlugin& plugin = strip.plugin;
    double loadUs = 0.0;
    for (int k = 0; k < 100; ++k) {
        const double start = threadCpuUs();
        plugin.setProgram(k % kNumPrograms);
        loadUs += (threadCpuUs() - start) / 100.0;
    }
    strip.block();
    std::atomic<bool> stop{false};
    std::thread loader([&]() {
        for (long k = 0; !stop.load(std::memory_order_relaxed); ++k) {
            if (k % (kNumParams + 1) == 0)
                plugin.hostSetProgram(static_cast<VstInt32>(k / (kNumParams + 1) % kNumPrograms));
            else
                plugin.hostSetParameter(static_cast<VstInt32>(k % (kNumParams + 1) - 1),
                                        static_cast<float>(k % 97) / 96.0f);
        }
    });
    // This thread runs blocks and the other has called: from here on it is the host's audio thread.
    while (plugin.getProgram() == 0)
        strip.block();
    strip.block();
    double worst = 0.0;
    long calls = 0, heavy = 0, over20 = 0, over100 = 0;
    for (auto _ : state) {
        for (int k = 0; k < 16; ++k) {
            const double start = threadCpuUs();
            plugin.hostSetParameter(k % kNumParams, static_cast<float>(k) / 15.0f);
            const double used = threadCpuUs() - start;
            worst = std::max(worst, used);
            heavy += used > 10.0 * loadUs ? 1 : 0;
            over20 += used > 20.0 ? 1 : 0;
            over100 += used > 100.0 ? 1 : 0;
            ++calls;
        }
        strip.block();
    }
    stop = true;
    loader.join();
    state.counters["program_load_us"] = loadUs;
    state.counters["call_us_max"] = worst;
    state.counters["calls_over_10x_load"] = static_cast<double>(heavy);
    state.counters["calls_over_20us"] = static_cast<double>(over20);
    state.counters["calls_over_100us"] = static_cast<double>(over100);
    state.counters["calls"] = static_cast<double>(calls);
}

} // namespace

BENCHMARK(processReplacing)->ArgsProduct({{44100, 48000, 96000}, {32, 512}});
BENCHMARK(firstBlockAfterChanges)
    ->Arg(0)
    ->Arg(100)
    ->Arg(256)
    ->Arg(1000000)
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(blocksDuringAFlood)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(audioThreadCallsDuringLoads)->Iterations(20000)->Unit(benchmark::kMicrosecond);
