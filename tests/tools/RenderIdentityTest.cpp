// The net under speed work: every built plug-in renders through the VST 2 interface, and every output bit must hash
// to the value recorded in render_hashes.txt. Two kinds of render:
//  - held settings: every factory program and four random settings of all parameters at 44.1, 48 and 96 kHz, on a
//    long varied input (music, digital silence, noise at 1e-30, a full-scale square wave, music again, so that every
//    state has to recover). Nothing changes between blocks, so the output must not depend on the block size: each
//    case renders in several block sizes and every one must give the case's one recorded hash.
//  - changes: every factory program at the three rates in several block sizes, with parameter and program changes
//    between blocks through the host interface (RenderScript.h); the hash also covers the values the host reads back
//    at the end.
// The recorded hashes are those of the optimised build; other builds may round a library call differently.
//
// To record the hashes anew, only when a change of sound is intended, run
//   CORVAN_RENDER_HASHES_OUT=$PWD/tests/tools/render_hashes.txt ctest --preset release -R RenderIdentity
// (each test replaces its own lines of that file) and read the difference before committing it.
#include "RenderScript.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using corvan::host::Plugin;
using corvan::test::SeededRandom;
namespace render = corvan::render;

constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f};
// One frame at a time, odd sizes that divide none of the plug-ins' internal pieces (7, 37, 509), and powers of two
// below and above the largest piece, 128 frames. One frame at a time costs more than all the others together.
constexpr int kHeldBlocks[] = {1, 7, 37, 64, 509, 512};
// With changes between blocks the blocks decide when a change lands, so each size has hashes of its own.
constexpr int kChangeBlocks[] = {1, 37, 512};
// The odd-numbered random settings draw from the upper half of every range, which switches every section on.
constexpr int kRandomSettings = 4;
constexpr long kChangeFrames = 16384;
// Renders in flight at once for each test.
constexpr std::size_t kAtOnce = 3;

// One channel of the held-settings input: a music-like passage (a chord progression of harmonic tones with plucked
// envelopes, a kick every half second, a sung line with vibrato, light noise), then digital silence, then noise at
// 1e-30, then a full-scale square wave, then music again.
std::vector<float> heldInput(double rate, int channel)
{
    const auto seconds = [rate](double s) { return static_cast<std::size_t>(s * rate); };
    const std::size_t musicA = seconds(1.5), silence = seconds(0.4), tiny = seconds(0.4), square = seconds(0.4),
                      musicB = seconds(0.5);
    std::vector<float> x;
    x.reserve(musicA + silence + tiny + square + musicB);
    SeededRandom random(777u + static_cast<std::uint32_t>(channel));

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
            v += 0.5 * std::exp(-sinceKick * 18.0) *
                 std::sin(2.0 * std::numbers::pi * (50.0 + 80.0 * std::exp(-sinceKick * 30.0)) * sinceKick);
            const double vf = 330.0 * std::pow(2.0, 0.4 * std::sin(2.0 * std::numbers::pi * 5.5 * t) / 12.0);
            voicePhase += 2.0 * std::numbers::pi * vf / rate;
            v += 0.15 * std::sin(voicePhase) + 0.07 * std::sin(2.0 * voicePhase) + 0.04 * std::sin(3.0 * voicePhase);
            v += 0.03 * random.centred();
            x.push_back(static_cast<float>(v));
        }
    };
    music(musicA, 0.0);
    x.insert(x.end(), silence, 0.0f);
    for (std::size_t i = 0; i < tiny; ++i)
        x.push_back(static_cast<float>(2e-30 * random.centred()));
    for (std::size_t i = 0; i < square; ++i)
        x.push_back(std::fmod(static_cast<double>(i) * 110.0 / rate, 1.0) < 0.5 ? 1.0f : -1.0f);
    music(musicB, 1.5);
    return x;
}

// A held setting: a factory program (0 and up) or a random setting (-1 and below).
std::string settingName(int setting)
{
    char text[32];
    if (setting >= 0)
        std::snprintf(text, sizeof text, "program%02d", setting);
    else
        std::snprintf(text, sizeof text, "random%d", -setting);
    return text;
}

// Both channels of the held-settings input at one rate.
using Input = std::vector<std::vector<float>>;
Input heldInputs(float rate)
{
    return {heldInput(rate, 0), heldInput(rate, 1)};
}

