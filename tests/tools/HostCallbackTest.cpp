// What a host does inside the plug-in's own calls, and what a host writes again: one that idles the editor from
// inside every edit it is told of (as hosts answer audioMasterIdle), an editor idled that was never opened, and a
// host that writes back the value a parameter already has between two blocks. None may change what the host hears
// or what the plug-in plays.
#include "RenderScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace corvan::render;
using corvan::host::EditCall;

namespace {

// Hosts pass the editor a window; the stand-in platform only needs a pointer.
int gParentWindow = 0;

std::unique_ptr<corvan::host::Plugin> loadOrFail(const std::string& lib)
{
    std::string error;
    auto p = corvan::host::Plugin::load(pluginPath(lib), &error, 2400, 48000.0, 256);
    EXPECT_TRUE(p) << error;
    return p;
}

// The edits as the host heard them: "b<index>", "e<index>" and "a<index>=<value>", in order or sorted.
std::string describe(const std::vector<EditCall>& edits, bool sorted = false)
{
    std::vector<std::string> calls;
    for (const EditCall& c : edits) {
        char one[48];
        if (c.kind == EditCall::kAutomate)
            std::snprintf(one, sizeof(one), " a%d=%.9g", static_cast<int>(c.index), static_cast<double>(c.value));
        else
            std::snprintf(one, sizeof(one), " %c%d", c.kind == EditCall::kBegin ? 'b' : 'e', static_cast<int>(c.index));
        calls.emplace_back(one);
    }
    if (sorted)
        std::sort(calls.begin(), calls.end());
    std::string s;
    for (const std::string& c : calls)
        s += c;
    return s;
}

// ---- a host that idles the editor from inside the edits it is told of ----

// The plug-in with its editor open; the host records every edit it hears and, when asked to, answers
// audioMasterBeginEdit and audioMasterAutomate by idling the editor. Past a depth it stops answering in kind, so a
// plug-in that would call back without end fails an expectation instead of overflowing the stack.
class IdlingHost
{
public:
    IdlingHost(const char* lib, bool idleInside, bool openEditor)
    {
        mPlugin = loadOrFail(lib);
        if (!mPlugin)
            return;
        mPlugin->start(48000.0f, 256);
        AEffect* e = mPlugin->effect();
        if (openEditor && (e->flags & effFlagsHasEditor) != 0) {
            e->dispatcher(e, effEditOpen, 0, 0, &gParentWindow, 0.0f);
            mOpen = true;
        }
        idle();
        mPlugin->host().edits.clear();
        if (idleInside)
            mPlugin->host().inside = [this](VstInt32 opcode, VstInt32) {
                if (opcode != audioMasterAutomate && opcode != audioMasterBeginEdit)
                    return;
                mMaxDepth = std::max(mMaxDepth, mDepth + 1);
                if (mDepth >= kDepthLimit)
                    return;
                ++mDepth;
                idle();
                --mDepth;
            };
    }
    ~IdlingHost()
    {
        if (!mPlugin)
            return;
        mPlugin->host().inside = nullptr;
        if (mOpen)
            mPlugin->dispatch(effEditClose);
    }
    IdlingHost(const IdlingHost&) = delete;
    IdlingHost& operator=(const IdlingHost&) = delete;

