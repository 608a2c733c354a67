// Brassica as a host sees it: the built library, loaded and driven through its entry point.
#include "BrassicaTables.h"
#include "VstLoader.h"
#include "support/Paths.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace brassica;

constexpr int kBlock = 512;

// Normalised value of a plain value, the way the plug-in's records convert it.
float normalized(int index, float plain)
{
    const ZParamDesc& d = kBrassicaParams[index];
    if (d.type == kParamList)
        return (plain + 0.5f) / (d.max + 1.0f);
    return (plain - d.min) / (d.max - d.min);
}

struct Stereo
{
    std::vector<float> l, r;
};

Stereo tones(double rate, double seconds, std::initializer_list<std::pair<double, double>> freqAmp)
{
    const auto n = static_cast<std::size_t>(rate * seconds);
    Stereo s{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0.0;
        for (const auto& [f, a] : freqAmp)
            v += a * std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / rate);
        s.l[i] = s.r[i] = static_cast<float>(v);
    }
    return s;
}

// Amplitude of one frequency over samples [from, end), by projection on a sine and a cosine.
double amplitude(const std::vector<float>& x, double rate, double freq, std::size_t from)
{
    double c = 0.0, s = 0.0;
    const double w = 2.0 * std::numbers::pi * freq / rate;
    for (std::size_t i = from; i < x.size(); ++i) {
        c += x[i] * std::cos(w * static_cast<double>(i));
        s += x[i] * std::sin(w * static_cast<double>(i));
    }
    return 2.0 * std::hypot(c, s) / static_cast<double>(x.size() - from);
}

double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

double peak(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    double p = 0.0;
    for (std::size_t i = from; i < x.size() && i < to; ++i)
        p = std::max(p, static_cast<double>(std::fabs(x[i])));
    return p;
}

class BrassicaLibrary : public ::testing::Test
{
protected:
    void load(float rate = 44100.0f)
    {
        std::string error;
        plugin = corvan::host::Plugin::load(corvan::test::pluginPath("Brassica"), &error);
        ASSERT_NE(plugin, nullptr) << error;
        plugin->start(rate, kBlock);
        mRate = rate;
    }

    void set(int index, float plain) { plugin->setParameter(index, normalized(index, plain)); }

    // No compression (1:1, no make-up), no limiter, look-ahead, solo, bypass or clip; levels at 0 dB.
    void neutral(float lower, float upper, float slope)
    {
        for (int b = 0; b < 3; ++b) {
            set(kCmpLRat + 6 * b, 0);
            set(kCmpLOG + 6 * b, 64);
            set(kLimLOn + 6 * b, 0);
            set(kSoloL + b, 0);
            set(kBypsL + b, 0);
        }
        for (const int i : {kSoftClip, kLookHd, kCmpAuto})
            set(i, 0);
        set(kInLvl, 64);
        set(kOutLvl, 64);
        set(kDivSlope, slope);
        set(kDivFH, 58);
        set(kDivFL, lower);
        set(kDivFH, upper);
    }

    Stereo run(const Stereo& in)
    {
        Stereo out{std::vector<float>(in.l.size()), std::vector<float>(in.r.size())};
        for (std::size_t at = 0; at < in.l.size(); at += kBlock) {
            const int n = static_cast<int>(std::min<std::size_t>(kBlock, in.l.size() - at));
            float* ins[2] = {const_cast<float*>(in.l.data() + at), const_cast<float*>(in.r.data() + at)};
            float* outs[2] = {out.l.data() + at, out.r.data() + at};
            plugin->processReplacing(ins, outs, n);
        }
        return out;
    }

    std::size_t settled() const { return static_cast<std::size_t>(mRate * 0.5); }

    std::unique_ptr<corvan::host::Plugin> plugin;
    double mRate = 44100.0;
};

TEST_F(BrassicaLibrary, BandsSumBackToTheInput)
{
    // 200 Hz and 5 kHz crossover, every band bypassed. First-order sections sum to the input but for the product of
    // the outer filters; the second-order ones (Q 0.7, mid band subtracted) rise by up to 3 dB at the crossover
    // points.
    struct
    {
        float slope;
        double lowestDb, highestDb;
    } cases[] = {{0.0f, -0.5, 0.5}, {1.0f, -0.5, 3.2}};
    load();
    for (const auto& c : cases) {
        neutral(20, 48, c.slope);
        for (int b = 0; b < 3; ++b)
            set(kBypsL + b, 1);
        for (const double f : {100.0, 200.0, 1000.0, 3000.0, 5000.0, 12000.0}) {
            SCOPED_TRACE(testing::Message() << "slope " << c.slope << ", " << f << " Hz");
            const Stereo out = run(tones(mRate, 1.0, {{f, 0.25}}));
            for (const auto* ch : {&out.l, &out.r}) {
                const double gain = dB(amplitude(*ch, mRate, f, settled()) / 0.25);
                EXPECT_GE(gain, c.lowestDb);
                EXPECT_LE(gain, c.highestDb);
            }
        }
    }
}