// The FNV-1a hash of every output sample's bits, channel after channel, of one held setting in blocks of `block`.
std::uint64_t renderHeld(const std::string& library, int setting, float rate, int block, const Input& input)
{
    std::string error;
    auto p = Plugin::load(render::pluginPath(library), &error);
    if (!p)
        return 0;
    p->start(rate, block);
    if (setting >= 0) {
        p->setProgram(setting);
    } else {
        SeededRandom random(4242u * static_cast<std::uint32_t>(-setting));
        const float low = -setting % 2 == 1 ? 0.5f : 0.0f;
        for (int i = 0; i < p->numParams(); ++i)
            p->setParameter(i, low + (1.0f - low) * static_cast<float>(random.unit()));
    }
    const int ins = p->numInputs(), outs = p->numOutputs();
    if (ins < 1 || ins > static_cast<int>(input.size()))
        return 0;
    // A copy for each render, so that a plug-in that wrote into its input could not change the next render's.
    std::vector<std::vector<float>> in(input.begin(), input.begin() + ins), out;
    const std::size_t frames = in[0].size();
    for (int ch = 0; ch < outs; ++ch)
        out.emplace_back(frames);
    std::vector<float*> inPtr(static_cast<std::size_t>(ins)), outPtr(static_cast<std::size_t>(outs));
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(frames - done, static_cast<std::size_t>(block));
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

// A program with the changes of RenderScript.h between blocks, in blocks of `block`.
std::uint64_t renderChanges(const std::string& library, int program, float rate, int block)
{
    std::string error;
    auto p = Plugin::load(render::pluginPath(library), &error);
    if (!p)
        return 0;
    const auto changes = render::scriptFor(p->numParams(), p->numPrograms(), program,
                                           (kChangeFrames + block - 1) / block, static_cast<std::uint32_t>(block));
    return render::renderThrough(*p, rate, block, program, kChangeFrames, changes).hash;
}

int numPrograms(const std::string& library)
{
    std::string error;
    auto p = Plugin::load(render::pluginPath(library), &error);
    EXPECT_NE(p, nullptr) << error;
    return p ? p->numPrograms() : 0;
}

// Renders made in one child process, one hash each.
struct Job
{
    std::vector<std::string> keys;
    std::function<std::vector<std::uint64_t>()> render;
};

bool readAll(int fd, void* data, std::size_t bytes)
{
    auto* p = static_cast<char*>(data);
    while (bytes > 0) {
        const ssize_t got = read(fd, p, bytes);
        if (got <= 0)
            return false;
        p += got;
        bytes -= static_cast<std::size_t>(got);
    }
    return true;
}

// Each job in its own process: the libraries keep process-wide state, and a render must not depend on which ran
// before it. A few run at once.
std::map<std::string, std::uint64_t> runJobs(const std::vector<Job>& jobs)
{
    struct Running
    {
        pid_t pid;
        int fd;
        const Job* job;
    };
    std::map<std::string, std::uint64_t> hashes;
    std::vector<Running> running;
    const auto reap = [&](const Running& r) {
        std::vector<std::uint64_t> h(r.job->keys.size());
        const bool got = readAll(r.fd, h.data(), h.size() * sizeof(std::uint64_t));
        close(r.fd);
        int status = 0;
        waitpid(r.pid, &status, 0);
        EXPECT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.job->keys[0] << " did not finish";
        for (std::size_t i = 0; i < h.size(); ++i)
            hashes[r.job->keys[i]] = got ? h[i] : 0;
    };
    for (const Job& job : jobs) {
        if (running.size() >= kAtOnce) {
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
            const std::vector<std::uint64_t> h = job.render();
            const auto bytes = static_cast<ssize_t>(h.size() * sizeof(std::uint64_t));
            const bool ok = write(fds[1], h.data(), static_cast<std::size_t>(bytes)) == bytes &&
                            std::find(h.begin(), h.end(), 0u) == h.end();
            _exit(ok ? 0 : 1);
        }
        close(fds[1]);
        running.push_back({pid, fds[0], &job});
    }
    for (const Running& r : running)
        reap(r);
    return hashes;
}

std::string hex(std::uint64_t hash)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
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

// Replaces the lines of `ours` in the file named by CORVAN_RENDER_HASHES_OUT with `hashes`, under a lock, as the
// tests may run at once.
void record(const char* path, const std::function<bool(const std::string&)>& ours,
            const std::map<std::string, std::uint64_t>& hashes)
{
    const int fd = open(path, O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << path;
    flock(fd, LOCK_EX);
    std::set<std::string> lines;
    {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            const auto cut = line.rfind(' ');
            if (!line.empty() && line[0] != '#' && cut != std::string::npos && !ours(line.substr(0, cut)))
                lines.insert(line);
        }
    }
    for (const auto& [key, hash] : hashes)
        lines.insert(key + ' ' + hex(hash));
    {
        std::ofstream out(path, std::ios::trunc);
        out << "# FNV-1a hashes of rendered output (tests/tools/RenderIdentityTest.cpp), from the optimised build\n";
        for (const std::string& line : lines)
            out << line << '\n';
        EXPECT_TRUE(out.good()) << path;
    }
    flock(fd, LOCK_UN);
    close(fd);
}

// Compares each rendered hash with the recorded one under `recordedKey(key)`; names the first few that differ.
void compare(const std::map<std::string, std::uint64_t>& hashes,
             const std::function<std::string(const std::string&)>& recordedKey)
{
    const auto recorded = recordedHashes();
    int differing = 0;
    for (const auto& [key, hash] : hashes) {
        const auto it = recorded.find(recordedKey(key));
        if (it == recorded.end()) {
            ADD_FAILURE() << "no recorded hash for " << recordedKey(key);
            ++differing;
        } else if (it->second != hash && ++differing <= 10) {
            ADD_FAILURE() << key << " renders differently";
        }
    }
    EXPECT_EQ(differing, 0);
}

class RenderIdentity : public ::testing::TestWithParam<const char*>
{
};

TEST_P(RenderIdentity, HeldSettingsRenderTheRecordedOutputInEveryBlockSize)
{
    const std::string library = GetParam();
    const int programs = numPrograms(library);
    ASSERT_GT(programs, 0);
    // Keys "<library> <setting> <rate> block<N>"; the recorded hash is the same for every block size.
    // Made once: the input takes longer to compute than most renders take to run.
    std::map<float, Input> inputs;
    for (float rate : kRates)
        inputs[rate] = heldInputs(rate);
    std::vector<Job> jobs;
    for (int setting = -kRandomSettings; setting < programs; ++setting)
        for (float rate : kRates) {
            Job job;
            const std::string key = library + " " + settingName(setting) + " " + std::to_string(static_cast<int>(rate));
            for (int block : kHeldBlocks)
                job.keys.push_back(key + " block" + std::to_string(block));
            job.render = [library, setting, rate, &input = inputs.at(rate)] {
                std::vector<std::uint64_t> h;
                for (int block : kHeldBlocks)
                    h.push_back(renderHeld(library, setting, rate, block, input));
                return h;
            };
            jobs.push_back(std::move(job));
        }
    const auto hashes = runJobs(jobs);
    const auto withoutBlock = [](const std::string& key) { return key.substr(0, key.rfind(' ')); };

    if (const char* out = std::getenv("CORVAN_RENDER_HASHES_OUT")) {
        std::map<std::string, std::uint64_t> one;
        for (const auto& [key, hash] : hashes) {
            const auto [it, added] = one.emplace(withoutBlock(key), hash);
            EXPECT_EQ(it->second, hash) << key << ": the block size changes the output; that cannot be recorded";
        }
        record(
            out,
            [&](const std::string& key) {
                return key.rfind(library + " ", 0) == 0 && key.find(" changes ") == std::string::npos;
            },
            one);
        return;
    }
    compare(hashes, withoutBlock);
}

TEST_P(RenderIdentity, ChangesBetweenBlocksRenderTheRecordedOutput)
{
    const std::string library = GetParam();
    const int programs = numPrograms(library);
    ASSERT_GT(programs, 0);
    // Keys "<library> <program> <rate> changes block<N>".
    std::vector<Job> jobs;
    for (int program = 0; program < programs; ++program)
        for (float rate : kRates) {
            Job job;
            const std::string key =
                library + " " + settingName(program) + " " + std::to_string(static_cast<int>(rate)) + " changes";
            for (int block : kChangeBlocks)
                job.keys.push_back(key + " block" + std::to_string(block));
            job.render = [library, program, rate] {
                std::vector<std::uint64_t> h;
                for (int block : kChangeBlocks)
                    h.push_back(renderChanges(library, program, rate, block));
                return h;
            };
            jobs.push_back(std::move(job));
        }
    const auto hashes = runJobs(jobs);

    if (const char* out = std::getenv("CORVAN_RENDER_HASHES_OUT")) {
        record(
            out,
            [&](const std::string& key) {
                return key.rfind(library + " ", 0) == 0 && key.find(" changes ") != std::string::npos;
            },
            hashes);
        return;
    }
    compare(hashes, [](const std::string& key) { return key; });
}

INSTANTIATE_TEST_SUITE_P(Plugins, RenderIdentity, ::testing::ValuesIn(render::kLibraries),
                         [](const auto& param) { return std::string(param.param); });

} // namespace
