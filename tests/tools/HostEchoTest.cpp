// Hosts that answer a plug-in's call by calling it again: one that, told the display changed, writes every value it
// reads back into the plug-in, and, told of an automated value, sets that value again; and one that saves a
// plug-in by reading every parameter and restores it by writing them back in index order into a new instance, the
// way hosts keep a plug-in without chunks. Neither may make the plug-in call back without end, and both must leave
// the plug-in as a host that does nothing of the kind.
#include "RenderScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace corvan::render;

namespace {

// The shared loader's host, answering inside its callbacks: told the display changed, it writes every value it reads
// back; told of an automated value, it sets that value again. It keeps its own copy of every value, as hosts do.
class EchoHost
{
public:
    explicit EchoHost(const std::string& lib, bool echo) : mEcho(echo)
    {
        std::string error;
        mPlugin = corvan::host::Plugin::load(pluginPath(lib), &error, 2400, 44100.0, 256);
        EXPECT_TRUE(mPlugin) << error;
        if (!mPlugin)
            return;
        mPlugin->open();
        mPlugin->setSampleRate(44100.0f);
        mPlugin->setBlockSize(256);
        mPlugin->host().inside = [this](VstInt32 opcode, VstInt32 index) { answer(opcode, index); };
    }
    ~EchoHost()
    {
        // The plug-in is closed quietly: nothing is answered from its last calls.
        if (mPlugin)
            mPlugin->host().inside = nullptr;
    }
    EchoHost(const EchoHost&) = delete;
    EchoHost& operator=(const EchoHost&) = delete;

    AEffect* effect() const { return mPlugin ? mPlugin->effect() : nullptr; }
    corvan::host::Plugin& plugin() { return *mPlugin; }
    void set(int index, float value)
    {
        if (index >= 0 && index < static_cast<int>(mKnown.size()))
            mKnown[static_cast<std::size_t>(index)] = value;
        mPlugin->setParameter(index, value);
    }
    float get(int index) { return mPlugin->getParameter(index); }
    // What a host that keeps its own copy of every value knows: what it read at the start, what it set since and
    // what the plug-in told it with audioMasterAutomate.
    void readAll()
    {
        mKnown.assign(static_cast<std::size_t>(mPlugin->numParams()), 0.0f);
        for (int i = 0; i < mPlugin->numParams(); ++i)
            mKnown[static_cast<std::size_t>(i)] = get(i);
    }
    const std::vector<float>& known() const { return mKnown; }

    // Every value, display, name and the program, as a host reads them.
    std::vector<std::string> state()
    {
        std::vector<std::string> out;
        for (int i = 0; i < mPlugin->numParams(); ++i) {
            char v[32];
            std::snprintf(v, sizeof(v), "%.9g", static_cast<double>(get(i)));
            out.push_back(std::to_string(i) + " " + mPlugin->paramName(i) + " = " + v + " " + mPlugin->paramDisplay(i) +
                          mPlugin->paramLabel(i));
        }
        out.push_back("program " + std::to_string(mPlugin->program()) + " " + mPlugin->programName());
        return out;
    }

    int maxDepth() const { return mMaxDepth; }
    // updateDisplay and audioMasterAutomate calls so far.
    long notices() const { return mNotices; }

private:
    static constexpr int kDepthLimit = 64;

    void answer(VstInt32 opcode, VstInt32 index)
    {
        const auto& automated = mPlugin->host().automated;
        const float value = opcode == audioMasterAutomate && !automated.empty() ? automated.back().second : 0.0f;
        if (opcode == audioMasterAutomate && index >= 0 && index < static_cast<int>(mKnown.size()))
            mKnown[static_cast<std::size_t>(index)] = value;
        if (opcode == audioMasterUpdateDisplay || opcode == audioMasterAutomate)
            ++mNotices;
        mMaxDepth = std::max(mMaxDepth, mDepth + 1);
        // Past this depth the host stops answering in kind, so a fault shows as a failed expectation instead of a
        // stack overflow.
        if (!mEcho || mDepth >= kDepthLimit)
            return;
        ++mDepth;
        if (opcode == audioMasterUpdateDisplay) {
            for (int i = 0; i < mPlugin->numParams(); ++i)
                set(i, get(i));
        } else if (opcode == audioMasterAutomate) {
            set(index, value);
        }
        --mDepth;
    }

