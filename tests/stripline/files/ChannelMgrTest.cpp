/*
 * Checks that CChannelMgr turns 28 parameter values and a name into a channel library record and
 * writes it as a file of kChannelFileSize bytes. Values go in through setParameterValue, and
 * buildRecord packs them at the offsets in kRecordFields, next to a name and a checksum word at
 * bytes 202–203. writeChannelFile writes the whole file, which is compared with a hand-built copy.
 * Other cases cover field widths, the bytes that may differ from kChannelTemplate, the checksum
 * rule, names taken from paths by fileNameFromPath and stripExtension, and failing opens and
 * writes. Each test that writes a file works in its own temporary folder.
 */
#include "ChannelMgr.h"
#include "ChannelFixture.h"
#include "FileFormat.h"
#include "FileTypes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Creates a unique folder under the test temp directory and removes it, contents and all, when
// destroyed. mkdtemp fills in the XXXXXX in place, which is why it is given the writable
// pattern.data().
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = ::testing::TempDir() + "channelmgr-XXXXXX";
        mPath = mkdtemp(pattern.data());
    }
    // The single quotes keep a path with spaces together as one shell argument.
    ~TempDir() { std::system(("rm -rf '" + mPath + "'").c_str()); }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// Reads byte by byte. A file that cannot be opened gives an empty vector, which then fails the
// size checks.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) {
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
        std::fclose(f);
    }
    return bytes;
}

// True when stat succeeds, for any kind of entry.
bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A compander channel with every field away from its template value, negative words and a Range that truncates.
const int kCompanderChannel[28] = {1,  -123, 1,   4, 25, 30, 9,  180, 23, -80,  -565, 60,  44,  1,
                                   41, 36,   -55, 1, 23, 72, 15, 7,   96, -180, 43,   112, 180, 1};

// The whole file for kCompanderChannel saved as "Kick Drum Room.QVH", laid out by hand: five headers, then the
// reset-channel record with the name, the 28 values and the checksum 0x9343 in place.
const std::uint8_t kCompanderFile[kChannelFileSize] = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x01, 0x00, 0x35, 0x00, 0x00, 0x01, 0x04, 0x00, 0x02, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xCC, 0x4B, 0x69, 0x63, 0x6B, 0x20, 0x44, 0x72, 0x75, 0x6D, 0x20, 0x52, 0x6F, 0x6F, 0x6D, 0x20, 0x20, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xFF, 0x85, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x3C, 0x2C, 0x00, 0xFE, 0xFC, 0x01, 0x01, 0x00,
    0x04, 0x19, 0x1E, 0x09, 0xB4, 0x17, 0x00, 0xFF, 0xB0, 0xC8, 0x3C, 0x2C, 0x00, 0x00, 0x29, 0x24, 0x00, 0xFF, 0xC9,
    0x01, 0x17, 0x48, 0x00, 0x00, 0x0F, 0x07, 0x60, 0xFF, 0x4C, 0x2B, 0x70, 0x00, 0xB4, 0x01, 0x01, 0x00, 0x64, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00,
    0x3F, 0x3F, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x93, 0x43,
};

} // namespace

// Sets all 28 values, saves under a name with spaces, and compares the whole file byte by byte
// with kCompanderFile. The record name comes from the file name.
TEST(ChannelMgr, FileMatchesTheHandBuiltLayout)
{
    TempDir dir;
    CChannelMgr mgr;
    for (int i = 0; i < 28; ++i) {
        // setParameterValue accepts every index from 0 to 27.
        ASSERT_TRUE(mgr.setParameterValue(i, kCompanderChannel[i]));
    }
    const std::string path = dir.file("Kick Drum Room.QVH");
    ASSERT_EQ(mgr.writeChannelFile(path.c_str()), kFileOk);
    const std::vector<std::uint8_t> bytes = readFile(path);
    ASSERT_EQ(bytes.size(), kChannelFileSize);
    for (std::size_t i = 0; i < kChannelFileSize; ++i) {
        EXPECT_EQ(bytes[i], kCompanderFile[i]) << "byte " << i;
    }
}

