// Every built plug-in renders a long, varied input through each of its factory programs (and four fixed random
// settings of all its parameters) at three sample rates and several block sizes, and the output must hash to the
// recorded value bit for bit. Speed work on the signal paths must never change a single output sample; this is
// the net under it. The recorded hashes were made by this test from the code before that work.
//
// To record the hashes anew (only when a change of sound is intended), run this program with
// CORVAN_RENDER_HASHES_OUT=<file> and copy the file over render_hashes.txt.
#include "VstLoader.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using corvan::host::Plugin;

constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f};
constexpr int kBlocks[] = {1, 7, 64, 509};
// The odd-numbered random settings draw from the upper half of every range, which switches every section on.
constexpr int kRandomSettings = 4;

std::string pluginPath(const std::string& name)
{
    const char* dir = std::getenv("CORVAN_PLUGIN_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/" + name + ".so";
}

std::uint32_t nextRandom(std::uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

double uniform(std::uint32_t& seed) // -0.5 .. 0.5
{
    return static_cast<double>(nextRandom(seed) >> 8) / 16777216.0 - 0.5;
}

// One channel of the test input: a music-like passage (a chord progression of harmonic tones with plucked
// envelopes, a kick every half second, a sung line with vibrato, light noise), then digital silence, then noise
// at 1e-30, then a full-scale square wave, then music again so that every state has to recover.
std::vector<float> testInput(double rate, int channel)
{
    const auto seconds = [rate](double s) { return static_cast<std::size_t>(s * rate); };
    const std::size_t musicA = seconds(1.5), silence = seconds(0.4), tiny = seconds(0.4), square = seconds(0.4),
                      musicB = seconds(0.5);
    std::vector<float> x;
    x.reserve(musicA + silence + tiny + square + musicB);
    std::uint32_t seed = 777u + static_cast<std::uint32_t>(channel);

    static constexpr double kChords[4][3] = {
        {220.0, 277.18, 329.63}, {196.0, 246.94, 293.66}, {174.61, 220.0, 261.63}, {164.81, 207.65, 246.94}};
    double voicePhase = 0.0;
    const auto music = [&](std::size_t frames, double startSeconds) {
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = startSeconds + static_cast<double>(i) / rate;
            const int chord = static_cast<int>(t / 0.375) % 4;
            const double sinceChord = std::fmod(t, 0.375);
            double v = 0.0;
            for (int n = 0; n < 3; ++n) {
                const double f = kChords[chord][n] * (channel == 0 ? 1.0 : 1.003);
                const double env = std::exp(-sinceChord * (4.0 + n));
                for (int h = 1; h <= 5; ++h)
                    v += 0.09 / h * env * std::sin(2.0 * std::numbers::pi * f * h * t + n);
            }
            const double sinceKick = std::fmod(t, 0.5);
            v += 0.5 * std::exp(-sinceKick * 18.0) * std::sin(2.0 * std::numbers::pi * (50.0 + 80.0 * std::exp(-sinceKick * 30.0)) * sinceKick);
            const double vf = 330.0 * std::pow(2.0, 0.4 * std::sin(2.0 * std::numbers::pi * 5.5 * t) / 12.0);
            voicePhase += 2.0 * std::numbers::pi * vf / rate;
            v += 0.15 * std::sin(voicePhase) + 0.07 * std::sin(2.0 * voicePhase) + 0.04 * std::sin(3.0 * voicePhase);
            v += 0.03 * uniform(seed);
            x.push_back(static_cast<float>(v));
        }
    };
    music(musicA, 0.0);
    x.insert(x.end(), silence, 0.0f);
    for (std::size_t i = 0; i < tiny; ++i)
        x.push_back(static_cast<float>(2e-30 * uniform(seed)));
    for (std::size_t i = 0; i < square; ++i)
        x.push_back(std::fmod(static_cast<double>(i) * 110.0 / rate, 1.0) < 0.5 ? 1.0f : -1.0f);
    music(musicB, 1.5);
    return x;
}

// Program -1 and below stand for the random settings.
struct Case
{
    int program;
    float rate;
    int block;
};

std::string keyOf(const std::string& plugin, const Case& c)
{
    char text[96];
    if (c.program >= 0)
        std::snprintf(text, sizeof text, "%s program%02d %d block%d", plugin.c_str(), c.program,
                      static_cast<int>(c.rate), c.block);
    else
        std::snprintf(text, sizeof text, "%s random%d %d block%d", plugin.c_str(), -c.program,
                      static_cast<int>(c.rate), c.block);
    return text;
}

// Renders one case and returns the FNV-1a hash of every output sample's bits, channel after channel.
std::uint64_t render(const std::string& path, const Case& c)
{
    std::string error;
    auto p = Plugin::load(path, &error);
    if (!p)
        return 0;
    p->start(c.rate, c.block);
    if (c.program >= 0) {
        p->setProgram(c.program);
    } else {
        std::uint32_t seed = 4242u * static_cast<std::uint32_t>(-c.program);
        const float low = -c.program % 2 == 1 ? 0.5f : 0.0f;
        for (int i = 0; i < p->numParams(); ++i)
            p->setParameter(i, low + (1.0f - low) * static_cast<float>(nextRandom(seed) >> 8) / 16777216.0f);
    }
    const int ins = p->numInputs(), outs = p->numOutputs();
    std::vector<std::vector<float>> in, out;
    for (int ch = 0; ch < ins; ++ch)
        in.push_back(testInput(c.rate, ch));
    const std::size_t frames = in[0].size();
    for (int ch = 0; ch < outs; ++ch)
        out.emplace_back(frames);
    std::vector<float*> inPtr(static_cast<std::size_t>(ins)), outPtr(static_cast<std::size_t>(outs));
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(frames - done, static_cast<std::size_t>(c.block));
        for (int ch = 0; ch < ins; ++ch)
            inPtr[static_cast<std::size_t>(ch)] = in[static_cast<std::size_t>(ch)].data() + done;
        for (int ch = 0; ch < outs; ++ch)
            outPtr[static_cast<std::size_t>(ch)] = out[static_cast<std::size_t>(ch)].data() + done;
        p->processReplacing(inPtr.data(), outPtr.data(), static_cast<int>(n));
        done += n;
    }
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto& channel : out) {
        for (float v : channel) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            for (int b = 0; b < 4; ++b) {
                hash ^= (bits >> (8 * b)) & 0xFFu;
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

// Each case in its own process: the libraries keep process-wide state (the anti-denormal noise sequence), and a
// case must not depend on which cases ran before it. A few run at once.
std::map<std::string, std::uint64_t> renderAll(const std::string& plugin)
{
    const std::string path = pluginPath(plugin);
    std::string error;
    auto probe = Plugin::load(path, &error);
    EXPECT_NE(probe, nullptr) << error;
    if (!probe)
        return {};
    std::vector<Case> cases;
    for (int program = -kRandomSettings; program < probe->numPrograms(); ++program)
        for (float rate : kRates)
            for (int block : kBlocks)
                cases.push_back({program, rate, block});
    probe.reset();

    struct Running
    {
        pid_t pid;
        int fd;
        std::string key;
    };
    std::map<std::string, std::uint64_t> hashes;
    std::vector<Running> running;
    const auto reap = [&](Running r) {
        std::uint64_t h = 0;
        const bool got = read(r.fd, &h, sizeof h) == static_cast<ssize_t>(sizeof h);
        close(r.fd);
        int status = 0;
        waitpid(r.pid, &status, 0);
        EXPECT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.key << " did not finish";
        hashes[r.key] = h;
    };
    for (const Case& c : cases) {
        if (running.size() >= 3) {
            reap(running.front());
            running.erase(running.begin());
        }
        int fds[2];
        if (pipe(fds) != 0) {
            ADD_FAILURE() << "pipe";
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::uint64_t h = render(path, c);
            const bool ok = write(fds[1], &h, sizeof h) == static_cast<ssize_t>(sizeof h);
            _exit(ok && h != 0 ? 0 : 1);
        }
        close(fds[1]);
        running.push_back({pid, fds[0], keyOf(plugin, c)});
    }
    for (const Running& r : running)
        reap(r);
    return hashes;
}

std::map<std::string, std::uint64_t> recordedHashes()
{
    std::map<std::string, std::uint64_t> recorded;
    std::ifstream file(std::string(RENDER_HASHES_FILE));
    std::string line;
    while (std::getline(file, line)) {
        const auto cut = line.rfind(' ');
        if (line.empty() || line[0] == '#' || cut == std::string::npos)
            continue;
        recorded[line.substr(0, cut)] = std::stoull(line.substr(cut + 1), nullptr, 16);
    }
    return recorded;
}

class RenderIdentityTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(RenderIdentityTest, EveryProgramRateAndBlockSizeMatchesTheRecordedOutput)
{
    const std::string plugin = GetParam();
    const auto hashes = renderAll(plugin);
    ASSERT_FALSE(hashes.empty());

    if (const char* out = std::getenv("CORVAN_RENDER_HASHES_OUT")) {
        std::ofstream file(out, std::ios::app);
        for (const auto& [key, hash] : hashes) {
            char text[24];
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
            file << key << ' ' << text << '\n';
        }
        return;
    }
    const auto recorded = recordedHashes();
    int differing = 0;
    for (const auto& [key, hash] : hashes) {
        const auto it = recorded.find(key);
        ASSERT_NE(it, recorded.end()) << "no recorded hash for " << key;
        if (it->second != hash && ++differing <= 10)
            ADD_FAILURE() << key << " renders differently";
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Plugins, RenderIdentityTest,
                         ::testing::Values("OstrandStripline", "Larkspur", "Brassica", "Quillon"),
                         [](const auto& param) { return std::string(param.param); });

} // namespace
