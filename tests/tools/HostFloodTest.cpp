// A host that floods the plug-in between two blocks (a control surface, a stalled device, automation played into a
// stopped transport) must hear the same sound as one that makes the calls that matter one at a time. Past the core
// log's ring only each target's latest command reaches the core; what a command does beside storing its value (a
// restart of what the blocks built) must still happen.
#include "RenderScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace corvan::render;
using corvan::host::Plugin;

namespace {

constexpr float kRate = 44100.0f;
constexpr int kBlock = 256;
// Well past the core log's ring of 256 commands.
constexpr int kFloodCalls = 300;

// A clipped 110 Hz tone with a little noise: a steady voiced input for the pitch corrector, and signal enough for
// every dynamics stage of the others.
float toneAt(long n)
{
    const double s = 2.0 * std::sin(2.0 * 3.141592653589793 * 110.0 * static_cast<double>(n) / kRate);
    std::uint32_t x = static_cast<std::uint32_t>(n) * 2654435761u;
    x ^= x >> 15;
    x *= 0x2c1b3c6du;
    x ^= x >> 12;
    const double noise = (static_cast<double>(x & 0xFFFF) / 32768.0 - 1.0) * 0.05;
    return static_cast<float>(0.8 * std::clamp(s, -1.0, 1.0) + noise);
}

// What one render does: blocks before the calls, the calls between two blocks, blocks after.
struct FloodScript
{
    int program;
    long blocksBefore;
    long blocksAfter;
    int floodParam; // flooded with kFloodCalls values, 0.25 and 0.75 in turn (ending on 0.75); -1: none
    int floodedTo;  // without the flood, set once to where the flood leaves it; -1: not set
    int param;      // then set to `edge` and then to `middle`
    float edge;
    float middle;
};

std::vector<std::vector<float>> render(const std::string& lib, const FloodScript& s)
{
    std::string error;
    auto p = Plugin::load(pluginPath(lib), &error, 2400, kRate, kBlock);
    EXPECT_TRUE(p) << error;
    if (!p)
        return {};
    p->open();
    p->setSampleRate(kRate);
    p->setBlockSize(kBlock);
    p->setProgram(s.program);
    p->resume();
    const auto ni = static_cast<std::size_t>(p->numInputs());
    const auto no = static_cast<std::size_t>(p->numOutputs());
    std::vector<std::vector<float>> in(ni, std::vector<float>(kBlock)), out(no, std::vector<float>(kBlock));
    std::vector<float*> ins(ni), outs(no);
    std::vector<std::vector<float>> heard(no);
    long n = 0;
    auto block = [&]() {
        for (std::size_t c = 0; c < ni; ++c) {
            for (int i = 0; i < kBlock; ++i)
                in[c][static_cast<std::size_t>(i)] = toneAt(n + i);
            ins[c] = in[c].data();
        }
        for (std::size_t c = 0; c < no; ++c)
            outs[c] = out[c].data();
        p->processReplacing(ins.data(), outs.data(), kBlock);
        for (std::size_t c = 0; c < no; ++c)
            heard[c].insert(heard[c].end(), out[c].begin(), out[c].end());
        n += kBlock;
    };
    for (long b = 0; b < s.blocksBefore; ++b)
        block();
    if (s.floodParam >= 0)
        for (int k = 0; k < kFloodCalls; ++k)
            p->setParameter(s.floodParam, k % 2 == 0 ? 0.25f : 0.75f);
    if (s.floodedTo >= 0)
        p->setParameter(s.floodedTo, 0.75f);
    p->setParameter(s.param, s.edge);
    p->setParameter(s.param, s.middle);
    for (long b = 0; b < s.blocksAfter; ++b)
        block();
    p->close();
    return heard;
}

// The first frame at which two renders differ in any bit, or -1.
long firstDifference(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    if (a.size() != b.size())
        return 0;
    long first = -1;
    for (std::size_t c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size())
            return 0;
        for (std::size_t i = 0; i < a[c].size(); ++i)
            if (std::memcmp(&a[c][i], &b[c][i], sizeof(float)) != 0) {
                if (first < 0 || static_cast<long>(i) < first)
                    first = static_cast<long>(i);
                break;
            }
    }
    return first;
}

// The flood renders as its last value set once: the flooded parameters only store what they are given.
void expectFloodKeepsWhatTheCallsDid(const std::string& lib, FloodScript flooded, const char* what)
{
    FloodScript alone = flooded;
    alone.floodedTo = flooded.floodParam;
    alone.floodParam = -1;
    const long at = firstDifference(render(lib, flooded), render(lib, alone));
    EXPECT_EQ(at, -1) << lib << " " << what << ": parameter " << flooded.param << " set to " << flooded.edge << " then "
                      << flooded.middle << " after a flood on parameter " << flooded.floodParam
                      << " differs from frame " << at;
}

// Per library: a parameter every call of which only stores its value and moves no other, and a second one for when
// the first is the parameter under test.
struct Library
{
    const char* name;
    int program;
    int floodParam;
    int otherFloodParam;
};

const Library kFloodLibraries[] = {
    {"OstrandStripline", 0, 1 /* Att */, 15 /* LowF */},
    {"Larkspur", 0, 7 /* Cmp OG */, 9 /* Enh Drv */},
    {"Brassica", 0, 31 /* OutLvl */, 32 /* InLvl */},
    {"Quillon", 5, 2 /* FormantShift */, 1 /* PitchShift */},
};

void PrintTo(const Library& lib, std::ostream* os)
{
    *os << lib.name;
}

struct LibraryCaseName
{
    std::string operator()(const testing::TestParamInfo<Library>& info) const { return info.param.name; }
};

class HostFlood : public testing::TestWithParam<Library>
{
};

// Every parameter at either end of its range and then in the middle, right after a flood on another parameter:
// as without the flood, bit for bit. A few blocks each way show a lost restart (Quillon's pitch hold at 0 or 100
// restarts some 1,400 frames after the change).
TEST_P(HostFlood, EveryParameterAtEitherEndThenInTheMiddleRendersAsWithoutTheFlood)
{
    const Library& lib = GetParam();
    std::string error;
    auto probe = Plugin::load(pluginPath(lib.name), &error, 2400, kRate, kBlock);
    ASSERT_TRUE(probe) << error;
    const int params = probe->numParams();
    probe.reset();
    for (int i = 0; i < params; ++i)
        for (float edge : {0.0f, 1.0f}) {
            const int flood = i == lib.floodParam ? lib.otherFloodParam : lib.floodParam;
            expectFloodKeepsWhatTheCallsDid(lib.name, {lib.program, 12, 10, flood, -1, i, edge, 0.37f}, "table");
        }
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostFlood, testing::ValuesIn(kFloodLibraries), LibraryCaseName());

// As a host found it: Quillon's program 5 on a clipped tone, 300 values of FormantShift between two blocks, then
// PitCorrect 0 (which restarts the pitch hold) and 0.37. The restart must survive the flood that follows it.
TEST(HostFloodQuillon, APitchHoldRestartedInsideAFloodRestartsAsWithoutIt)
{
    expectFloodKeepsWhatTheCallsDid("Quillon", {5, 20, 60, 2 /* FormantShift */, -1, 10 /* PitCorrect */, 0.0f, 0.37f},
                                    "pitch hold restart");
}

} // namespace
