// Recalling one channel of an imported scene into the plug-in, as the host sees it.
#include "SceneFixture.h"
#include "SceneMgr.h"
#include "StriplinePlugin.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, float>> gAutomated;

VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterAutomate) {
        gAutomated.emplace_back(index, opt);
    }
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Two channels' worth of settings, each value one the plug-in's scales represent exactly: a compander with a
// Width beyond the compressor's Knee range, and a gate with the low band as a high-pass filter.
const int kCompander[28] = {1,  -480, 1,   5, 25, 30, 9,  180, 60, -80,  -560, 60,  44,  1,
                            41, 36,   -55, 0, 23, 72, 15, 7,   96, -180, 43,   112, 180, 1};
const int kGate[28] = {0,  120, 0,   1, 0,  0, 0,    0, 0,   -260, -700, 215, 159,  0,
                       44, 124, 180, 1, 40, 5, -180, 0, 124, 180,  0,    5,   -180, 0};

} // namespace

TEST(SceneRecall, ChannelArrivesThroughTheHostPathInIndexOrder)
{
    scenetest::StoredScene s;
    s.setName("Recall");
    for (int item = 0; item < 28; ++item) {
        s.set(4, item, kCompander[item]);
        s.set(17, item, kGate[item]);
    }
    const std::vector<std::uint8_t> file = scenetest::buildSceneFile({s}).bytes;
    CSceneMgr mgr;
    ASSERT_EQ(mgr.loadSceneData(file.data(), file.size()), kFileOk);

    StriplinePlugin plugin{recordingHost};
    const struct
    {
        int channel;
        const int* values;
    } recalls[] = {{4, kCompander}, {17, kGate}, {4, kCompander}};
    for (const auto& r : recalls) {
        SCOPED_TRACE(r.channel);
        gAutomated.clear();
        ASSERT_TRUE(applySceneChannel(plugin, mgr, 0, r.channel));
        ASSERT_EQ(gAutomated.size(), 28u);
        for (int i = 0; i < 28; ++i) {
            EXPECT_EQ(gAutomated[static_cast<std::size_t>(i)].first, i);
            EXPECT_EQ(gAutomated[static_cast<std::size_t>(i)].second, plugin.getParameter(i)) << "parameter " << i;
            EXPECT_EQ(plugin.getPlainValue(i), static_cast<float>(r.values[i])) << "parameter " << i;
        }
    }
    EXPECT_STREQ(plugin.paramAt(8)->name, "Width");

    gAutomated.clear();
    for (const auto& sel : {std::pair{-1, 4}, std::pair{0, -1}, std::pair{1, 4}, std::pair{0, 24}}) {
        EXPECT_FALSE(applySceneChannel(plugin, mgr, sel.first, sel.second));
    }
    EXPECT_TRUE(gAutomated.empty());
}
