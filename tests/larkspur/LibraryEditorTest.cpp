// The built library's editor as a host drives it: its size, open, idle and close with audio running, the host told
// of the de-esser partner the plug-in moved, and the refusal of a host that reports version 0.
#include "LarkspurTables.h"
#include "VstLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string libraryPath()
{
    const char* dir = std::getenv("CORVAN_PLUGIN_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/Larkspur.so";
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

TEST(LarkspurLibraryEditor, HostAnsweringVersionZeroGetsNoEffect)
{
    std::string error;
    EXPECT_EQ(corvan::host::Plugin::load(libraryPath(), &error, 0), nullptr);
}

} // namespace
