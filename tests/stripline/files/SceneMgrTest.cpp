/*
 * Tests CSceneMgr on scene files built in memory with the fixture: loading, name and value
 * queries, big-endian to native conversion, failures on malformed or unreadable files, and error
 * texts. Every scene is filled through sampleValue, so a check can work out the expected value
 * from the scene's salt, the channel and the item alone. Each malformed-file case edits its own
 * fresh two-scene file and loads it after a good one-scene file. The failed load must then leave
 * that earlier scene in place. TempDir gives the file tests a folder that is removed again through
 * the shell.
 */
#include "SceneMgr.h"
#include "SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace scenetest;

namespace {

// A plain value for every item of every channel, different per channel and using each field's whole width:
// negative words, bytes above 127, both bit states, ranges down to -70 dB.
int sampleValue(int channel, int item)
{
    // Each width gets values that test its limits. Byte item 3, channel 5: (111 + 55) % 256 = 166,
    // above 127. RangeByte item 10, channel 20: (60 + 10) % 71 = 70, giving -700 tenths, which is
    // -70 dB. Word item 1, channel 1: -(97 + 13) = -110.
    switch (kFields[item].width) {
    case Width::Bit:
        return (channel + item) & 1;
    case Width::Byte:
        return (item * 37 + channel * 11) % 256;
    case Width::RangeByte:
        return -10 * ((channel * 3 + item) % 71);
    case Width::Word:
        return (channel % 2 ? -1 : 1) * (item * 97 + channel * 13);
    }
    // Not reached for the four widths; it keeps the compiler from seeing a path without a return.
    return 0;
}

StoredScene sampleScene(const std::string& name, int salt)
{
    StoredScene s;
    s.setName(name);
    for (int c = 0; c < 24; ++c) {
        for (int item = 0; item < 28; ++item) {
            // The salt rotates the channels. Channel c holds the values of channel (c + salt) %
            // 24, so scenes with different salts differ on every channel.
            s.set(c, item, sampleValue((c + salt) % 24, item));
        }
    }
    return s;
}

int load(CSceneMgr& mgr, const std::vector<std::uint8_t>& bytes)
{
    // The vector's size is passed along, so an emptied vector reaches the reader as a zero-length
    // buffer.
    return mgr.loadSceneData(bytes.data(), bytes.size());
}

std::string nameOf(const CSceneMgr& mgr, int n)
{
    // The preset text shows whether getSceneName wrote anything. Seventeen bytes hold sixteen name
    // characters and the terminator.
    char out[17] = "unchanged";
    mgr.getSceneName(n, out);
    return out;
}

// A mutable copy of the two-scene file and the byte offsets the hostile cases edit.
struct TwoScenes
{
    // A default member initialiser, so every TwoScenes builds a new file that a case may edit
    // freely. The 24-byte header and the two 8-byte index entries put chunk 0 at offset 40.
    SceneFile file = buildSceneFile({sampleScene("First", 0), sampleScene("Second", 5)});
    std::size_t chunk0() const { return file.chunkOffsets[0]; }
    std::size_t chunk1() const { return file.chunkOffsets[1]; }
};

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = ::testing::TempDir() + "scenemgr-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, which is why the pattern's own writable buffer is
        // passed.
        mPath = mkdtemp(pattern.data());
    }
    // The path is single-quoted, so spaces in the temporary path stay one word for the shell.
    ~TempDir() { std::system(("rm -rf '" + mPath + "'").c_str()); }
    std::string file(const std::string& name) const { return mPath + "/" + name; }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

} // namespace

TEST(SceneMgr, EveryChannelValueComesBack)
{
    CSceneMgr mgr;
    // Scene n is built with salt 7n, so scene 1's channel c answers with the values of channel (c
    // + 7) % 24.
    ASSERT_EQ(load(mgr, buildSceneFile({sampleScene("A", 0), sampleScene("B", 7)}).bytes), kFileOk);
    ASSERT_EQ(mgr.getSceneCount(), 2);
    for (int n = 0; n < 2; ++n) {
        for (int c = 0; c < 24; ++c) {
            for (int item = 0; item < 28; ++item) {
                EXPECT_EQ(mgr.getSceneValue(n, c, item), sampleValue((c + 7 * n) % 24, item))
                    << "scene " << n << " channel " << c << " item " << item;
            }
        }
    }
}

