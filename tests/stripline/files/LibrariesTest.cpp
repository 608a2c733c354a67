// The factory libraries: their tables, and applying an entry through the plug-in as the host sees it.
#include "Libraries.h"
#include "StriplinePlugin.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Each (index, value) pair the plug-in sends to the host through audioMasterAutomate, in arrival
// order; every fixture clears it in its constructor, and the first test also clears it before each
// entry.
std::vector<std::pair<int, float>> gAutomated;

// Host callback: it records only automate calls, taking the value from opt, reports a version of
// 2400 and answers every other opcode with 0.
VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterAutomate) {
        gAutomated.emplace_back(index, opt);
    }
    return opcode == audioMasterVersion ? 2400 : 0;
}

class LibraryApply : public ::testing::Test
{
protected:
    // The vector is shared by every test in the file, so it is emptied here to keep one test's
    // automation out of the next.
    LibraryApply() { gAutomated.clear(); }

    std::string display(int index)
    {
        // Zero-filled, so an index that writes nothing reads back as an empty string.
        char text[64] = {};
        plugin.getParameterDisplay(index, text);
        return text;
    }

    // Every parameter of the entry holds the entry's plain value, and the host was told of each in order, with
    // the value the plug-in now holds.
    template <std::size_t N> void expectApplied(const std::array<LibraryParameter, N>& params)
    {
        // Asserted first, so the loop never indexes past the recorded calls; it also demands
        // exactly one automation per parameter of the entry.
        ASSERT_EQ(gAutomated.size(), N);
        for (std::size_t i = 0; i < N; ++i) {
            const int index = params[i].index;
            EXPECT_EQ(plugin.getPlainValue(index), params[i].plain) << "parameter " << index;
            EXPECT_EQ(gAutomated[i].first, index);
            EXPECT_EQ(gAutomated[i].second, plugin.getParameter(index)) << "parameter " << index;
        }
    }

    // Built with recordingHost, so every automation the plug-in sends lands in gAutomated.
    StriplinePlugin plugin{recordingHost};
};

std::string trimmed(const LibraryName& name)
{
    std::string s(name.begin(), name.end());
    // Drops trailing spaces. For example, "Comp" padded to 16 characters gives last non-space
    // index 3, so the result is "Comp". A name of only spaces gives npos + 1 = 0, an empty string,
    // which the test below rejects.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

bool inRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

} // namespace

TEST(LibraryTables, EntriesHoldValidPlainValues)
{
    for (int e = 0; e < kLibrarySize; ++e) {
        const DynLibraryPreset& d = kDynLibrary[e];
        SCOPED_TRACE(trimmed(d.name));
        // Types 4 and 5 are treated as compander and types 1 and 2 as gate; the compander bounds
        // differ for ratio (14) and kneeOrWidth (89).
        const bool compander = d.type == 4 || d.type == 5;
        const bool gate = d.type == 1 || d.type == 2;
        EXPECT_TRUE(inRange(d.type, 0, 5));
        EXPECT_TRUE(inRange(d.attack, 0, 120));
        EXPECT_TRUE(inRange(d.release, 0, 159));
        EXPECT_TRUE(inRange(d.ratio, 0, compander ? 14 : 15));
        EXPECT_TRUE(inRange(d.outGain, 0, 180));
        EXPECT_TRUE(inRange(d.kneeOrWidth, 0, compander ? 89 : 5));
        EXPECT_TRUE(inRange(d.threshold, -540, 0));
        // rangeDb is scaled by ten before the check, so it must lie in -70..0.
        EXPECT_TRUE(inRange(d.rangeDb * 10, -700, 0));
        EXPECT_TRUE(inRange(d.hold, 0, 215));
        EXPECT_TRUE(inRange(d.decay, 0, 159));
        // Gate entries carry zeros for the compressor fields, the others zeros for the gate fields.
        if (gate) {
            // The range checks above keep all four fields non-negative, so a zero sum means each
            // one is zero.
            EXPECT_EQ(d.release + d.ratio + d.outGain + d.kneeOrWidth, 0);
        } else {
            EXPECT_EQ(d.rangeDb + d.hold + d.decay, 0);
        }

        const EqLibraryPreset& q = kEqLibrary[e];
        // A second trace, so a failure shows both the dynamics and the EQ entry name.
        SCOPED_TRACE(trimmed(q.name));
        EXPECT_TRUE(inRange(q.lowQ, 0, 44));
        EXPECT_TRUE(inRange(q.hiQ, 0, 43));
        for (int qv : {q.lowMidQ, q.hiMidQ}) {
            EXPECT_TRUE(inRange(qv, 0, 40));
        }
        for (int f : {q.lowF, q.lowMidF, q.hiMidF, q.hiF}) {
            EXPECT_TRUE(inRange(f, 5, 124));
        }
        for (int g : {q.lowG, q.lowMidG, q.hiMidG, q.hiG}) {
            EXPECT_TRUE(inRange(g, -180, 180));
        }
        EXPECT_TRUE(inRange(q.hpfOn, 0, 1));
        EXPECT_TRUE(inRange(q.lpfOn, 0, 1));

        for (const LibraryName* name : {&d.name, &q.name}) {
            const std::string t = trimmed(*name);
            EXPECT_FALSE(t.empty());
            EXPECT_EQ(t.find('\0'), std::string::npos);
        }
    }
    // Compared untrimmed, so the space padding of the stored name is pinned as well as its text.
    EXPECT_EQ(std::string(kDynLibrary[0].name.begin(), kDynLibrary[0].name.end()), "Comp            ");
    EXPECT_EQ(trimmed(kDynLibrary[39].name), "A.Dr.SN(GAT)");
    EXPECT_EQ(trimmed(kEqLibrary[0].name), "Bass Drum 1");
    EXPECT_EQ(trimmed(kEqLibrary[39].name), "Narrator");
}

