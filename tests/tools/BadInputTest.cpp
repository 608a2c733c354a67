// Every built plug-in, driven through the VST 2 interface, with one bad sample from upstream in the middle of a
// tone: a NaN, an infinity of either sign, or a finite but absurd 1e30. A plug-in in a host's chain must keep its
// output finite and be back to what it gives without the bad sample within two blocks of the moment the bad sample
// reaches its output, to the end of the file.
#include "VstLoader.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using corvan::host::Plugin;

constexpr float kRate = 44100.0f;
constexpr int kBlock = 512;
// Ten seconds, the bad sample half-way and in the middle of a block.
constexpr long kFrames = 441000;
constexpr long kBadFrame = 220500 + 123;
// Windows of the comparison with the reference.
constexpr long kWindow = 2048;

struct PluginSetup
{
    const char* library;
    const char* program; // a factory program by name, or empty for the default
    std::vector<std::pair<int, float>> settings;
};

void PrintTo(const PluginSetup& s, std::ostream* os)
{
    *os << s.library;
}

const PluginSetup kSetups[] = {
    // Compressor and equaliser on, two bands boosted and cut.
    {"OstrandStripline", "", {{2, 1.0f}, {9, 0.5f}, {13, 1.0f}, {20, 0.7f}, {23, 0.3f}}},
    // Every section on, the delay mixed in.
    {"Larkspur", "", {{2, 1.0f}, {8, 1.0f}, {10, 1.0f}, {18, 1.0f}, {22, 1.0f}, {27, 0.2f}, {28, 0.5f}}},
    // Compressors, limiters, look-ahead and soft clip.
    {"Brassica", "Dance 1", {}},
    {"Quillon", "Init 1", {}},
};

struct BadSample
{
    const char* name;
    float value;
};

const BadSample kBadSamples[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"+inf", std::numeric_limits<float>::infinity()},
    {"-inf", -std::numeric_limits<float>::infinity()},
    {"1e30", 1e30f},
};

// A voiced tone (the pitch corrector has something to correct) on both channels.
std::vector<float> tone()
{
    std::vector<float> x(kFrames);
    for (long i = 0; i < kFrames; ++i) {
        const double phase = 2.0 * std::numbers::pi * 220.0 * static_cast<double>(i) / kRate;
        x[static_cast<std::size_t>(i)] = static_cast<float>(0.3 * std::sin(phase) + 0.1 * std::sin(2.0 * phase));
    }
    return x;
}

struct Render
{
    std::vector<std::vector<float>> out;
    long latency = 0;
};

Render render(const PluginSetup& setup, const std::vector<float>& input)
{
    std::string error;
    auto p = Plugin::load(corvan::test::pluginPath(setup.library), &error);
    if (!p) {
        ADD_FAILURE() << error;
        return {};
    }
    p->start(kRate, kBlock);
    if (*setup.program != '\0') {
        for (int i = 0; i < p->numPrograms(); ++i)
            if (p->programNameIndexed(i) == setup.program)
                p->setProgram(i);
    }
    for (const auto& [index, value] : setup.settings)
        p->setParameter(index, value);

    Render r;
    r.latency = p->effect()->initialDelay;
    std::vector<std::vector<float>> in(static_cast<std::size_t>(p->numInputs()), input);
    r.out.assign(static_cast<std::size_t>(p->numOutputs()), std::vector<float>(kFrames));
    std::vector<float*> ins(in.size()), outs(r.out.size());
    for (long done = 0; done < kFrames; done += kBlock) {
        const long n = std::min<long>(kBlock, kFrames - done);
        for (std::size_t c = 0; c < in.size(); ++c)
            ins[c] = in[c].data() + done;
        for (std::size_t c = 0; c < outs.size(); ++c)
            outs[c] = r.out[c].data() + done;
        p->processReplacing(ins.data(), outs.data(), static_cast<int>(n));
    }
    return r;
}

double rms(const std::vector<float>& x, long from, long to)
{
    double sum = 0.0;
    for (long i = from; i < to; ++i)
        sum += static_cast<double>(x[static_cast<std::size_t>(i)]) * x[static_cast<std::size_t>(i)];
    return std::sqrt(sum / static_cast<double>(to - from));
}

double rmsOfDifference(const std::vector<float>& x, const std::vector<float>& y, long from, long to)
{
    double sum = 0.0;
    for (long i = from; i < to; ++i) {
        const double d = static_cast<double>(x[static_cast<std::size_t>(i)]) - y[static_cast<std::size_t>(i)];
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

class BadInput : public ::testing::TestWithParam<PluginSetup>
{
};

TEST_P(BadInput, OneBadSampleLeavesTheOutputFiniteAndBackToNormalWithinTwoBlocks)
{
    const PluginSetup& setup = GetParam();
    const std::vector<float> clean = tone();
    const Render reference = render(setup, clean);
    ASSERT_FALSE(reference.out.empty());
    // The bad sample reaches the output after the plug-in's latency; two blocks after that all is well again.
    const long recovered = kBadFrame + reference.latency + 2 * kBlock;

    for (const BadSample& bad : kBadSamples) {
        std::vector<float> input = clean;
        input[static_cast<std::size_t>(kBadFrame)] = bad.value;
        const Render r = render(setup, input);
        ASSERT_EQ(r.out.size(), reference.out.size());

        long nonFinite = 0;
        for (long i = 0; i < kFrames; ++i) {
            bool finite = true;
            for (const auto& ch : r.out)
                finite = finite && std::isfinite(ch[static_cast<std::size_t>(i)]);
            nonFinite += finite ? 0 : 1;
        }
        EXPECT_EQ(nonFinite, 0) << bad.name << ": frames of non-finite output of " << kFrames;
        if (nonFinite != 0)
            continue;

        for (std::size_t c = 0; c < r.out.size(); ++c) {
            // Nothing of the future leaks backwards.
            EXPECT_TRUE(std::equal(r.out[c].begin(), r.out[c].begin() + kBadFrame, reference.out[c].begin()));
            // From two blocks after the bad sample on, every window is the reference's to within -60 dB: the bad
            // sample was taken as silence, and what one silent sample changes has died away.
            long failed = 0;
            long firstFailed = -1;
            for (long from = recovered; from + kWindow <= kFrames; from += kWindow) {
                const double want = rms(reference.out[c], from, from + kWindow);
                const double off = rmsOfDifference(r.out[c], reference.out[c], from, from + kWindow);
                if (!(off <= 1e-3 * want)) {
                    ++failed;
                    if (firstFailed < 0)
                        firstFailed = from;
                }
            }
            EXPECT_EQ(failed, 0) << bad.name << ", channel " << c << ": windows off the reference, the first at frame "
                                 << firstFailed << " (" << (firstFailed - kBadFrame) << " after the bad sample)";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, BadInput, ::testing::ValuesIn(kSetups),
                         [](const ::testing::TestParamInfo<PluginSetup>& param) { return param.param.library; });

} // namespace
