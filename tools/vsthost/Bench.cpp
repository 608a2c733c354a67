// vsthost bench: how many times faster than real time plug-ins process, timing only their own calls, over repeated
// runs, several plug-ins or chains of plug-ins side by side.
#include "Cli.h"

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
    std::vector<std::vector<std::vector<float>>> outputs; // per plug-in, per output channel
    std::vector<std::vector<float*>> inPtr, outPtr;       // per plug-in
    int inputs = 1;                                       // channels the first plug-in takes
};

std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> splitCommas(const std::string& s)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const auto comma = s.find(',', at);
        out.push_back(s.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            return out;
        at = comma + 1;
    }
}

bool build(Chain& c, const std::vector<std::string>& libraries, const Options& o, bool applyOptions)
{
    const int block = static_cast<int>(o.block);
    for (const std::string& lib : libraries) {
        if (lib.empty()) {
            std::fprintf(stderr, "vsthost: --chain needs libraries separated by commas\n");
            return false;
        }
        auto p = loadOrReport(lib, o.rate, block);
        if (!p)
            return false;
        if (p->numOutputs() < 1) {
            std::fprintf(stderr, "vsthost: %s gives no outputs to time\n", lib.c_str());
            return false;
        }
        p->start(static_cast<float>(o.rate), block);
        if (applyOptions && !applySettings(*p, o))
            return false;
        c.name += (c.name.empty() ? "" : " + ") + baseName(lib);
        c.plugins.push_back(std::move(p));
    }
    c.inputs = std::max(c.plugins.front()->numInputs(), 1);
    for (std::size_t k = 0; k < c.plugins.size(); ++k) {
        Plugin& p = *c.plugins[k];
        const int outs = p.numOutputs();
        c.outputs.emplace_back(static_cast<std::size_t>(std::max(outs, 1)), std::vector<float>(block, 0.0f));
        std::vector<float*> op;
        for (auto& ch : c.outputs.back())
            op.push_back(ch.data());
        c.outPtr.push_back(op);
        // The first plug-in's inputs point into the test signal, set per block; a later one reads the previous
        // outputs, the last channel repeated when it takes more.
        std::vector<float*> ip(static_cast<std::size_t>(std::max(p.numInputs(), 1)), nullptr);
        if (k > 0) {
            const auto& prev = c.outPtr[k - 1];
            for (std::size_t ch = 0; ch < ip.size(); ++ch)
                ip[ch] = prev[std::min(ch, prev.size() - 1)];
        }
        c.inPtr.push_back(ip);
    }
    return true;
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
            c.plugins[k]->processReplacing(c.inPtr[k].data(), c.outPtr[k].data(), n);
        spent += Clock::now() - t0;
    }
    return std::chrono::duration<double>(spent).count();
}

} // namespace

int cmdBench(int argc, char** argv)
{
    Options o;
    o.rate = 48000.0;
    std::vector<std::string> libraries;
    if (argc < 3 ||
        !parseOptions(argc, argv, 2, {"--rate", "--block", "--seconds", "--repeat", "--program", "--set", "--chain"},
                      &o, &libraries))
        return argc < 3 ? usage() : 1;
    if (o.seconds <= 0.0)
        o.seconds = 1.0;
    std::vector<std::vector<std::string>> candidates;
    for (const std::string& lib : libraries)
        candidates.push_back({lib});
    for (const std::string& chain : o.chains)
        candidates.push_back(splitCommas(chain));
    if (candidates.empty())
        return usage();
    const bool single = candidates.size() == 1 && candidates.front().size() == 1;
    if (!single && (o.program >= 0 || !o.settings.empty())) {
        std::fprintf(stderr, "vsthost: --program and --set apply to a single plug-in; bench several with their "
                             "defaults\n");
        return 1;
    }

    const int block = static_cast<int>(o.block);
    std::vector<Chain> chains(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (!build(chains[i], candidates[i], o, single))
            return 2;

    // One second of a tone in noise, made before any timing, read round and round.
    int channels = 1;
    for (const Chain& c : chains)
        channels = std::max(channels, c.inputs);
    const std::size_t length = static_cast<std::size_t>(std::max<double>(o.rate, block));
    std::vector<std::vector<float>> signal(static_cast<std::size_t>(channels), std::vector<float>(length));
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    for (std::size_t ch = 0; ch < signal.size(); ++ch)
        for (std::size_t k = 0; k < length; ++k)
            signal[ch][k] =
                static_cast<float>(0.5 * std::sin(2.0 * 3.141592653589793 * 997.0 * static_cast<double>(k) / o.rate)) +
                noise(rng);

    // Each repetition is at least --seconds of audio, and long enough that all of them together take a second.
    const long long minFrames = static_cast<long long>(std::ceil(o.seconds * o.rate));
    std::printf("bench at %.0f Hz in blocks of %d, %ld repetitions of at least %.1f s of audio; only the plug-ins' "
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
