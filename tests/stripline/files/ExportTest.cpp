// Export of the plug-in's current settings: the record carries trunc(plain value) of every parameter.
#include "ChannelFixture.h"
#include "ChannelMgr.h"
#include "FileFormat.h"
#include "Libraries.h"
#include "StriplinePlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A host that answers the version query with 2400 and every other opcode with 0.
VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Reads a parameter's field from the saved file, whose record starts at byte 40. Words are read as
// signed big-endian 16 bits, Range (10) as a signed byte, and other bytes as unsigned.
int fieldValue(const std::vector<std::uint8_t>& file, int index)
{
    const RecordField& f = kRecordFields[index];
    const std::uint8_t* p = file.data() + 40 + f.offset;
    if (f.word) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] << 8 | p[1]));
    }
    return index == 10 ? static_cast<std::int8_t>(p[0]) : p[0];
}

} // namespace

// Loads library entries, overrides seven parameters through normalised values, and exports through
// fillChannelMgr. Each field must then hold trunc of the plugin's plain value.
TEST(ChannelExport, RecordCarriesThePluginsPlainValues)
{
    StriplinePlugin plugin{quietHost};
    // A compander with a range that truncates, the low band as a high-pass filter and a negative attenuation.
    applyDynLibraryEntry(plugin, 5);
    applyEqLibraryEntry(plugin, 1);
    const struct
    {
        int index;
        float plain;
    } settings[] = {{0, 1}, {1, -123}, {2, 1}, {10, -565}, {13, 1}, {14, 44}, {17, 1}};
    for (const auto& s : settings) {
        plugin.setParameter(s.index, plugin.toNormalized(s.index, s.plain));
    }

    std::string pattern = ::testing::TempDir() + "export-XXXXXX";
    const std::string dir = mkdtemp(pattern.data());
    const std::string path = dir + "/Snare Top.QVH";
    CChannelMgr mgr;
    fillChannelMgr(mgr, plugin);
    ASSERT_EQ(mgr.writeChannelFile(path.c_str()), kFileOk);

    std::vector<std::uint8_t> file(kChannelFileSize + 1);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // One byte more than expected is requested, so an oversized file fails the size check.
    file.resize(std::fread(file.data(), 1, file.size(), f));
    std::fclose(f);
    std::remove(path.c_str());
    rmdir(dir.c_str());
    ASSERT_EQ(file.size(), kChannelFileSize);

    EXPECT_EQ(std::string(file.begin() + 40, file.begin() + 56), "Snare Top       ");
    for (int i = 0; i < 28; ++i) {
        const int plain = static_cast<int>(std::trunc(plugin.getPlainValue(i)));
        // Range is exported in whole dB, so -565 tenths becomes -56 through integer division.
        EXPECT_EQ(fieldValue(file, i), i == 10 ? plain / 10 : plain) << "parameter " << i;
    }
    EXPECT_EQ(fieldValue(file, 10), -56);
    EXPECT_EQ(fieldValue(file, 3), 4);   // Compander(H)
    EXPECT_EQ(fieldValue(file, 24), 43); // LPF
    EXPECT_EQ(fieldValue(file, 14), 44); // HPF
}