TEST_F(BrassicaLibrary, BandCompressorReducesOnlyItsBand)
{
    // A tone in the band under test and one in another band; the compressor at -48 dB, 20:1. The other tone still
    // has a share in the compressed band's filter skirt (about -15 dB), so its level may move a little.
    struct
    {
        int band;
        double inBand, elsewhere;
    } cases[] = {{0, 60.0, 1000.0}, {1, 1000.0, 12000.0}, {2, 12000.0, 60.0}};
    load();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << c.band);
        const Stereo in = tones(mRate, 1.0, {{c.inBand, 0.3}, {c.elsewhere, 0.3}});
        neutral(20, 48, 1);
        const Stereo before = run(in);
        set(kCmpLAtt + 6 * c.band, 0);
        set(kCmpLRel + 6 * c.band, 0);
        set(kCmpLThr + 6 * c.band, 79);
        set(kCmpLRat + 6 * c.band, 15);
        const Stereo after = run(in);
        const double bandChange =
            dB(amplitude(after.l, mRate, c.inBand, settled()) / amplitude(before.l, mRate, c.inBand, settled()));
        const double otherChange =
            dB(amplitude(after.l, mRate, c.elsewhere, settled()) / amplitude(before.l, mRate, c.elsewhere, settled()));
        EXPECT_LT(bandChange, -10.0);
        EXPECT_NEAR(otherChange, 0.0, 1.0);
    }
}

TEST_F(BrassicaLibrary, LimiterWithLookAheadHoldsPeaksAtItsCeiling)
{
    // A 1 kHz burst at -0.9 dBFS into a mid-band limiter at -12 dB, 100:1, 1 ms attack, 680 ms release. The
    // follower reaches the peaks of the burst within a few cycles; with 5 ms of look-ahead that happens before the
    // burst is heard, without it the first cycles pass almost untouched.
    const double ceiling = std::pow(10.0, -12.0 / 20.0);
    load();
    for (const float lookAhead : {1.0f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << "look-ahead " << lookAhead);
        neutral(14, 54, 1);
        set(kSoloM, 1);
        set(kLimMOn, 1);
        set(kLimMAtt, 0);
        set(kLimMRel, 15);
        set(kLimMThr, 115);
        set(kLimMRat, 16);
        set(kLookHd, lookAhead);
        set(kLookHdD, 50);
        Stereo in = tones(mRate, 1.0, {{1000.0, 0.9}});
        const std::size_t onset = in.l.size() / 2;
        std::fill(in.l.begin(), in.l.begin() + static_cast<std::ptrdiff_t>(onset), 0.0f);
        std::fill(in.r.begin(), in.r.begin() + static_cast<std::ptrdiff_t>(onset), 0.0f);
        const Stereo out = run(in);
        const std::size_t steady = onset + static_cast<std::size_t>(mRate * 0.1);
        EXPECT_LT(peak(out.l, steady), ceiling);
        EXPECT_LT(peak(out.r, steady), ceiling);
        if (lookAhead != 0.0f)
            EXPECT_LT(peak(out.l), ceiling * std::pow(10.0, 1.5 / 20.0));
        else
            EXPECT_GT(peak(out.l, onset, onset + 441), 1.5 * ceiling);
    }
}

TEST_F(BrassicaLibrary, SoftClipBoundsTheOutput)
{
    // +12 dB into the clip: the band sum reaches about 3.6.
    struct
    {
        float curve;
        double lowest, highest;
    } cases[] = {{1, 0.9, 0.966}, {2, 0.9, 0.966}, {3, 0.9, 0.966}, {0, 3.0, 4.0}};
    load();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve);
        neutral(20, 48, 0);
        for (int b = 0; b < 3; ++b)
            set(kBypsL + b, 1);
        set(kInLvl, 76);
        set(kSoftClip, c.curve);
        const Stereo out = run(tones(mRate, 0.5, {{1000.0, 0.9}}));
        for (const auto* ch : {&out.l, &out.r}) {
            EXPECT_LE(peak(*ch), c.highest + 1e-6);
            EXPECT_GE(peak(*ch), c.lowest);
        }
    }
}

TEST_F(BrassicaLibrary, SoloKeepsOnlyItsBand)
{
    const double freqs[3] = {60.0, 1000.0, 12000.0};
    load();
    const Stereo in = tones(mRate, 1.0, {{freqs[0], 0.2}, {freqs[1], 0.2}, {freqs[2], 0.2}});
    neutral(20, 48, 1);
    const Stereo all = run(in);
    for (int solo = 0; solo < 3; ++solo) {
        SCOPED_TRACE(testing::Message() << "solo " << solo);
        neutral(20, 48, 1);
        set(kSoloL + solo, 1);
        const Stereo out = run(in);
        for (int b = 0; b < 3; ++b) {
            const double change =
                dB(amplitude(out.r, mRate, freqs[b], settled()) / amplitude(all.r, mRate, freqs[b], settled()));
            if (b == solo)
                EXPECT_NEAR(change, 0.0, 1.0) << freqs[b] << " Hz";
            else
                EXPECT_LT(change, -20.0) << freqs[b] << " Hz";
        }
    }
}

TEST_F(BrassicaLibrary, EveryFactoryProgramGivesFiniteOutput)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        load(rate);
        Stereo in = tones(rate, 0.5, {{50.0, 0.3}, {900.0, 0.2}, {7000.0, 0.1}});
        corvan::test::SeededRandom random(12345);
        for (std::size_t i = 0; i < in.l.size(); ++i)
            in.r[i] += 0.2f * static_cast<float>(random.centred());
        for (int p = 0; p < kNumPrograms; ++p) {
            SCOPED_TRACE(testing::Message() << kBrassicaPrograms[p].name << " at " << rate << " Hz");
            plugin->setProgram(p);
            const Stereo out = run(in);
            double energy = 0.0;
            for (const auto* ch : {&out.l, &out.r}) {
                for (const float v : *ch) {
                    ASSERT_TRUE(std::isfinite(v));
                    energy += static_cast<double>(v) * v;
                }
            }
            EXPECT_GT(energy / static_cast<double>(2 * in.l.size()), 1e-6);
        }
    }
}

} // namespace
