// The built library's editor as a host drives it: its size, open, idle and close with audio running, the host told
// of the de-esser partner the plug-in moved, and the refusal of a host that reports version 0.
#include "LarkspurTables.h"
#include "VstLoader.h"
#include "gui/ZGuiEditor.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <string>
#include <vector>

namespace {

std::string libraryPath()
{
    return corvan::test::pluginPath("Larkspur");
}

TEST(LarkspurLibraryEditor, HostOpensIdlesAndClosesTheEditor)
{
    std::string error;
    auto plugin = corvan::host::Plugin::load(libraryPath(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_NE(plugin->effect()->flags & effFlagsHasEditor, 0);
    plugin->start(44100.0f, 256);

    ERect* rect = nullptr;
    ASSERT_NE(plugin->dispatch(effEditGetRect, 0, 0, &rect), 0);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 550);
    EXPECT_EQ(rect->bottom - rect->top, 480);

    // "DES Frq" moves its high-pass partner while the editor is closed; the first idle after opening tells the host.
    plugin->setParameter(kDesFrq, 0.5f);
    std::vector<float> in(256, 0.25f), out(256);
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    // The change takes effect at the next block boundary.
    plugin->processReplacing(ins, outs, 256);
    const float partner = plugin->getParameter(kDesHpf);
    plugin->host().automated.clear();
    ASSERT_NE(plugin->dispatch(effEditOpen, 0, 0, nullptr), 0);
    for (int i = 0; i < 3; ++i)
        plugin->dispatch(effEditIdle);
    ASSERT_EQ(plugin->host().automated.size(), 1u);
    EXPECT_EQ(plugin->host().automated[0].first, kDesHpf);
    EXPECT_FLOAT_EQ(plugin->host().automated[0].second, partner);

    plugin->processReplacing(ins, outs, 256);
    plugin->dispatch(effEditIdle);
    plugin->dispatch(effEditClose);
    plugin->dispatch(effEditIdle);
    ASSERT_NE(plugin->dispatch(effEditOpen, 0, 0, nullptr), 0);
    plugin->dispatch(effEditClose);
}

// Audio through the core, the meter queue and the open editor's idle into the compressor's meter view: the view shows
// the reduction the output measures (the reading is the square of the held reduction 1 - g), and the de-esser's view,
// with the de-esser off, none.
TEST(LarkspurLibraryEditor, MeterViewsOfTheOpenEditorFollowTheAudio)
{
    std::string error;
    auto plugin = corvan::host::Plugin::load(libraryPath(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->start(44100.0f, 256);
    auto set = [&](int index, float plain) {
        const ZParamDesc& d = kLarkspurParams[index];
        plugin->setParameter(index, (plain - d.min) / (d.max - d.min));
    };
    for (const auto& [index, plain] : {std::pair<int, float>{kPhaseInv, 0}, {kHpfFrq, 0}, {kEnhOn, 0}, {kEqOn, 0},
                                       {kDesOn, 0}, {kGatOn, 0}, {kDlyMix, 0}, {kCmpOn, 1}, {kCmpRat, 7},
                                       {kCmpThr, 97}, {kCmpAtt, 0}, {kCmpRel, 10}, {kCmpAuto, 0}}) {
        set(index, plain);
    }
    static int parent = 0;
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, &parent), 1);
    auto* editor = static_cast<ZGuiEditor*>(static_cast<AudioEffect*>(plugin->effect()->object)->getEditor());
    ASSERT_NE(editor, nullptr);
    CControl* compressor = editor->getMeterControl(4);
    CControl* deEsser = editor->getMeterControl(5);
    ASSERT_NE(compressor, nullptr);
    ASSERT_NE(deEsser, nullptr);

    // The output's gain on a tone of `db` dBFS, after a second to settle; the editor idles past its meter tick.
    auto gainOf = [&](double db) {
        const std::size_t n = 44100;
        std::vector<float> in(n), out(n);
        for (std::size_t i = 0; i < n; ++i)
            in[i] = static_cast<float>(std::pow(10.0, db / 20.0) * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 44100.0));
        for (std::size_t pos = 0; pos < n; pos += 256) {
            float* ins[] = {in.data() + pos};
            float* outs[] = {out.data() + pos};
            plugin->processReplacing(ins, outs, static_cast<int>(std::min<std::size_t>(256, n - pos)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        plugin->dispatch(effEditIdle);
        double o = 0.0, i = 0.0;
        for (std::size_t k = n / 2; k < n; ++k) {
            o += double(out[k]) * out[k];
            i += double(in[k]) * in[k];
        }
        return std::sqrt(o / i);
    };
    const double unreduced = gainOf(-60.0); // far below the -30 dB threshold
    EXPECT_NEAR(compressor->getValue(), 0.0f, 1e-6f);
    const double reduced = gainOf(-6.0);
    const double measuredDb = 20.0 * std::log10(reduced / unreduced);
    ASSERT_LT(measuredDb, -10.0) << "3.5:1 above -30 dB";
    const double shownDb = 20.0 * std::log10(1.0 - std::sqrt(static_cast<double>(compressor->getValue())));
    EXPECT_NEAR(shownDb, measuredDb, 1.0);
    EXPECT_EQ(deEsser->getValue(), 0.0f);
    plugin->dispatch(effEditClose);
}

TEST(LarkspurLibraryEditor, HostAnsweringVersionZeroGetsNoEffect)
{
    std::string error;
    EXPECT_EQ(corvan::host::Plugin::load(libraryPath(), &error, 0), nullptr);
}

} // namespace