TEST(ChannelMgr, SettersKeepTheFieldWidths)
{
    // u8 fields keep the low 8 bits, words the low 16, Range is truncated to whole dB.
    struct Case
    {
        int index;
        int value;
        std::uint16_t stored; // the field's bytes, big-endian for words
    };
    // Worked cases: Range (10) at -565 keeps -56 whole dB, 0xC8, and -9 truncates toward zero to 0
    // rather than -1. 300 in byte field 4 keeps 300 & 0xFF = 0x2C. 70000 in word field 26 keeps
    // 70000 - 65536 = 0x1170, and -960 in word field 1 is 0xFC40.
    const Case cases[] = {
        {10, -565, 0xC8},  {10, -700, 0xBA}, {10, -9, 0x00},    {10, 0, 0x00},       {4, 300, 0x2C}, {7, 180, 0xB4},
        {1, -960, 0xFC40}, {1, 120, 0x0078}, {9, -540, 0xFDE4}, {26, 70000, 0x1170}, {0, 257, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.index << " = " << c.value);
        CChannelMgr mgr;
        ASSERT_TRUE(mgr.setParameterValue(c.index, c.value));
        std::uint8_t record[kChannelRecordSize];
        mgr.buildRecord(record);
        // Each field is read back at its own width, words high byte first.
        const auto& f = kRecordFields[c.index];
        const std::uint16_t got =
            f.word ? static_cast<std::uint16_t>(record[f.offset] << 8 | record[f.offset + 1]) : record[f.offset];
        EXPECT_EQ(got, c.stored);
    }
    CChannelMgr mgr;
    // Indices outside 0–27 are refused.
    EXPECT_FALSE(mgr.setParameterValue(28, 1));
    EXPECT_FALSE(mgr.setParameterValue(-1, 1));
}

// A new manager builds a record that may differ from kChannelTemplate only in three places: the 16
// name bytes, the 28 parameter fields (all of which must be zero), and the checksum at bytes
// 202–203.
TEST(ChannelMgr, ZeroChannelDiffersFromTheTemplateOnlyWhereItMust)
{
    CChannelMgr mgr;
    mgr.setRecordName("Zero");
    std::uint8_t record[kChannelRecordSize];
    mgr.buildRecord(record);
    std::vector<bool> mayDiffer(kChannelRecordSize, false);
    for (std::size_t i = 0; i < 16; ++i) {
        mayDiffer[i] = true;
    }
    for (const auto& f : kRecordFields) {
        mayDiffer[f.offset] = true;
        // A word field covers two bytes, while a byte field marks the same byte twice.
        mayDiffer[f.offset + (f.word ? 1 : 0)] = true;
        EXPECT_EQ(record[f.offset], 0);
        EXPECT_EQ(record[f.offset + (f.word ? 1 : 0)], 0);
    }
    mayDiffer[202] = mayDiffer[203] = true;
    for (std::size_t i = 0; i < kChannelRecordSize; ++i) {
        if (!mayDiffer[i]) {
            EXPECT_EQ(record[i], kChannelTemplate[i]) << "byte " << i;
        }
    }
    // The name is padded with spaces to 16 bytes and has no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 16), "Zero            ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kChannelTemplate.data()), 16), "Reset(-oodB)    ");
}

// recordChecksum adds big-endian 16-bit words, wraps at 16 bits and inverts the result.
TEST(ChannelMgr, ChecksumIsTheInvertedSumOfTheFirstHundredWords)
{
    CChannelMgr mgr;
    std::uint8_t record[kChannelRecordSize] = {};
    EXPECT_EQ(mgr.recordChecksum(record, 202), 0xFFFF);
    record[0] = 0x12;
    record[1] = 0x34;
    record[198] = 0xFF;
    record[199] = 0xFF;
    record[200] = 0x55; // bytes 200-201 are outside the sum
    // 0x1234 + 0xFFFF wraps to 0x1233, so the checksum is 0xEDCC; the carry is dropped, not added
    // back.
    EXPECT_EQ(mgr.recordChecksum(record, 202), static_cast<std::uint16_t>(~(0x1234 + 0xFFFF)));
    EXPECT_EQ(mgr.recordChecksum(record, 4), static_cast<std::uint16_t>(~0x1234));
    // With no bytes the sum is zero, so the checksum is 0xFFFF.
    EXPECT_EQ(mgr.recordChecksum(record, 0), 0xFFFF);
    // A built record sums, with its checksum word in place of word 100, to 0xFFFF over words 0-99 and 101.
    CChannelMgr filled;
    for (int i = 0; i < 28; ++i) {
        filled.setParameterValue(i, kCompanderChannel[i]);
    }
    filled.buildRecord(record);
    std::uint32_t sum = 0;
    for (std::size_t w = 0; w < 100; ++w) {
        sum += static_cast<std::uint32_t>(record[2 * w] << 8 | record[2 * w + 1]);
    }
    // Adding the stored checksum, which is the inverse of the sum, must give 0xFFFF in 16 bits, as
    // x + ~x does.
    sum += static_cast<std::uint32_t>(record[202] << 8 | record[203]);
    EXPECT_EQ(sum & 0xFFFF, 0xFFFFu);
}