    corvan::host::Plugin* plugin() const { return mPlugin.get(); }
    void idle() { mPlugin->dispatch(effEditIdle); }
    int maxDepth() const { return mMaxDepth; }
    const std::vector<EditCall>& edits() { return mPlugin->host().edits; }

private:
    static constexpr int kDepthLimit = 48;
    std::unique_ptr<corvan::host::Plugin> mPlugin;
    bool mOpen = false;
    int mDepth = 0;
    int mMaxDepth = 0;
};

// Values that move partners and limits as well as any: ends of the ranges, whole steps, anything between; each
// followed by a few idles, as the host's GUI thread gives them.
void moveAndIdle(IdlingHost& h, std::uint32_t seed)
{
    corvan::host::Plugin& p = *h.plugin();
    Lcg g(seed);
    for (int k = 0; k < 300; ++k) {
        const int kind = g.below(3);
        p.setParameter(g.below(p.numParams()), kind == 0   ? g.unit()
                                               : kind == 1 ? static_cast<float>(g.below(2))
                                                           : g.below(8) / 7.0f);
        if (k % 3 == 0)
            h.idle();
        if (k % 50 == 49)
            p.setProgram(g.below(p.numPrograms()));
    }
    for (int k = 0; k < 3; ++k)
        h.idle();
}

class HostCallback : public ::testing::TestWithParam<const char*>
{
};

// A host that idles the editor from inside audioMasterAutomate or audioMasterBeginEdit hears each change once, as a
// host that idles only from its own loop does: whatever the editor tells the host it has marked as told before.
TEST_P(HostCallback, IdlingTheEditorInsideAnEditTheHostIsToldOfTellsItNothingTwice)
{
    IdlingHost quiet(GetParam(), false, true), idling(GetParam(), true, true);
    ASSERT_NE(quiet.plugin(), nullptr);
    ASSERT_NE(idling.plugin(), nullptr);
    moveAndIdle(quiet, 2026u);
    moveAndIdle(idling, 2026u);
    // One level for the plug-in's own call, one for a call made by the idle the host answers with, and no more.
    EXPECT_LE(idling.maxDepth(), 2);
    // The plug-in's own notices the nested idle delivers may come before the editor's report instead of after it;
    // what the host hears is the same, call for call.
    EXPECT_EQ(describe(idling.edits(), true), describe(quiet.edits(), true));
    for (int i = 0; i < quiet.plugin()->numParams(); ++i)
        EXPECT_EQ(idling.plugin()->getParameter(i), quiet.plugin()->getParameter(i)) << "parameter " << i;
}

// An editor the host never opened draws nothing and tells the host nothing from its idle: what the plug-in moved by
// itself the host hears once, as without any idle.
TEST_P(HostCallback, AnEditorNeverOpenedTellsTheHostNothingFromItsIdle)
{
    IdlingHost idled(GetParam(), false, false), plain(GetParam(), false, false);
    ASSERT_NE(idled.plugin(), nullptr);
    ASSERT_NE(plain.plugin(), nullptr);
    corvan::host::Plugin& a = *idled.plugin();
    corvan::host::Plugin& b = *plain.plugin();
    Lcg g(31u);
    for (int k = 0; k < 300; ++k) {
        const int index = g.below(a.numParams());
        const float value = k % 2 == 0 ? static_cast<float>(g.below(2)) : g.unit();
        a.setParameter(index, value);
        b.setParameter(index, value);
        for (int i = 0; i < 3; ++i)
            idled.idle();
    }
    EXPECT_EQ(describe(idled.edits()), describe(plain.edits()));
}

// ---- a value written again ----

// How a render starts: a program, then a few values of the host's own.
struct StartOfRender
{
    int program;
    int edits; // random values after the program
    std::uint32_t seed;
};

constexpr StartOfRender kStarts[] = {{0, 0, 1u}, {1, 0, 1u}, {1, 3, 2u}, {0, 6, 3u}, {2, 10, 4u}, {5, 16, 5u}};
constexpr int kBlock = 256;
constexpr int kBlocks = 48;
// The blocks before which the value is written again: in the voiced stretch of the test signal, once soon after the
// start and once later.
constexpr int kSetAgainBefore[] = {12, 30};

struct Rendered
{
    std::vector<std::vector<float>> out;
    std::vector<float> values;
};

// Renders the start; before the blocks of kSetAgainBefore, parameter `again` (all of them for -2, none for -1) is
// set to the value it has, and `between` is called.
Rendered renderSettingAgain(const char* lib, const StartOfRender& start, int again,
                            const std::function<void(corvan::host::Plugin&)>& between = nullptr)
{
    Rendered r;
    auto p = loadOrFail(lib);
    if (!p)
        return r;
    p->start(48000.0f, kBlock);
    p->setProgram(start.program % p->numPrograms());
    Lcg g(start.seed);
    for (int k = 0; k < start.edits; ++k) {
        const int index = g.below(p->numParams());
        p->setParameter(index, g.below(4) == 0 ? static_cast<float>(g.below(2)) : g.unit());
    }
    std::vector<std::vector<float>> in(static_cast<std::size_t>(p->numInputs()), std::vector<float>(kBlock));
    std::vector<std::vector<float>> out(static_cast<std::size_t>(p->numOutputs()), std::vector<float>(kBlock));
    std::vector<float*> ins, outs;
    for (auto& v : in)
        ins.push_back(v.data());
    for (auto& v : out)
        outs.push_back(v.data());
    r.out.assign(out.size(), {});
    for (int b = 0; b < kBlocks; ++b) {
        if (std::find(std::begin(kSetAgainBefore), std::end(kSetAgainBefore), b) != std::end(kSetAgainBefore)) {
            for (int i = 0; i < p->numParams(); ++i)
                if (again == -2 || again == i)
                    p->setParameter(i, p->getParameter(i));
            if (between)
                between(*p);
        }
        for (std::size_t c = 0; c < in.size(); ++c)
            for (int n = 0; n < kBlock; ++n)
                in[c][static_cast<std::size_t>(n)] = signalAt(static_cast<int>(c), b * kBlock + n, 48000.0f);
        p->processReplacing(ins.data(), outs.data(), kBlock);
        for (std::size_t c = 0; c < out.size(); ++c)
            r.out[c].insert(r.out[c].end(), out[c].begin(), out[c].end());
    }
    for (int i = 0; i < p->numParams(); ++i)
        r.values.push_back(p->getParameter(i));
    return r;
}

// The first frame at which two renders differ in any bit of any channel; -1 when they are the same.
long firstDifference(const Rendered& a, const Rendered& b)
{
    long first = -1;
    for (std::size_t c = 0; c < a.out.size() && c < b.out.size(); ++c)
        for (std::size_t n = 0; n < a.out[c].size() && n < b.out[c].size(); ++n)
            if (std::memcmp(&a.out[c][n], &b.out[c][n], sizeof(float)) != 0) {
                if (first < 0 || static_cast<long>(n) < first)
                    first = static_cast<long>(n);
                break;
            }
    return first;
}

// A host that writes back the values it saved, or automation that repeats a value, sets a parameter to what it has:
// the plug-in must play on bit for bit as if nothing had been set, for every parameter, after a program and with
// values of the host's own.
TEST_P(HostCallback, AValueSetToWhatItHasChangesNothingInTheSound)
{
    for (const StartOfRender& start : kStarts) {
        const Rendered plain = renderSettingAgain(GetParam(), start, -1);
        ASSERT_FALSE(plain.out.empty());
        ASSERT_EQ(plain.out[0].size(), static_cast<std::size_t>(kBlock * kBlocks));
        for (int i = -2; i < static_cast<int>(plain.values.size()); ++i) {
            if (i == -1)
                continue;
            const Rendered again = renderSettingAgain(GetParam(), start, i);
            const std::string what = (i == -2 ? std::string("every parameter") : "parameter " + std::to_string(i)) +
                                     " after program " + std::to_string(start.program) + " and " +
                                     std::to_string(start.edits) + " values";
            EXPECT_EQ(firstDifference(again, plain), -1)
                << what << " (frame of the first difference; set again "
                << "before frames " << kSetAgainBefore[0] * kBlock << " and " << kSetAgainBefore[1] * kBlock << ")";
            EXPECT_EQ(again.values, plain.values) << what;
        }
    }
}

// A real change keeps its effect: "PitDetect" moved away and back between two blocks restarts the pitch smoothers,
// and the sound follows the restart although the value ends where it was.
TEST(HostCallbackQuillon, PitDetectMovedAwayAndBackStillRestartsThePitchSmoothers)
{
    const StartOfRender start{1, 0, 1u};
    constexpr int kPitDetect = 9;
    const Rendered plain = renderSettingAgain("Quillon", start, -1);
    const Rendered moved = renderSettingAgain("Quillon", start, -1, [](corvan::host::Plugin& p) {
        const float v = p.getParameter(kPitDetect);
        p.setParameter(kPitDetect, v > 0.5f ? 0.25f : 0.75f);
        p.setParameter(kPitDetect, v);
    });
    ASSERT_FALSE(plain.out.empty());
    EXPECT_GE(firstDifference(moved, plain), kSetAgainBefore[0] * kBlock);
    // A live edit returns the scene selector to "EDITBUF"; the value itself is back where it was.
    EXPECT_EQ(moved.values[kPitDetect], plain.values[kPitDetect]);
}

INSTANTIATE_TEST_SUITE_P(Plugins, HostCallback, ::testing::ValuesIn(kLibraries), LibraryName());

} // namespace
