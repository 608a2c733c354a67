#include "emulation/CLogicalRegs.h"
#include "emulation/FilterDesign.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr std::uint32_t kBlock = 512;

// Per-sample cost of the shared noise draw.
void BM_NextDenormalNoise(benchmark::State& state)
{
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::uint32_t i = 0; i < kBlock; ++i)
            sum += nextDenormalNoise();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_NextDenormalNoise);

// A per-sample loop that reads five registers each sample, as the effect programs do for gains and switches:
// once through the relaxed-atomic registers, once through plain floats, to show the atomics cost nothing.
class BenchProgram : public CLogicalRegs
{
public:
    BenchProgram() { setRegisterArrays(mRegs.data(), mRegs.size(), nullptr, 0); }

    void process(const float* in, float* out, std::uint32_t count, std::uint32_t stride) noexcept override
    {
        float state = mState;
        for (std::uint32_t i = 0; i < count; ++i) {
            const float x = in[i * stride] * readReg(0);
            state = readReg(1) * x + readReg(2) * state;
            out[i] = readReg(3) != 0.0f ? state * readReg(4) : x;
        }
        mState = state;
    }

private:
    std::array<FloatRegister, 8> mRegs{};
    float mState = 0.0f;
};

void processPlain(const float* regs, float& stateRef, const float* in, float* out, std::uint32_t count)
{
    float state = stateRef;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float x = in[i] * regs[0];
        state = regs[1] * x + regs[2] * state;
        out[i] = regs[3] != 0.0f ? state * regs[4] : x;
    }
    stateRef = state;
}

void BM_RegisterLoopAtomic(benchmark::State& state)
{
    BenchProgram p;
    static const RegisterAddress kList[] = {0, 1, 2, 3, 4};
    const float values[] = {1.0f, 0.5f, 0.25f, 1.0f, 0.75f};
    p.writeRegs(5, values, kList);
    std::vector<float> in(kBlock, 0.1f);
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        p.process(in.data(), out.data(), kBlock, 1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_RegisterLoopAtomic);

void BM_RegisterLoopPlain(benchmark::State& state)
{
    // volatile-free but opaque to the optimiser, like registers another thread may rewrite.
    std::array<float, 8> regs{1.0f, 0.5f, 0.25f, 1.0f, 0.75f};
    float s = 0.0f;
    std::vector<float> in(kBlock, 0.1f);
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        benchmark::DoNotOptimize(regs.data());
        processPlain(regs.data(), s, in.data(), out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_RegisterLoopPlain);

void BM_DesignPeaking(benchmark::State& state)
{
    BiquadCoefs c{};
    std::uint32_t f = 0;
    for (auto _ : state) {
        makeBiquad(44100, kPackingSecondOrder, kFilterPeaking, f, 70, 14, c);
        benchmark::DoNotOptimize(c);
        f = (f + 1) % 61;
    }
}
BENCHMARK(BM_DesignPeaking);

// The vocal program pays this once per block.
void BM_TruncatingModeEnterLeave(benchmark::State& state)
{
    for (auto _ : state) {
        DspFpuMode mode;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TruncatingModeEnterLeave);

} // namespace