// A record name is the file part of a path with its last extension removed, then padded with
// spaces or cut to 16 characters.
TEST(ChannelMgr, RecordNameComesFromTheFileName)
{
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"Kick Drum Room.QVH", "Kick Drum Room  "},
        {"C:\\Mixer\\Kick Drum Room.QVH", "Kick Drum Room  "},
        {"/home/me/Kick Drum Room.QVH", "Kick Drum Room  "},
        {"A name longer than sixteen.QVH", "A name longer th"},
        {"NoDot", "NoDot           "},
        {"Two.dots.QVH", "Two.dots        "},
        {"/folder.v2/plain", "plain           "},
        {"", "                "},
    };
    // Both separators count, only the last dot goes, a dot in a folder name is ignored, and an
    // empty path gives 16 spaces.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string name = fileNameFromPath(c.path);
        stripExtension(name);
        CChannelMgr mgr;
        mgr.setRecordName(name);
        EXPECT_EQ(mgr.recordName(), c.name);
    }
}

TEST(ChannelMgr, PathHelpers)
{
    const struct
    {
        const char* path;
        const char* file;
        const char* stripped;
    } cases[] = {
        {"C:\\a\\b.QVM", "b.QVM", "b"},
        {"/a/b.c/d.e", "d.e", "d"},
        {"mixed/a\\b.x", "b.x", "b"},
        {"trailing/", "trailing/", "trailing/"},
        {"folder.v2\\", "folder.v2\\", "folder"}, // ends in a separator: the whole path, dot in the folder
        {"name", "name", "name"},
        {".hidden", ".hidden", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string file = fileNameFromPath(c.path);
        EXPECT_EQ(file, c.file);
        std::string stripped = file;
        stripExtension(stripped);
        EXPECT_EQ(stripped, c.stripped);
        std::vector<char> buffer(file.begin(), file.end());
        buffer.push_back('\0');
        stripExtension(buffer.data());
        EXPECT_STREQ(buffer.data(), c.stripped);
    }
    // A null char pointer is accepted.
    stripExtension(static_cast<char*>(nullptr));
    // Type codes are four characters with no terminator, so they are compared by length.
    EXPECT_STREQ(kSceneFileType.description, "Scene Memory");
    EXPECT_STREQ(kSceneFileType.extension, "QVM");
    EXPECT_EQ(std::string(kSceneFileType.typeCode, 4), "QVM_");
    EXPECT_STREQ(kChannelLibraryFileType.description, "Channel Library");
    EXPECT_STREQ(kChannelLibraryFileType.extension, "QVH");
    EXPECT_EQ(std::string(kChannelLibraryFileType.typeCode, 4), "QVH_");
}

// A longer file already at the path is replaced by one of exactly kChannelFileSize bytes, whose
// record is named after the file.
TEST(ChannelMgr, ExistingFileIsReplacedWhole)
{
    TempDir dir;
    const std::string path = dir.file("old.QVH");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::vector<std::uint8_t> junk(5000, 0xEE);
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    CChannelMgr mgr;
    ASSERT_EQ(mgr.writeChannelFile(path.c_str()), kFileOk);
    const std::vector<std::uint8_t> bytes = readFile(path);
    EXPECT_EQ(bytes.size(), kChannelFileSize);
    // The record starts at byte 40 of the file, with its name first.
    EXPECT_EQ(std::string(bytes.begin() + 40, bytes.begin() + 56), "old             ");
}

// Open failures: a missing folder, a folder itself, and a null path.
TEST(ChannelMgr, FailuresToOpenOrWrite)
{
    TempDir dir;
    CChannelMgr mgr;
    EXPECT_EQ(mgr.writeChannelFile(dir.file("no/such/folder/x.QVH").c_str()), kFileOpenFailed);
    EXPECT_EQ(mgr.writeChannelFile(dir.file("").c_str()), kFileOpenFailed); // the folder itself
    EXPECT_EQ(mgr.writeChannelFile(nullptr), kFileOpenFailed);

    // A device that takes no data: the write fails, and the device is left alone.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(mgr.writeChannelFile("/dev/full"), kFileWriteFailed);
        EXPECT_TRUE(exists("/dev/full"));
    }

    // A file size limit cuts the write short: the partial file is removed.
    const std::string path = dir.file("cut.QVH");
    // The file size limit drops to 100 bytes. SIGXFSZ is ignored so that a write past the limit
    // fails with an error instead of ending the process.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int rc = mgr.writeChannelFile(path.c_str());
    // The limit and the signal handler are put back before any expectation runs.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(rc, kFileWriteFailed);
    EXPECT_FALSE(exists(path));
}
