// Hosts that keep a plug-in's settings by the names they read (Audacity's presets, MusE's projects): every value
// comes back given by name as it does given by index, so no two parameters may share the 8 characters a host reads;
// and a host that lists what the parameter properties say names each one by its label.
#include "RenderScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace corvan::render;
using corvan::host::Plugin;

namespace {

constexpr float kRate = 44100.0f;
constexpr int kBlock = 512;

std::unique_ptr<Plugin> startPlugin(const char* library)
{
    std::string error;
    auto p = Plugin::load(pluginPath(library), &error, 2400, kRate, kBlock);
    EXPECT_TRUE(p) << error;
    if (p)
        p->start(kRate, kBlock);
    return p;
}

std::vector<float> valuesOf(Plugin& p)
{
    std::vector<float> values;
    for (int i = 0; i < p.numParams(); ++i)
        values.push_back(p.getParameter(i));
    return values;
}

// The names as the host reads them now, each index of a name listed with the first index that has it.
std::string sharedNames(Plugin& p)
{
    std::map<std::string, int> first;
    std::string shared;
    for (int i = 0; i < p.numParams(); ++i) {
        const std::string name = p.paramName(i);
        const auto [it, added] = first.emplace(name, i);
        if (!added)
            shared += " \"" + name + "\" at " + std::to_string(it->second) + " and " + std::to_string(i) + ";";
    }
    return shared;
}

class HostKeepsByName : public testing::TestWithParam<const char*>
{
};

// Every parameter set to a value of its own, then kept as a host keeps it: by the name it reads. Given back by name
// to a fresh instance in index order, the values end where the same values given back by index end.
TEST_P(HostKeepsByName, ValuesGivenBackByNameHoldAsByIndex)
{
    auto source = startPlugin(GetParam());
    ASSERT_TRUE(source);
    const int n = source->numParams();
    for (int i = 0; i < n; ++i)
        source->setParameter(i, static_cast<float>((i * 37) % 101 + 1) / 103.0f);
    const std::vector<float> kept = valuesOf(*source);
    std::map<std::string, float> byName;
    for (int i = 0; i < n; ++i)
        byName[source->paramName(i)] = kept[static_cast<std::size_t>(i)];

    auto byIndex = startPlugin(GetParam());
    auto named = startPlugin(GetParam());
    ASSERT_TRUE(byIndex && named);
    for (int i = 0; i < n; ++i) {
        byIndex->setParameter(i, kept[static_cast<std::size_t>(i)]);
        const auto it = byName.find(named->paramName(i));
        ASSERT_NE(it, byName.end()) << "a fresh instance names " << i << " \"" << named->paramName(i)
                                    << "\", which the host did not keep";
        named->setParameter(i, it->second);
    }
    const std::vector<float> asByIndex = valuesOf(*byIndex), asByName = valuesOf(*named);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(asByName[static_cast<std::size_t>(i)], asByIndex[static_cast<std::size_t>(i)])
            << i << " \"" << named->paramName(i) << "\"";
}

// Whatever a setting renames (Stripline's dynamics type renames three of its parameters), no two parameters share the
// name a host reads.
TEST_P(HostKeepsByName, NoTwoParametersShareTheNameAHostReads)
{
    auto p = startPlugin(GetParam());
    ASSERT_TRUE(p);
    EXPECT_EQ(sharedNames(*p), "") << "as it opens";
    for (int i = 0; i < p->numParams(); ++i)
        for (float v : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}) {
            p->setParameter(i, v);
            EXPECT_EQ(sharedNames(*p), "") << "parameter " << i << " at " << v;
        }
}

// Every parameter whose properties the plug-in tells carries its name in the label, whole, and in the short label as
// far as it fits with its terminator.
TEST_P(HostKeepsByName, EveryToldPropertiesRecordHasALabel)
{
    auto p = startPlugin(GetParam());
    ASSERT_TRUE(p);
    int told = 0;
    for (int i = 0; i < p->numParams(); ++i) {
        VstParameterProperties props;
        std::memset(&props, 0x5A, sizeof(props));
        if (p->dispatch(effGetParameterProperties, i, 0, &props) != 1)
            continue;
        ++told;
        const std::string name = p->paramName(i);
        ASSERT_LT(strnlen(props.label, sizeof(props.label)), sizeof(props.label)) << i;
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_EQ(std::string(props.label).substr(0, name.size()), name) << i;
        ASSERT_LT(strnlen(props.shortLabel, sizeof(props.shortLabel)), sizeof(props.shortLabel)) << i;
        EXPECT_EQ(props.shortLabel, name.substr(0, sizeof(props.shortLabel) - 1)) << i;
    }
    EXPECT_GT(told, 0) << "every plug-in has switches";
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostKeepsByName, testing::ValuesIn(kLibraries), LibraryName());

} // namespace
