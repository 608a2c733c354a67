// A suspend and resume starts the sound afresh: what a host previewed on an instance (Audacity previews, then
// suspends, resumes and applies) never changes what it renders next. Every program and some random settings of each
// plug-in: blocks of other material, suspend, resume, a render, bit for bit the same render on a new instance with
// the same settings.
#include "RenderScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace corvan::render;

namespace {

std::unique_ptr<corvan::host::Plugin> loadOrFail(const std::string& lib, float rate, int block)
{
    std::string error;
    auto p = corvan::host::Plugin::load(pluginPath(lib), &error, 2400, rate, block);
    EXPECT_TRUE(p) << error;
    if (p)
        p->start(rate, block);
    return p;
}

// The settings of one case: a program, then (for a random case) every parameter set in index order.
struct Settings
{
    int program = 0;
    std::vector<float> values; // empty: the program as it is
};

void apply(corvan::host::Plugin& p, const Settings& s)
{
    p.setProgram(s.program);
    for (int i = 0; i < static_cast<int>(s.values.size()); ++i)
        p.setParameter(i, s.values[static_cast<std::size_t>(i)]);
}

// `frames` of the test signal from frame `from` on, in blocks of `block`; every output channel, interleaved.
std::vector<float> render(corvan::host::Plugin& p, float rate, int block, long from, long frames)
{
    const int ins = p.numInputs();
    const int outs = p.numOutputs();
    std::vector<std::vector<float>> in(static_cast<std::size_t>(ins),
                                       std::vector<float>(static_cast<std::size_t>(block)));
    std::vector<std::vector<float>> out(static_cast<std::size_t>(outs),
                                        std::vector<float>(static_cast<std::size_t>(block)));
    std::vector<float*> inPtr, outPtr;
    for (auto& v : in)
        inPtr.push_back(v.data());
    for (auto& v : out)
        outPtr.push_back(v.data());
    std::vector<float> result;
    result.reserve(static_cast<std::size_t>(frames * outs));
    for (long done = 0; done < frames; done += block) {
        const int n = static_cast<int>(std::min<long>(block, frames - done));
        for (int c = 0; c < ins; ++c)
            for (int i = 0; i < n; ++i)
                in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = signalAt(c, from + done + i, rate);
        p.processReplacing(inPtr.data(), outPtr.data(), n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < outs; ++c)
                result.push_back(out[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]);
    }
    return result;
}

// The first frame where two renders differ in any bit, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b, int channels)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0)
            return static_cast<long>(k) / channels;
    return -1;
}

class Resume : public testing::TestWithParam<const char*>
{
};

TEST_P(Resume, ARenderAfterSuspendAndResumeIsANewInstancesRender)
{
    const std::string lib = GetParam();
    std::vector<Settings> cases;
    {
        auto probe = loadOrFail(lib, 48000.0f, 256);
        ASSERT_TRUE(probe);
        for (int program = 0; program < probe->numPrograms(); ++program)
            cases.push_back({program, {}});
        Lcg g{41u};
        for (int k = 0; k < 4; ++k) {
            Settings s{g.below(probe->numPrograms()), {}};
            for (int i = 0; i < probe->numParams(); ++i)
                s.values.push_back(g.below(4) == 0 ? static_cast<float>(g.below(2)) : static_cast<float>(g.unit()));
            cases.push_back(s);
        }
    }
    // Two rates and block sizes; the preview is other material, long enough to fill every delay line and detector.
    struct Run
    {
        float rate;
        int block;
    };
    for (const Run run : {Run{48000.0f, 256}, Run{44100.0f, 512}}) {
        const long previewFrames = static_cast<long>(run.rate * 0.7f);
        const long renderFrames = static_cast<long>(run.rate * 1.5f);
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Settings& s = cases[k];
            auto used = loadOrFail(lib, run.rate, run.block);
            auto fresh = loadOrFail(lib, run.rate, run.block);
            ASSERT_TRUE(used && fresh);
            apply(*used, s);
            apply(*fresh, s);
            (void)render(*used, run.rate, run.block, 123457, previewFrames);
            used->suspend();
            used->resume();
            const std::vector<float> again = render(*used, run.rate, run.block, 0, renderFrames);
            const std::vector<float> anew = render(*fresh, run.rate, run.block, 0, renderFrames);
            const long at = firstDifference(again, anew, used->numOutputs());
            EXPECT_EQ(at, -1) << lib << " at " << run.rate << " Hz, program " << s.program
                              << (s.values.empty() ? "" : " with random settings") << ": differs from frame " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, Resume, testing::ValuesIn(kLibraries), LibraryName());

} // namespace
