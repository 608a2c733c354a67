// What the host-thread tests share: a watchdog that turns a hang into a failure, the lengths the sanitizer presets
// stretch, a library loaded or the test failed, one block's buffers of the test signal, and an audio thread readied
// the way real-time hosts ready theirs.
#pragma once

#include "RenderScript.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Fails the run instead of letting it hang: a call that never returns aborts the process with the test's name.
class Watchdog
{
public:
    Watchdog(std::string what, double seconds) : name(std::move(what))
    {
        thread = std::thread([this, seconds]() {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (!done.load()) {
                if (std::chrono::steady_clock::now() > end) {
                    std::fprintf(stderr, "watchdog: %s did not finish in %g s\n", name.c_str(), seconds);
                    std::abort();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~Watchdog()
    {
        done = true;
        thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string name;
    std::atomic<bool> done{false};
    std::thread thread;
};

// Sanitizer builds run some ten times slower; their presets may stretch the watchdog.
double watchdogSeconds()
{
    const char* s = std::getenv("CORVAN_WATCHDOG_SECONDS");
    const double v = s != nullptr ? std::atof(s) : 0.0;
    return v > 0.0 ? v : 240.0;
}

// How long the stress loops run; the sanitizer presets may ask for less.
inline double stressSeconds()
{
    const char* s = std::getenv("CORVAN_STRESS_SECONDS");
    const double v = s != nullptr ? std::atof(s) : 0.0;
    return v > 0.0 ? v : 2.0;
}

std::unique_ptr<corvan::host::Plugin> loadOrFail(const std::string& lib)
{
    std::string error;
    auto p = corvan::host::Plugin::load(corvan::render::pluginPath(lib), &error);
    EXPECT_TRUE(p) << error;
    return p;
}

// Buffers for one block of every channel of an effect.
struct Buffers
{
    Buffers(AEffect* e, int frames)
        : in(static_cast<std::size_t>(e->numInputs), std::vector<float>(static_cast<std::size_t>(frames))),
          out(static_cast<std::size_t>(e->numOutputs), std::vector<float>(static_cast<std::size_t>(frames)))
    {
        for (auto& v : in)
            ins.push_back(v.data());
        for (auto& v : out)
            outs.push_back(v.data());
    }
    // The test signal at 48 kHz from frame n on.
    void fill(long n)
    {
        for (std::size_t c = 0; c < in.size(); ++c)
            for (std::size_t i = 0; i < in[c].size(); ++i)
                in[c][i] = corvan::render::signalAt(static_cast<int>(c), n + static_cast<long>(i), 48000.0f);
    }
    bool finite() const
    {
        for (const auto& v : out)
            for (float x : v)
                if (!std::isfinite(x))
                    return false;
        return true;
    }
    std::vector<std::vector<float>> in, out;
    std::vector<float*> ins, outs;
};

// Real-time hosts map in everything their audio thread will touch before it plays (JACK and Ardour lock all memory
// with mlockall): a page touched for the first time is a page fault, and a fault may sleep, on the page's lock while
// another process maps the same library page or on the address space's lock, a voluntary context switch that the
// tests which count them would blame on the plug-in. Left to the first touch, the audio thread of these tests faulted
// on a fresh page of its own stack (the plug-in's first display text formats deeper than its blocks go) and on pages
// of the maths library's tables, in every run. Run first on the host's audio thread: it maps in the thread's stack
// and the code and constants of every library loaded, the plug-in's included. The plug-in's own data is left alone,
// so memory it allocated but never touched still faults on the audio thread, and still counts.
[[gnu::noinline]] void prefaultStack()
{
    // Far deeper than any call of the plug-ins goes; the threads' stacks are 8 MiB.
    constexpr std::size_t kBytes = 256 * 1024;
    unsigned char stack[kBytes];
    volatile unsigned char* page = stack;
    for (std::size_t i = 0; i < kBytes; i += 4096)
        page[i] = 0;
}

inline void readyAudioThread()
{
    prefaultStack();
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return;
    char line[4096];
    while (std::fgets(line, sizeof(line), maps) != nullptr) {
        unsigned long start = 0, end = 0;
        char perms[8] = {};
        char path[4096] = {};
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %4095s", &start, &end, perms, path) != 4)
            continue;
        // Files mapped readable and not writable: code and constants. A kernel too old to populate says so and
        // leaves the first touch to fault as before.
        if (path[0] == '/' && perms[0] == 'r' && perms[1] == '-')
            madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ);
    }
    std::fclose(maps);
}

} // namespace
