// The framework's own cost per block: parameter changes, the meter queue and MIDI tracking, around a core that
// does no work of its own.
#include "TestGainPlugin.h"
#include "ZMIDIEvent.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

void BM_ParameterChange(benchmark::State& state)
{
    TestGainPlugin fx(&host);
    fx.resume();
    float v = 0.0f;
    for (auto _ : state) {
        fx.setParameter(0, v);
        v = v < 1.0f ? v + 0.001f : 0.0f;
        fx.testCore()->received.clear();
    }
}
BENCHMARK(BM_ParameterChange);

void BM_BlockWithMeters(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    TestGainPlugin fx(&host);
    fx.setBlockSize(frames);
    fx.resume();
    std::vector<float> a(static_cast<std::size_t>(frames), 0.1f), b(static_cast<std::size_t>(frames), 0.1f);
    float* io[] = {a.data(), b.data()};
    int tick = 0;
    for (auto _ : state) {
        fx.processReplacing(io, io, frames);
        if (++tick % 16 == 0)
            benchmark::DoNotOptimize(fx.readMeters());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_BlockWithMeters)->Arg(32)->Arg(512);

void BM_MidiBlock(benchmark::State& state)
{
    const int frames = 512;
    ZMIDIEvent midi;
    midi.reserve(frames);
    const int events = static_cast<int>(state.range(0));
    for (auto _ : state) {
        midi.flushEvents();
        for (int e = 0; e < events; ++e) {
            VstMidiEvent ev{};
            ev.type = kVstMidiType;
            ev.deltaFrames = e * frames / events;
            ev.midiData[0] = static_cast<char>(e % 3 == 2 ? 0xE0 : 0x90);
            ev.midiData[1] = static_cast<char>(40 + e % 40);
            ev.midiData[2] = static_cast<char>(e % 2 ? 0 : 100);
            midi.addMidiEvent(ev);
        }
        int sum = 0;
        for (int k = 0; k < frames; ++k)
            sum += midi.getPitchBend(k) + midi.getLastNote(k);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MidiBlock)->Arg(0)->Arg(8)->Arg(64);

} // namespace
