// What a host hears back of the values it sets. A host records every audioMasterAutomate as the parameter's new
// value (Ardour writes it over its own automation), so the plug-in tells it only of a setting it changed: a clamp,
// a limit, a partner it moved. A value it keeps as the same setting, in a float of its own, is not told back.
#include "RenderScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace corvan::render;

namespace {

struct Set
{
    int param;
    float value;
};

struct ToldBackCase
{
    const char* library;
    const char* what;
    std::vector<Set> before; // made first, not looked at
    Set set;
    std::vector<int> told; // the parameters the host hears of, in index order
};

void PrintTo(const ToldBackCase& c, std::ostream* os)
{
    *os << c.library << ": " << c.what;
}

const ToldBackCase kCases[] = {
    // Stripline keeps every value as the host sets it.
    {"OstrandStripline", "Att anywhere", {}, {1, 0.123456791f}, {}},
    {"OstrandStripline", "LowQ inside its Q values", {}, {14, 0.5f}, {}},
    {"OstrandStripline", "Type between two items", {}, {3, 0.37f}, {}},
    // Larkspur: the de-esser's frequency and its partner follow each other.
    {"Larkspur", "Cmp OG anywhere", {}, {7, 0.123456791f}, {}},
    {"Larkspur", "DES LPF, which has no partner under the high-pass type", {{35, 0.0f}}, {37, 0.3f}, {}},
    {"Larkspur", "DES Frq moves DES HPF", {{35, 0.0f}, {19, 0.5f}}, {19, 1.0f}, {36}},
    {"Larkspur", "DES HPF moves DES Frq", {{35, 0.0f}, {19, 1.0f}}, {36, 0.2f}, {19}},
    // Brassica keeps a crossover as its plain frequency index, normalised again.
    {"Brassica", "DivF L as Ardour set it", {}, {0, 0.00114583329f}, {}},
    {"Brassica", "DivF L below its partner", {{1, 0.9f}}, {0, 0.123456791f}, {}},
    {"Brassica", "DivF H above its partner", {{0, 0.0f}}, {1, 0.654321015f}, {}},
    {"Brassica", "CmpL Thr anywhere", {}, {4, 0.333333343f}, {}},
    {"Brassica", "DivF L above its limit, moving DivF H", {{1, 0.5f}}, {0, 1.0f}, {0, 1}},
    {"Brassica", "DivF H below its limit", {{0, 0.0f}}, {1, 0.0f}, {1}},
    {"Brassica", "DivF L onto DivF H, which moves", {{1, 0.5f}}, {0, 0.48f}, {1}},
    // Quillon keeps its note limits a gap apart and below or above the outermost notes.
    {"Quillon", "PitchShift anywhere on the edit buffer", {{65, 0.0f}}, {1, 0.123456791f}, {}},
    {"Quillon", "PitCorrect between two whole numbers", {{65, 0.0f}}, {10, 0.123456791f}, {}},
    {"Quillon", "Lo Limit on the highest note it may take", {{6, 1.0f}}, {5, 0.914f}, {}},
    {"Quillon", "Lo Limit above that note", {{6, 1.0f}}, {5, 0.95f}, {5}},
    {"Quillon", "Hi Limit below the lowest note it may take", {{5, 0.0f}}, {6, 0.0f}, {6}},
    {"Quillon", "Lo Limit onto Hi Limit, which moves", {{6, 0.55f}}, {5, 0.5f}, {6}},
};

class HostToldBack : public testing::TestWithParam<ToldBackCase>
{
};

TEST_P(HostToldBack, TheHostHearsOnlyOfASettingThePluginChanged)
{
    const ToldBackCase& c = GetParam();
    std::string error;
    auto p = corvan::host::Plugin::load(pluginPath(c.library), &error, 2400, 48000.0, 256);
    ASSERT_TRUE(p) << error;
    p->start(48000.0f, 256);
    for (const Set& s : c.before)
        p->setParameter(s.param, s.value);
    p->host().automated.clear();
    p->setParameter(c.set.param, c.set.value);
    std::vector<int> told;
    std::string heard;
    for (const auto& [index, value] : p->host().automated) {
        told.push_back(index);
        char one[64];
        std::snprintf(one, sizeof(one), " %d=%.9g", static_cast<int>(index), static_cast<double>(value));
        heard += one;
        // What the host hears is what the plug-in holds.
        EXPECT_EQ(value, p->getParameter(index)) << index;
    }
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, c.told) << "heard" << heard << "; holds " << p->getParameter(c.set.param) << " after "
                            << c.set.value;
}

INSTANTIATE_TEST_SUITE_P(Values, HostToldBack, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ToldBackCase>& param) {
                             std::string name = std::string(param.param.library) + "_" + param.param.what;
                             std::string out;
                             for (char ch : name) {
                                 const bool word =
                                     (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
                                 if (word)
                                     out += ch;
                                 else if (!out.empty() && out.back() != '_')
                                     out += '_';
                             }
                             return out;
                         });

} // namespace