TEST_F(LibraryApply, EveryEntryArrivesThroughTheHostPath)
{
    // One plug-in through all entries in turn, so every change of type between neighbours is crossed too.
    plugin.setParameter(2, 1.0f);  // Dynamics SW on
    plugin.setParameter(13, 0.0f); // 4BEQ SW off
    for (int e = 0; e < kLibrarySize; ++e) {
        SCOPED_TRACE(trimmed(kDynLibrary[e].name));
        // Cleared per entry, so expectApplied sees only this entry's automations.
        gAutomated.clear();
        ASSERT_TRUE(applyDynLibraryEntry(plugin, e));
        expectApplied(dynLibraryParameters(kDynLibrary[e]));
    }
    for (int e = 0; e < kLibrarySize; ++e) {
        SCOPED_TRACE(trimmed(kEqLibrary[e].name));
        gAutomated.clear();
        ASSERT_TRUE(applyEqLibraryEntry(plugin, e));
        expectApplied(eqLibraryParameters(kEqLibrary[e]));
    }
    EXPECT_EQ(plugin.getParameter(2), 1.0f);
    EXPECT_EQ(plugin.getParameter(13), 0.0f);
}

TEST_F(LibraryApply, GateSetsTheGateFieldsAndZerosTheCompressor)
{
    ASSERT_TRUE(applyDynLibraryEntry(plugin, 36));
    EXPECT_EQ(plugin.getPlainValue(3), 1.0f);
    EXPECT_EQ(display(9), "-26.0dB");
    EXPECT_EQ(display(10), "-56.0dB");
    EXPECT_EQ(plugin.getPlainValue(11), 60.0f);
    EXPECT_EQ(plugin.getPlainValue(12), 44.0f);
    for (int i : {4, 5, 6, 7, 8}) {
        EXPECT_EQ(plugin.getPlainValue(i), 0.0f) << i;
    }
}

TEST_F(LibraryApply, CompanderValuesUseTheCompanderRecords)
{
    // Its result is ignored, because this call only sets up the state.
    applyDynLibraryEntry(plugin, 0); // a compressor first, so the type really changes
    ASSERT_TRUE(applyDynLibraryEntry(plugin, 3));
    EXPECT_EQ(plugin.getPlainValue(3), 5.0f);
    EXPECT_STREQ(plugin.paramAt(8)->name, "Width");
    EXPECT_EQ(plugin.getPlainValue(8), 23.0f);
    EXPECT_EQ(display(8), "24dB");
    EXPECT_EQ(display(7), "0.0dB"); // Out Gain 180 on the compander scale
    EXPECT_EQ(plugin.getPlainValue(6), 9.0f);
}

TEST_F(LibraryApply, LowPassEntrySwitchesTheHighBand)
{
    ASSERT_TRUE(applyEqLibraryEntry(plugin, 1));
    EXPECT_EQ(plugin.getPlainValue(24), 43.0f);
    EXPECT_EQ(display(24), "LPF");
    EXPECT_EQ(plugin.getPlainValue(27), 1.0f);
}

TEST_F(LibraryApply, EntriesOutsideTheLibraryChangeNothing)
{
    const float before = plugin.getParameter(3);
    // -1 lies below the first entry, and 40 and 1000 lie past the last one.
    for (int e : {-1, 40, 1000}) {
        EXPECT_FALSE(applyDynLibraryEntry(plugin, e));
        EXPECT_FALSE(applyEqLibraryEntry(plugin, e));
    }
    // None of the six refused calls may send any automation to the host.
    EXPECT_TRUE(gAutomated.empty());
    EXPECT_EQ(plugin.getParameter(3), before);
}
