// vsthost bench: how many times faster than real time plug-ins process, timing only their own calls, over repeated
// runs, several plug-ins or chains of plug-ins side by side.
#include "Host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

using corvan::host::Plugin;

namespace vsthost {

namespace {

// Plug-ins run in series: each one's outputs are the next one's inputs.
struct Chain
{
    std::string name;
    std::vector<std::unique_ptr<Plugin>> plugins;
    std::vector<ChannelBuffers> outputs;    // per plug-in
    std::vector<std::vector<float*>> inPtr; // per plug-in
    int inputs = 1;                         // channels the first plug-in takes
};

// Loads and starts the chain's plug-ins with their settings; prints why and returns the exit status when it cannot (0
// when it can): 2 for a library it cannot use, 1 for a setting or program the command line gets wrong, as in process.
int build(Chain& c, const std::vector<Library>& libraries, const Options& o)
{
    for (const Library& lib : libraries) {
        auto p = lib.load();
        if (!p)
            return 2;
        if (p->numOutputs() < 1) {
            std::fprintf(stderr, "vsthost: %s gives no outputs to time\n", lib.path().c_str());
            return 2;
        }
        p->start(static_cast<float>(lib.rate()), lib.block());
        if (!applySettings(*p, lib, o))
            return 1;
        c.name += (c.name.empty() ? "" : " + ") + baseName(lib.path());
        c.plugins.push_back(std::move(p));
    }
    c.inputs = std::max(c.plugins.front()->numInputs(), 1);
    for (std::size_t k = 0; k < c.plugins.size(); ++k) {
        Plugin& p = *c.plugins[k];
        c.outputs.emplace_back(p.numOutputs(), static_cast<int>(o.block));
        // The first plug-in's inputs point into the test signal, set per block; a later one reads the previous
        // outputs, the last channel repeated when it takes more.
        std::vector<float*> ip(static_cast<std::size_t>(std::max(p.numInputs(), 1)), nullptr);
        if (k > 0) {
            ChannelBuffers& prev = c.outputs[k - 1];
            for (std::size_t ch = 0; ch < ip.size(); ++ch)
                ip[ch] = prev.channel(std::min(static_cast<int>(ch), prev.channels() - 1));
        }
        c.inPtr.push_back(ip);
    }
    return 0;
}

// Processes `frames` of the signal through the chain; returns the seconds spent inside the plug-ins' calls.
double run(Chain& c, const std::vector<std::vector<float>>& signal, long long frames, int block)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    const long long length = static_cast<long long>(signal.front().size());
    long long at = 0;
    for (long long done = 0; done < frames; done += block) {
        const int n = static_cast<int>(std::min<long long>(block, frames - done));
        if (at + n > length)
            at = 0;
        for (std::size_t ch = 0; ch < c.inPtr.front().size(); ++ch)
            c.inPtr.front()[ch] = const_cast<float*>(signal[std::min(ch, signal.size() - 1)].data()) + at;
        at += n;
        const auto t0 = Clock::now();
        for (std::size_t k = 0; k < c.plugins.size(); ++k)
            c.plugins[k]->processBlock(c.inPtr[k].data(), c.outputs[k].pointers(), n);
        spent += Clock::now() - t0;
    }
    return std::chrono::duration<double>(spent).count();
}

} // namespace

int cmdBench(const Options& o)
{
    const int block = static_cast<int>(o.block);
    std::vector<std::vector<Library>> candidates;
    std::vector<Library> all;
    for (const std::string& lib : o.libraries)
        candidates.push_back({Library(lib, o.rate, block)});
    for (const auto& chain : o.chains) {
        candidates.emplace_back();
        for (const std::string& lib : chain)
            candidates.back().emplace_back(lib, o.rate, block);
    }
    for (const auto& c : candidates)
        all.insert(all.end(), c.begin(), c.end());
    if (!checkLibraryNames(o, all))
        return 1;

    std::vector<Chain> chains(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (const int status = build(chains[i], candidates[i], o); status != 0)
            return status;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        for (std::size_t k = 0; k < candidates[i].size(); ++k)
            warnIfRateRefused(candidates[i][k], chains[i].plugins[k]->effectName());

    // One second of a tone in noise, made before any timing, read round and round.
    int channels = 1;
    for (const Chain& c : chains)
        channels = std::max(channels, c.inputs);
    const auto length = static_cast<int>(std::max<double>(o.rate, block));
    std::vector<std::vector<float>> signal(static_cast<std::size_t>(channels),
                                           std::vector<float>(static_cast<std::size_t>(length)));
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    for (auto& ch : signal) {
        writeTone(ch.data(), length, 0, 997.0, o.rate, 0.5);
        for (float& x : ch)
            x += noise(rng);
    }

    // Each repetition is at least --seconds of audio, and long enough that all of them together take a second.
    const long long minFrames = static_cast<long long>(std::ceil(o.seconds * o.rate));
    // The rate as the plug-ins are told it, a fraction of a hertz included.
    std::printf("bench at %.7g Hz in blocks of %d, %ld repetitions of at least %.1f s of audio; only the plug-ins' "
                "calls are timed\n",
                o.rate, block, o.repeat, o.seconds);
    std::size_t width = 7;
    for (const Chain& c : chains)
        width = std::max(width, c.name.size());
    std::printf("%-*s  %14s  %s\n", static_cast<int>(width), "plug-in", "x real time", "spread over the repetitions");
    for (Chain& c : chains) {
        const double warm = std::max(run(c, signal, minFrames, block), 1e-6);
        const double wantSeconds = 1.0 / static_cast<double>(o.repeat);
        const long long frames =
            warm >= wantSeconds ? minFrames : static_cast<long long>(std::ceil(minFrames * wantSeconds / warm * 1.1));
        std::vector<double> speeds;
        for (long r = 0; r < o.repeat; ++r) {
            const double s = run(c, signal, frames, block);
            speeds.push_back(s > 0.0 ? static_cast<double>(frames) / o.rate / s : 0.0);
        }
        std::sort(speeds.begin(), speeds.end());
        const std::size_t n = speeds.size();
        const double median = n % 2 == 1 ? speeds[n / 2] : 0.5 * (speeds[n / 2 - 1] + speeds[n / 2]);
        const double spread = median > 0.0 ? 100.0 * (speeds.back() - speeds.front()) / median : 0.0;
        std::printf("%-*s  %13.1fx  %.1fx .. %.1fx (%.1f%% of the median), %.1f s of audio each\n",
                    static_cast<int>(width), c.name.c_str(), median, speeds.front(), speeds.back(), spread,
                    static_cast<double>(frames) / o.rate);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace vsthost
