// The audio thread's hand-over to the model under floods: far more calls between blocks than its ring holds, while
// another thread holds the model lock in bursts and takes what waits as it lets the lock go. Named as a host-thread
// test, so that the tsan preset runs it too.
#include "ZAudioEffect.h"
#include "ZPluginCore.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kParams = 48;

// A core that keeps the plain value each parameter last reached it with.
class LastValueCore : public ZPluginCore
{
public:
    using ZPluginCore::ZPluginCore;
    void setParameter(int index, float plain) override
    {
        if (index >= 0 && index < kParams)
            last[index] = plain;
    }
    void processBlock(float**, float** outputs, int frames) override
    {
        for (int c = 0; c < 2; ++c)
            std::fill(outputs[c], outputs[c] + frames, 0.0f);
    }
    void setSampleRate(double) override {}
    void suspend() override {}
    void resume() override {}

    float last[kParams] = {};
};

// Many continuous parameters with nothing between them: the model keeps the value the host sets, and a parameter's
// entry in the hand-over's overflow stands alone, so a call left behind there shows in that parameter's value.
class ManyParameters : public ZAudioEffect
{
public:
    explicit ManyParameters(audioMasterCallback host) : ZAudioEffect(host, 2, kParams, 0)
    {
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        core = new LastValueCore(this);
        for (int i = 0; i < kParams; ++i) {
            ZParamDesc d{kParamContinuous, 0.0f, 1.0f, 0.0f, {}, "", &kStandardScales[0], nullptr};
            std::snprintf(d.name, sizeof(d.name), "P%d", i);
            addParameter(d);
        }
        setProgram(0);
    }
    ~ManyParameters() override
    {
        delete core;
        core = nullptr;
    }
    const LastValueCore& coreValues() { return *static_cast<LastValueCore*>(core); }
    void block()
    {
        float in[2][16] = {}, out[2][16] = {};
        float* ins[] = {in[0], in[1]};
        float* outs[] = {out[0], out[1]};
        processReplacing(ins, outs, 16);
    }
};

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The sanitizer presets may ask for shorter stress loops.
double stressSeconds()
{
    const char* s = std::getenv("CORVAN_STRESS_SECONDS");
    const double v = s != nullptr ? std::atof(s) : 0.0;
    return v > 0.0 ? v : 2.0;
}

// Each run: the audio thread floods the hand-over far past its ring while the other thread holds the lock, in
// bursts that end once the flood has passed the ring; the last burst ends as the audio thread sets every parameter
// a last time, after a pause of its own length, so that the holder's taking of what waits meets those last calls at
// every point. Then any other thread's call and a suspend: every parameter's last value is the model's and the
// core's.
TEST(HostThreadsHandOver, EveryParametersLastValueReachesTheModelAndTheCoreWhileTheLockIsHeldInBursts)
{
    constexpr int kBursts = 3;
    constexpr long kPastTheRing = 1500; // calls per burst, the ring holds 1,024
    const auto start = std::chrono::steady_clock::now();
    const auto length = std::chrono::duration<double>(stressSeconds() / 2.0);
    int runs = 0;
    int wrongRuns = 0;
    std::string firstWrong;
    for (; runs < 40 || std::chrono::steady_clock::now() - start < length; ++runs) {
        ManyParameters fx(&quietHost);
        // As a host resumes: through the dispatcher, which notes the calling thread.
        fx.dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
        corvan::test::SeededRandom g(static_cast<std::uint32_t>(runs) + 1u);
        const int pause = g.below(4000);
        std::vector<int> order(kParams);
        std::iota(order.begin(), order.end(), 0);
        for (int i = kParams - 1; i > 0; --i)
            std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(g.below(i + 1))]);
        std::atomic<long> calls{0};
        std::atomic<int> held{0};
        std::atomic<bool> lastCalls{false};
        std::thread holder([&]() {
            for (int burst = 0; burst < kBursts; ++burst) {
                ZAudioEffect::ModelCall hold(fx, -1);
                held = burst + 1;
                if (burst + 1 < kBursts)
                    while (calls.load() < (burst + 1) * kPastTheRing)
                        std::this_thread::yield();
                else
                    while (!lastCalls.load())
                        std::this_thread::yield();
            }
        });
        float last[kParams];
        std::thread audio([&]() {
            corvan::test::SeededRandom v(static_cast<std::uint32_t>(runs) * 7u + 3u);
            fx.block();
            for (int burst = 0; burst < kBursts; ++burst) {
                while (held.load() < burst + 1)
                    std::this_thread::yield();
                for (long k = 0; k < kPastTheRing; ++k) {
                    fx.hostSetParameter(v.below(kParams), static_cast<float>(v.unit()));
                    calls.fetch_add(1);
                }
            }
            lastCalls = true;
            std::atomic<int> spin{0};
            while (spin.fetch_add(1, std::memory_order_relaxed) < pause) {
            }
            for (int i : order) {
                last[i] = static_cast<float>(v.unit());
                fx.hostSetParameter(i, last[i]);
            }
        });
        audio.join();
        holder.join();
        char text[32];
        fx.dispatcher(effGetParamDisplay, 0, 0, text, 0.0f);
        fx.suspend();
        for (int i = 0; i < kParams; ++i) {
            const float model = fx.getParameter(i);
            const float heard = fx.coreValues().last[i];
            if (model == last[i] && heard == fx.toPlain(i, last[i]))
                continue;
            if (wrongRuns++ == 0)
                firstWrong = "run " + std::to_string(runs) + ", parameter " + std::to_string(i) + ": set " +
                             std::to_string(last[i]) + ", the model holds " + std::to_string(model) + ", the core " +
                             std::to_string(heard);
            break;
        }
    }
    std::printf("hand-over floods past the ring with the lock held in bursts: %d runs, %d with a last value lost\n",
                runs, wrongRuns);
    EXPECT_EQ(wrongRuns, 0) << "first: " << firstWrong;
}

} // namespace