TEST(SceneMgr, NamesKeepTheirSixteenCharacters)
{
    CSceneMgr mgr;
    // Nothing is loaded yet, so the buffer keeps its text.
    EXPECT_EQ(nameOf(mgr, 0), "unchanged");
    ASSERT_EQ(load(mgr, buildSceneFile({sampleScene("Intro", 0), sampleScene("Verse 2", 1),
                                        sampleScene("A name that is too long", 2)})
                            .bytes),
              kFileOk);
    EXPECT_EQ(mgr.getSceneCount(), 3);
    // setName pads with spaces, so the names come back padded to sixteen characters. The
    // 23-character name is cut to its first sixteen.
    EXPECT_EQ(nameOf(mgr, 0), "Intro           ");
    EXPECT_EQ(nameOf(mgr, 1), "Verse 2         ");
    EXPECT_EQ(nameOf(mgr, 2), "A name that is t");
    // Index 3 is one past the three scenes; like -1, it writes nothing.
    EXPECT_EQ(nameOf(mgr, 3), "unchanged");
    EXPECT_EQ(nameOf(mgr, -1), "unchanged");
}

TEST(SceneMgr, QueriesOutsideTheTablesAnswerZero)
{
    StoredScene s;
    // Item 10 is a range: -300 tenths is stored as -30 dB and read back as -300. Item 0 is a bit
    // field, where channel 23 is bit 7 of the third byte and channel 0 is bit 0 of the first.
    s.set(0, 10, -300);
    s.set(23, 0, 1);
    s.set(0, 0, 1);
    CSceneMgr mgr;
    EXPECT_EQ(mgr.getSceneValue(0, 0, 0), 0); // nothing loaded yet
    ASSERT_EQ(load(mgr, buildSceneFile({s}).bytes), kFileOk);
    EXPECT_EQ(mgr.getSceneValue(0, 0, 10), -300);
    EXPECT_EQ(mgr.getSceneValue(0, 23, 0), 1);
    EXPECT_EQ(mgr.getSceneValue(0, 0, 0), 1);
    // Channel 24, item 28, negative indices and a second scene when only one is loaded each fall
    // outside the tables.
    const int outside[][3] = {{0, 24, 0}, {0, 0, 28}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
    for (const auto& q : outside) {
        EXPECT_EQ(mgr.getSceneValue(q[0], q[1], q[2]), 0) << q[0] << "," << q[1] << "," << q[2];
    }
}

TEST(SceneMgr, SmallestValidSceneIsTwentyBytesAndASize)
{
    // 20 plain bytes and D = 4014 with no bit stream: the rest of the record decodes as zeros.
    std::vector<std::uint8_t> chunk(24, 0);
    std::memcpy(chunk.data(), "Empty scene     ", 16);
    // Bytes 18 and 19 lie outside every channel field, so they do not show in the values.
    chunk[18] = 0x12;
    chunk[19] = 0x34;
    // Bytes 22 and 23 are the low half of the big-endian D: 0x0FAE = 4014 = 4034 - 20.
    chunk[22] = 0x0F;
    chunk[23] = 0xAE;
    CSceneMgr mgr;
    ASSERT_EQ(load(mgr, buildSceneFile({chunk}).bytes), kFileOk);
    EXPECT_EQ(nameOf(mgr, 0), "Empty scene     ");
    for (int item = 0; item < 28; ++item) {
        EXPECT_EQ(mgr.getSceneValue(0, 3, item), 0);
    }
}

TEST(SceneMgr, LongerDecodedDataIsAccepted)
{
    // Bytes beyond the record are decoded and dropped.
    StoredScene s = sampleScene("Long", 2);
    // The 500 extra bytes are compressed with the rest, so the stream announces 4514 bytes.
    // Channel 4 with salt 2 reads channel 6's values.
    s.bytes.resize(kRecordSize + 500, 0x77);
    CSceneMgr mgr;
    ASSERT_EQ(load(mgr, buildSceneFile({s}).bytes), kFileOk);
    EXPECT_EQ(mgr.getSceneValue(0, 4, 9), sampleValue(6, 9));
}

TEST(SceneMgr, ListedWordsBecomeNative)
{
    std::vector<std::uint8_t> stored(kRecordSize);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // A running pattern, so the two bytes of a word differ and a swap shows.
        stored[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    CSceneMgr mgr;
    SceneRecord rec;
    mgr.toNative(stored.data(), rec);
    auto native = [&](std::size_t at) {
        std::uint16_t v;
        std::memcpy(&v, rec.bytes.data() + at, 2);
        return v;
    };
    auto bigEndian = [&](std::size_t at) { return static_cast<std::uint16_t>(stored[at] << 8 | stored[at + 1]); };
    // Edges of the listed ranges and their neighbours outside.
    for (std::size_t at : {16, 20, 38, 96, 114, 214, 268, 344, 510, 2404, 2458, 3160, 3182, 3604, 3730, 3814, 4032}) {
        // After conversion, each listed offset reads natively as the stored big-endian word.
        EXPECT_EQ(native(at), bigEndian(at)) << at;
    }
    for (std::size_t at : {0, 14, 18, 40, 98, 116, 212, 270, 342, 512, 2460, 3184, 3602, 3732, 3816, 4030}) {
        // Just outside the converted ranges, the bytes stay in stored order.
        EXPECT_EQ(rec.bytes[at], stored[at]) << at;
        EXPECT_EQ(rec.bytes[at + 1], stored[at + 1]) << at;
    }
    // No stored bytes: the record is left as it was.
    const SceneRecord before = rec;
    mgr.toNative(nullptr, rec);
    EXPECT_EQ(rec.bytes, before.bytes);
}

TEST(SceneMgr, EmptyIndexLoadsAnEmptyList)
{
    CSceneMgr mgr;
    ASSERT_EQ(load(mgr, TwoScenes().file.bytes), kFileOk);
    ASSERT_EQ(mgr.getSceneCount(), 2);
    // A valid file with an empty index succeeds and replaces the two loaded scenes with none.
    EXPECT_EQ(load(mgr, buildSceneFile(std::vector<std::vector<std::uint8_t>>{}).bytes), kFileOk);
    EXPECT_EQ(mgr.getSceneCount(), 0);
}

TEST(SceneMgr, FieldsTheReaderIgnoresMayHoldAnything)
{
    TwoScenes t;
    std::vector<std::uint8_t>& f = t.file.bytes;
    f[1] = f[2] = f[3] = 0xFF;  // first chunk header, bytes 1-3
    putBe16(f, 8, 0xBEEF);      // format word
    putBe16(f, 14, 0);          // capacity word
    putBe32(f, 20, 0xFFFFFFFF); // index chunk length
    f[17] = 0x55;               // index chunk header, byte 1
    putBe16(f, 24, 0x7777);     // entry words and their two bytes after
    f[26] = f[27] = 0x99;
    f[t.chunk1() + 1] = 0x42; // data chunk header, byte 1
    CSceneMgr mgr;
    ASSERT_EQ(load(mgr, f), kFileOk);
    EXPECT_EQ(mgr.getSceneCount(), 2);
    // Scene 1 was built with salt 5, so channel 9 holds channel 14's values.
    EXPECT_EQ(mgr.getSceneValue(1, 9, 20), sampleValue(14, 20));
}

TEST(SceneMgr, MalformedFilesChangeNothing)
{
    struct Case
    {
        const char* name;
        void (*edit)(TwoScenes&);
    };
    const Case cases[] = {
        {"empty file", [](TwoScenes& t) { t.file.bytes.clear(); }},
        {"short first chunk header", [](TwoScenes& t) { t.file.bytes.resize(7); }},
        {"short file header", [](TwoScenes& t) { t.file.bytes.resize(15); }},
        {"short index chunk header", [](TwoScenes& t) { t.file.bytes.resize(23); }},
        {"short index", [](TwoScenes& t) { t.file.bytes.resize(24 + 8 + 7); }},
        {"short data chunk header", [](TwoScenes& t) { t.file.bytes.resize(t.chunk1() + 5); }},
        {"short data chunk", [](TwoScenes& t) { t.file.bytes.pop_back(); }},
        {"first chunk of kind 2", [](TwoScenes& t) { t.file.bytes[0] = 2; }},
        {"first chunk length 9", [](TwoScenes& t) { t.file.bytes[7] = 9; }},
        {"channel library file kind", [](TwoScenes& t) { t.file.bytes[10] = 0x35; }},
        {"file header byte 3 set", [](TwoScenes& t) { t.file.bytes[11] = 1; }},
        {"index chunk of kind 3", [](TwoScenes& t) { t.file.bytes[16] = 3; }},
        {"entry past the end", [](TwoScenes& t) { putBe32(t.file.bytes, 36, 0x00100000); }},
        {"entry at the far end of the offset range", [](TwoScenes& t) { putBe32(t.file.bytes, 36, 0xFFFFFFF8); }},
        {"entry pointing into the headers",
         [](TwoScenes& t) {
             // Entry 0 points at itself, and its bytes read as a data chunk header (kind 3, length 24), but a
             // chunk may not sit on the headers and the index.
             t.file.bytes[24] = 3;
             // Entry 0's offset word at 28 is also the length word of the chunk header read at 24,
             // so the value 24 serves as both.
             putBe32(t.file.bytes, 28, 24);
             // The chunk's data starts at 32, so its D sits 20 bytes later, at 52.
             putBe32(t.file.bytes, 52, 4014); // the chunk's D: it would decode
         }},
        {"repeated chunk", [](TwoScenes& t) { putBe32(t.file.bytes, 36, static_cast<std::uint32_t>(t.chunk0())); }},
        {"overlapping chunks",
         [](TwoScenes& t) {
             // The first chunk claims the second one's bytes too (its stream still decodes).
             putBe32(t.file.bytes, t.chunk0() + 4, static_cast<std::uint32_t>(t.file.bytes.size() - t.chunk0() - 8));
         }},
        {"data chunk of kind 2", [](TwoScenes& t) { t.file.bytes[t.chunk1()] = 2; }},
        {"data chunk of 23 bytes", [](TwoScenes& t) { putBe32(t.file.bytes, t.chunk1() + 4, 23); }},
        {"data chunk beyond the length cap",
         [](TwoScenes& t) {
             // The file grows until the chunk really holds cap + 1 bytes, so the load fails on the
             // length cap and not on a short file.
             const std::size_t extra = kMaxSceneChunkLength + 1 - (t.file.bytes.size() - t.chunk1() - 8);
             t.file.bytes.resize(t.file.bytes.size() + extra, 0);
             putBe32(t.file.bytes, t.chunk1() + 4, kMaxSceneChunkLength + 1);
         }},
        {"data chunk length 0xFFFFFFFF", [](TwoScenes& t) { putBe32(t.file.bytes, t.chunk1() + 4, 0xFFFFFFFF); }},
        {"decoded size one short of a record", [](TwoScenes& t) { putBe32(t.file.bytes, t.chunk1() + 28, 4013); }},
        {"decoded size 0", [](TwoScenes& t) { putBe32(t.file.bytes, t.chunk1() + 28, 0); }},
        {"decoded size beyond the cap",
         [](TwoScenes& t) { putBe32(t.file.bytes, t.chunk1() + 28, kMaxDecodedSceneSize + 1); }},
        {"decoded size 0xFFFFFFFF", [](TwoScenes& t) { putBe32(t.file.bytes, t.chunk1() + 28, 0xFFFFFFFF); }},
        {"corrupt literal table",
         [](TwoScenes& t) {
             // Stored blocks start: block size (16), n = 0 and symbol 10 (5 + 5), then n = 256 (9 bits): make
             // that count 511, beyond the 509 symbols.
             std::uint8_t* s = t.file.bytes.data() + t.chunk1() + 8 + 24;
             // Counting bits from the top of s[0], the nine count bits are bits 26 to 34. These
             // are the low six of s[3] and the top three of s[4], and setting them all gives 511.
             s[3] |= 0x3F;
             s[4] |= 0xE0;
         }},
        {"more scenes than the cap", [](TwoScenes& t) { putBe16(t.file.bytes, 12, kMaxSceneCount + 1); }},
    };
    // Loaded before each case, so a failed load must leave this one scene, built with salt 3,
    // untouched.
    const std::vector<std::uint8_t> previous = buildSceneFile({sampleScene("Kept", 3)}).bytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoScenes t;
        c.edit(t);
        CSceneMgr mgr;
        ASSERT_EQ(load(mgr, previous), kFileOk);
        // Every edit must give kFileReadFailed. kFileOk, kFileNoMemory or a crash fails the case.
        EXPECT_EQ(load(mgr, t.file.bytes), kFileReadFailed);
        EXPECT_EQ(mgr.getSceneCount(), 1);
        EXPECT_EQ(nameOf(mgr, 0), "Kept            ");
        // Channel 2 with salt 3 holds channel 5's values.
        EXPECT_EQ(mgr.getSceneValue(0, 2, 1), sampleValue(5, 1));
    }
}

TEST(SceneMgr, LoadsFromFilesAndReportsOpenFailures)
{
    TempDir dir;
    const std::string path = dir.file("scenes.QVM");
    const std::vector<std::uint8_t> bytes = TwoScenes().file.bytes;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);

    CSceneMgr mgr;
    EXPECT_EQ(mgr.loadSceneFile(dir.file("missing.QVM").c_str()), kFileOpenFailed);
    // A folder opens no file either, and neither does a null path. None of these failures clears
    // the list.
    EXPECT_EQ(mgr.loadSceneFile(dir.path().c_str()), kFileOpenFailed);
    EXPECT_EQ(mgr.loadSceneFile(nullptr), kFileOpenFailed);
    EXPECT_EQ(mgr.getSceneCount(), 0);
    ASSERT_EQ(mgr.loadSceneFile(path.c_str()), kFileOk);
    EXPECT_EQ(mgr.getSceneCount(), 2);
    EXPECT_EQ(nameOf(mgr, 1), "Second          ");
    // A failed open after a good load keeps the two scenes.
    EXPECT_EQ(mgr.loadSceneFile(dir.file("missing.QVM").c_str()), kFileOpenFailed);
    EXPECT_EQ(mgr.getSceneCount(), 2);
}

TEST(SceneMgr, ErrorTexts)
{
    const struct
    {
        int code;
        const char* text;
    } cases[] = {
        {1, "Not enough memory!"},
        {2, "Failed to open file!"},
        {3, "Failed to write file!"},
        {4, "Failed to read file!"},
    };
    for (const auto& c : cases) {
        char out[64] = "";
        EXPECT_TRUE(fileErrorText(c.code, out, sizeof(out)));
        EXPECT_STREQ(out, c.text);
    }
    // Codes outside 1 to 4 return false and leave the buffer alone.
    for (int code : {0, 5, -1}) {
        char out[8] = "keep";
        EXPECT_FALSE(fileErrorText(code, out, sizeof(out)));
        EXPECT_STREQ(out, "keep");
    }
    char small[8];
    // An 8-byte buffer gets the first seven characters and the terminator, and the call still
    // reports true.
    EXPECT_TRUE(fileErrorText(4, small, sizeof(small)));
    EXPECT_STREQ(small, "Failed ");
    // A null buffer is refused even when the size is given.
    EXPECT_FALSE(fileErrorText(4, nullptr, 10));
}