    std::unique_ptr<corvan::host::Plugin> mPlugin;
    bool mEcho;
    int mDepth = 0;
    int mMaxDepth = 0;
    long mNotices = 0;
    std::vector<float> mKnown;
};

// The same edits on a host that echoes and on one that does not: every parameter to a few values, then every
// program, then a few random settings.
void edit(EchoHost& h, bool resumed)
{
    if (resumed)
        h.plugin().resume();
    AEffect* e = h.effect();
    for (int i = 0; i < e->numParams; ++i)
        for (float v : {1.0f, 0.0f, 0.5f, 0.5f, 0.83f})
            h.set(i, v);
    for (int p = 0; p < e->numPrograms; ++p) {
        h.plugin().setProgram(p);
        h.plugin().setProgram(p);
    }
    Lcg g(4242u);
    for (int k = 0; k < 400; ++k)
        h.set(g.below(e->numParams), g.unit());
}

class HostEcho : public ::testing::TestWithParam<const char*>
{
};

TEST_P(HostEcho, AHostThatSetsEveryValueAgainFromEveryCallbackEndsAsAQuietHostDoes)
{
    for (bool resumed : {false, true}) {
        EchoHost quiet(GetParam(), false), echo(GetParam(), true);
        ASSERT_NE(quiet.effect(), nullptr);
        ASSERT_NE(echo.effect(), nullptr);
        edit(quiet, resumed);
        edit(echo, resumed);
        // One level for the plug-in's own call, one for what the host's answer sets off, and no more.
        EXPECT_LE(echo.maxDepth(), 2) << (resumed ? "resumed" : "suspended");
        EXPECT_EQ(echo.state(), quiet.state()) << (resumed ? "resumed" : "suspended");
        // A value set to what it is changes nothing the host reads, so the host hears nothing of it.
        const long before = quiet.notices();
        for (int i = 0; i < quiet.effect()->numParams; ++i)
            quiet.set(i, quiet.get(i));
        EXPECT_EQ(quiet.notices(), before) << (resumed ? "resumed" : "suspended");
    }
}

// A host keeps the plug-in by reading every parameter and restores it by writing them in index order into a new
// instance; every value it reads back afterwards is the one it saved.
TEST_P(HostEcho, SavingEveryParameterAndWritingThemBackInIndexOrderGivesTheSameState)
{
    Lcg g(777u);
    int differing = 0;
    for (int trial = 0; trial < 60; ++trial) {
        EchoHost first(GetParam(), false);
        ASSERT_NE(first.effect(), nullptr);
        AEffect* e = first.effect();
        if (trial % 4 == 1)
            first.plugin().setProgram(g.below(e->numPrograms));
        const int edits = 1 + trial % 5;
        for (int k = 0; k < edits; ++k)
            first.set(g.below(e->numParams), g.unit());
        std::vector<float> saved(static_cast<std::size_t>(e->numParams));
        for (int i = 0; i < e->numParams; ++i)
            saved[static_cast<std::size_t>(i)] = first.get(i);
        const int program = first.plugin().program();

        EchoHost second(GetParam(), false);
        ASSERT_NE(second.effect(), nullptr);
        second.plugin().setProgram(program);
        for (int i = 0; i < e->numParams; ++i)
            second.set(i, saved[static_cast<std::size_t>(i)]);
        const auto want = first.state(), got = second.state();
        if (got != want) {
            ++differing;
            for (std::size_t i = 0; i < want.size(); ++i)
                if (want[i] != got[i])
                    ADD_FAILURE() << "trial " << trial << ": saved " << want[i] << ", restored " << got[i];
        }
    }
    EXPECT_EQ(differing, 0);
}

// Hosts keep a copy of every value and save that: whatever the plug-in moves by itself (a partner, a scene's
// selector, a value it limits) must reach the copy, or the host saves and plays back what the plug-in does not hold.
// A value the plug-in keeps as the same setting in a float of its own is not told back; the host's copy, played
// back, leaves the plug-in holding what it holds.
TEST_P(HostEcho, AHostsOwnCopyOfTheValuesFollowsWhatThePluginMovesByItself)
{
    EchoHost h(GetParam(), false);
    ASSERT_NE(h.effect(), nullptr);
    AEffect* e = h.effect();
    h.readAll();
    Lcg g(99u);
    for (int k = 0; k < 2000; ++k) {
        const int index = g.below(e->numParams);
        // Whole items and ends as well as any value: partners and limits move at the ends of the ranges.
        const int kind = g.below(3);
        h.set(index, kind == 0 ? g.unit() : kind == 1 ? static_cast<float>(g.below(2)) : g.below(8) / 7.0f);
        for (int i = 0; i < e->numParams; ++i) {
            const float known = h.known()[static_cast<std::size_t>(i)];
            const float held = h.get(i);
            if (known == held)
                continue;
            h.set(i, known);
            ASSERT_EQ(h.get(i), held) << "parameter " << i << " after setting " << index << " (change " << k
                                      << "): the host's copy " << known << " stands for another setting";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, HostEcho, ::testing::ValuesIn(kLibraries), LibraryName());

} // namespace
