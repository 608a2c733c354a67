// The built library's editor as a host drives it: its size, open, idle and close, the host told of a crossover
// point the interlock moved, and the refusal of a host that reports version 0.
#include "BrassicaTables.h"
#include "VstLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string libraryPath()
{
    const char* dir = std::getenv("CORVAN_PLUGIN_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/Brassica.so";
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

TEST(BrassicaLibraryEditor, HostAnsweringVersionZeroGetsNoEffect)
{
    std::string error;
    EXPECT_EQ(corvan::host::Plugin::load(libraryPath(), &error, 0), nullptr);
}

} // namespace
