// What the host-thread tests share: a watchdog that turns a hang into a failure, and the lengths the sanitizer
// presets stretch.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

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
double stressSeconds()
{
    const char* s = std::getenv("CORVAN_STRESS_SECONDS");
    const double v = s != nullptr ? std::atof(s) : 0.0;
    return v > 0.0 ? v : 2.0;
}

} // namespace
