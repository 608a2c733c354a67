// The built library's editor as a host drives it: its size, open, idle and close, the host told of a crossover
// point the interlock moved, and the refusal of a host that reports version 0.
#include "BrassicaTables.h"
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
#include <memory>
#include <string>

namespace {

std::string libraryPath()
{
    return corvan::test::pluginPath("Brassica");
}

TEST(BrassicaLibraryEditor, HostOpensIdlesAndClosesTheEditor)
{
    std::string error;
    auto plugin = corvan::host::Plugin::load(libraryPath(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_NE(plugin->effect()->flags & effFlagsHasEditor, 0);
    plugin->start(48000.0f, 256);

    ERect* rect = nullptr;
    ASSERT_NE(plugin->dispatch(effEditGetRect, 0, 0, &rect), 0);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 670);
    EXPECT_EQ(rect->bottom - rect->top, 440);

    // The interlock moves the upper point while the editor is closed; the first idle after opening tells the host.
    plugin->setParameter(brassica::kDivFH, 0.3f);
    plugin->setParameter(brassica::kDivFL, 0.9f);
    std::vector<float> l(256, 0.25f), r(256, -0.25f), ol(256), orr(256);
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    // The changes take effect at the next block boundary.
    plugin->processReplacing(in, out, 256);
    const float pushed = plugin->getParameter(brassica::kDivFH);
    ASSERT_GT(pushed, 0.3f);
    plugin->host().automated.clear();
    ASSERT_NE(plugin->dispatch(effEditOpen, 0, 0, nullptr), 0);
    for (int i = 0; i < 3; ++i)
        plugin->dispatch(effEditIdle);
    ASSERT_EQ(plugin->host().automated.size(), 1u);
    EXPECT_EQ(plugin->host().automated[0].first, brassica::kDivFH);
    EXPECT_FLOAT_EQ(plugin->host().automated[0].second, pushed);

    // Audio and idle with the editor open, then closed again.
    plugin->processReplacing(in, out, 256);
    plugin->dispatch(effEditIdle);
    plugin->dispatch(effEditClose);
    plugin->dispatch(effEditIdle);
    ASSERT_NE(plugin->dispatch(effEditOpen, 0, 0, nullptr), 0);
    plugin->dispatch(effEditClose);
}

// Audio through the core, the meter queue and the open editor's idle into its seven meter views: the input and output
// views show the squared peak of each channel, the band views a reduction within 0..1.
TEST(BrassicaLibraryEditor, MeterViewsOfTheOpenEditorFollowTheAudio)
{
    std::string error;
    auto plugin = corvan::host::Plugin::load(libraryPath(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->start(44100.0f, 256);
    static int parent = 0;
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, &parent), 1);
    auto* editor = static_cast<ZGuiEditor*>(static_cast<AudioEffect*>(plugin->effect()->object)->getEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->getNumMeters(), 7);

    for (const double amplitude : {0.5, 0.1}) {
        SCOPED_TRACE(amplitude);
        const std::size_t n = 22050;
        std::vector<float> l(n), r(n), ol(n), orr(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double s = std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 44100.0);
            l[i] = static_cast<float>(amplitude * s);
            r[i] = static_cast<float>(0.5 * amplitude * s);
        }
        for (std::size_t pos = 0; pos < n; pos += 256) {
            float* ins[] = {l.data() + pos, r.data() + pos};
            float* outs[] = {ol.data() + pos, orr.data() + pos};
            plugin->processReplacing(ins, outs, static_cast<int>(std::min<std::size_t>(256, n - pos)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        plugin->dispatch(effEditIdle);
        // The output peak of the last block, as the core measured it.
        auto lastPeak = [&](const std::vector<float>& x) {
            float p = 0.0f;
            for (std::size_t i = n - n % 256; i < n; ++i)
                p = std::max(p, x[i]);
            return static_cast<double>(p);
        };
        const double expected[4] = {amplitude * amplitude, 0.25 * amplitude * amplitude,
                                    lastPeak(ol) * lastPeak(ol), lastPeak(orr) * lastPeak(orr)};
        ASSERT_GT(expected[2], 0.0) << "the program passes the tone";
        for (int m = 0; m < 4; ++m) {
            CControl* view = editor->getMeterControl(m);
            ASSERT_NE(view, nullptr) << m;
            EXPECT_NEAR(view->getValue(), expected[m], 0.02 * expected[m]) << "meter " << m;
        }
        for (int m = 4; m < 7; ++m) {
            CControl* view = editor->getMeterControl(m);
            ASSERT_NE(view, nullptr) << m;
            EXPECT_GE(view->getValue(), 0.0f) << "meter " << m;
            EXPECT_LE(view->getValue(), 1.0f) << "meter " << m;
        }
    }
    plugin->dispatch(effEditClose);
}

TEST(BrassicaLibraryEditor, HostAnsweringVersionZeroGetsNoEffect)
{
    std::string error;
    EXPECT_EQ(corvan::host::Plugin::load(libraryPath(), &error, 0), nullptr);
}

} // namespace
