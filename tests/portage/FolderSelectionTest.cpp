// The plug-in folder page through Portage.so: search, ticks, Add, and what reaches the registry.
#include "PortageFixture.h"

#include <fstream>

namespace portage_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Shown when the list gives no folder to write. The transcript spells its line breaks as escaped
// \r\n, hence the doubled backslashes here.
const std::string kNoFolderBox =
    "messagebox owner dialog 7002 caption \"Installation\" text \"The VstPlugins folder cannot be found or "
    "\\r\\nno folder in the list has been selected. \\r\\nClick [OK] to finish installation. \\r\\nTo go back to "
    "the folder selection display, click [Cancel].\" [OK Cancel] information";
// Owner-less and with an empty caption; it appears once for each registry write that fails.
const std::string kErrorBox = "messagebox owner none caption \"\" text \"Error\" [OK]";

// Quotes a path as the transcript does, so expectations compare equal to the logged lines.
std::string q(const std::string& s)
{
    return platform::quoteText(s);
}

class FolderTest : public PortageTest
{
protected:
    // Two hosts' plug-in folders, spelled differently, and folders the search must not report.
    void makeProgramFiles()
    {
        // Only the outer Host A folder is expected in the list; the inner VstPlugins below it
        // never appears.
        makeFolder("C:\\Program Files\\Host A\\VstPlugins\\Inner\\VstPlugins");
        // Found despite the lower-case spelling, yet listed and written as "VstPlugins", as the
        // expectations show.
        makeFolder("C:\\Program Files\\Host B\\vstplugins");
        // A folder whose name starts with a dot; nothing under it is expected in the list.
        makeFolder("C:\\Program Files\\.hidden\\VstPlugins");
        makeFolder("C:\\Program Files\\Host C\\Data");
        // A plain file named VstPlugins, which must not be taken for a folder.
        std::ofstream(local("C:\\Program Files\\Host C") / "VstPlugins") << "a file, not a folder";
    }
};

TEST_F(FolderTest, FindsEveryPluginFolderAndWritesTheTickedOnes)
{
    makeProgramFiles();
    // OK (id 1) is scripted before the call. Both found folders are ticked, so they become path1
    // and path2 and no path3 exists.
    ui().click(1);
    EXPECT_EQ(send("C:\\Program Files\\"), 1);
    EXPECT_THAT(listedFolders(),
                ElementsAre(q("C:\\Program Files\\Host A\\VstPlugins"), q("C:\\Program Files\\Host B\\VstPlugins")));
    EXPECT_THAT(transcript(), Contains("    [x] 0 " + q("C:\\Program Files\\Host A\\VstPlugins")));
    EXPECT_THAT(transcript(), Contains("    [x] 1 " + q("C:\\Program Files\\Host B\\VstPlugins")));
    EXPECT_EQ(pathValue(1), "C:\\Program Files\\Host A\\VstPlugins");
    EXPECT_EQ(pathValue(2), "C:\\Program Files\\Host B\\VstPlugins");
    EXPECT_EQ(pathValue(3), std::nullopt);
    const auto* key = desktop().registry().findKey(kPathsKey);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->isVolatile);
    // Stored with the terminating NUL.
    EXPECT_EQ(desktop().registry().value(key, "path1")->data.size(),
              std::string("C:\\Program Files\\Host A\\VstPlugins").size() + 1);
    // Every registry handle the page opened has been closed again by the time it returns.
    EXPECT_EQ(desktop().registry().openHandleCount(), 0u);
    // The root is trimmed in the caller's buffer: "C:\Program Files\" loses its trailing
    // backslash.
    EXPECT_STREQ(rootBuffer.data(), "C:\\Program Files");
}

TEST_F(FolderTest, PageTakesThePlaceOfTheSetupPageAndShowsTheSearchMessageMeanwhile)
{
    ui().click(1);
    ui().answerMessageBox(IDOK);
    send("C:\\");
    // The page takes the placement window's rectangle, (200,150)-(700,510), from the fixture.
    EXPECT_THAT(transcript(), Contains("setpos dialog 7002 to (200,150)-(700,510) no-redraw"));
    // Three quarters of the setup page's 500 pixels.
    EXPECT_THAT(transcript(), Contains("column item 1001 of dialog 7002 width 375"));
    // The search message dialog 101 is owned by the page and destroyed once the search is over.
    EXPECT_THAT(transcript(), Contains("create dialog 101 owner dialog 7002 language 1033"));
    EXPECT_THAT(transcript(), Contains("  item 1005 static \"Now searching for the VST plug-ins folder.\""));
    EXPECT_THAT(transcript(), Contains("destroy dialog 101"));
}

TEST_F(FolderTest, ReturningAfterBackSearchesTheSameRoot)
{
    makeProgramFiles();
    // Back (12) ends the first visit; the buffer keeps the trimmed root for the second call.
    ui().click(12);
    EXPECT_EQ(send("C:\\Program Files\\"), 12);
    EXPECT_STREQ(rootBuffer.data(), "C:\\Program Files");
    desktop().ui().clearTranscript();
    ui().click(1);
    // sendAgain passes the same buffer, so the search starts from "C:\Program Files" without a
    // backslash and still finds both folders.
    EXPECT_EQ(sendAgain(), 1);
    EXPECT_STREQ(rootBuffer.data(), "C:\\Program Files");
    EXPECT_THAT(listedFolders(),
                ElementsAre(q("C:\\Program Files\\Host A\\VstPlugins"), q("C:\\Program Files\\Host B\\VstPlugins")));
}

// Each case rebuilds the fixture, makes C:\VstPlugins and C:\Audio\VstPlugins and answers Back, so
// only the list and the trimmed root are checked.
TEST_F(FolderTest, RootsOfEveryShape)
{
    struct Case
    {
        std::string root;
        std::vector<std::string> expected;
        std::string rootAfter;
    };
    // Tracing the cases: "C:\" lists the Audio folder before the top one and leaves "C:".
    // "C:/Audio/" keeps its slash and joins with a backslash. An empty root or a lone backslash
    // lists nothing and leaves the buffer empty. An unmapped drive or a missing folder lists
    // nothing but is still trimmed.
    const Case cases[] = {
        {"C:\\", {q("C:\\Audio\\VstPlugins"), q("C:\\VstPlugins")}, "C:"},
        {"C:\\Audio", {q("C:\\Audio\\VstPlugins")}, "C:\\Audio"},
        {"C:/Audio/", {q("C:/Audio\\VstPlugins")}, "C:/Audio"},
        {"", {}, ""},
        {"\\", {}, ""},
        {"Z:\\", {}, "Z:"},
        {"C:\\Missing\\", {}, "C:\\Missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        SetUp();
        makeFolder("C:\\VstPlugins");
        makeFolder("C:\\Audio\\VstPlugins");
        ui().click(12);
        EXPECT_EQ(send(c.root), 12);
        EXPECT_EQ(listedFolders(), c.expected);
        EXPECT_STREQ(rootBuffer.data(), c.rootAfter.c_str());
    }
    SetUp();
    ui().click(12);
    // Even with a null root buffer, Back still ends the page with 12.
    EXPECT_EQ(portage().DoModalSend(background, 0, nullptr), 12);
}

TEST_F(FolderTest, NothingFoundAsksAndOkEndsTheSetup)
{
    ui().click(1);
    ui().answerMessageBox(IDOK);
    // When nothing is found, OK in the no-folder box ends the setup with 2.
    EXPECT_EQ(send("C:\\"), 2);
    EXPECT_THAT(transcript(), Contains(kNoFolderBox));
    EXPECT_NE(desktop().registry().findKey(kPathsKey), nullptr) << "the key is made even when nothing is written";
}

// Cancel in the no-folder box returns to the list. Add (1004) then browses from the root, the
// chosen folder is added and ticked as item 0, and it is written as path1.
TEST_F(FolderTest, NothingFoundCancelReturnsToTheListWhereAddSuppliesAFolder)
{
    ui().click(1);
    ui().answerMessageBox(IDCANCEL);
    ui().click(1004);
    ui().chooseFolder("D:\\Audio\\My Plugins");
    ui().click(1);
    EXPECT_EQ(send("C:\\"), 1);
    EXPECT_THAT(transcript(), Contains("browse for folder owner dialog 7002 root desktop title none flags 0"));
    EXPECT_THAT(transcript(), Contains("browse select " + q("C:\\")));
    EXPECT_THAT(transcript(), Contains("list check item 1001 of dialog 7002 [0] = 1"));
    EXPECT_EQ(pathValue(1), "D:\\Audio\\My Plugins");
    EXPECT_THAT(errors(), IsEmpty());
}

// With both ticks cleared, OK gets the same no-folder box as an empty list. After Cancel,
// re-ticking item 1 writes Host B alone, as path1.
TEST_F(FolderTest, ClearedTicksCountAsAnEmptyList)
{
    makeProgramFiles();
    ui().listCheck(1001, 0, false);
    ui().listCheck(1001, 1, false);
    ui().click(1);
    ui().answerMessageBox(IDCANCEL);
    ui().listCheck(1001, 1, true);
    ui().click(1);
    EXPECT_EQ(send("C:\\Program Files\\"), 1);
    EXPECT_THAT(transcript(), Contains(kNoFolderBox));
    EXPECT_EQ(pathValue(1), "C:\\Program Files\\Host B\\VstPlugins");
    EXPECT_EQ(pathValue(2), std::nullopt);
}

// Raw script lines: the second Add is cancelled and adds nothing, while the folder chosen twice is
// listed and written twice.
TEST_F(FolderTest, AddListsAFolderAsOftenAsItIsChosen)
{
    const std::vector<std::string> answers = {"click 1004", "folder D:\\Plugins", "click 1004", "folder-cancel",
                                              "click 1004", "folder D:\\Plugins", "click 1"};
    for (const auto& a : answers)
        ASSERT_TRUE(ui().parseLine(a));
    DestroyWindow(page); // no search, no ticks from the initialisation
    EXPECT_EQ(send("C:\\"), 1);
    EXPECT_THAT(listedFolders(), ElementsAre(q("D:\\Plugins"), q("D:\\Plugins")));
    EXPECT_EQ(pathValue(1), "D:\\Plugins");
    EXPECT_EQ(pathValue(2), "D:\\Plugins");
    EXPECT_STREQ(rootBuffer.data(), "C:\\") << "the root is left alone without a placement window";
}

// The pathless item shows with empty text and takes no number, so D:\Real becomes path1 and path2
// stays absent.
TEST_F(FolderTest, AnItemWithoutAPathIsListedButNeverWritten)
{
    ui().click(1004);
    ui().chooseFolderWithoutPath();
    ui().click(1004);
    ui().chooseFolder("D:\\Real");
    ui().click(1);
    EXPECT_EQ(send("C:\\"), 1);
    EXPECT_THAT(listedFolders(), ElementsAre(q(""), q("D:\\Real")));
    EXPECT_EQ(pathValue(1), "D:\\Real");
    EXPECT_EQ(pathValue(2), std::nullopt);
}

// The first visit writes three values. The second, with Host A unticked, writes two and removes
// path3, while a value the page did not write survives.
TEST_F(FolderTest, ValuesOfAnEarlierVisitAreReplaced)
{
    makeProgramFiles();
    makeFolder("C:\\Program Files\\Host D\\VstPlugins");
    ui().click(1);
    EXPECT_EQ(send("C:\\Program Files\\"), 1);
    ASSERT_EQ(pathValue(3), "C:\\Program Files\\Host D\\VstPlugins");
    // Another value of the key is not ours to remove.
    HKEY key = nullptr;
    // The value is planted through the raw registry calls, outside the page.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\CORVAN\\VST\\TmpVstPath", 0, KEY_ALL_ACCESS, &key), 0);
    RegSetValueExA(key, "Pathfinder", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    RegCloseKey(key);

    ui().listCheck(1001, 0, false);
    ui().click(1);
    EXPECT_EQ(send("C:\\Program Files\\"), 1);
    EXPECT_EQ(pathValue(1), "C:\\Program Files\\Host B\\VstPlugins");
    EXPECT_EQ(pathValue(2), "C:\\Program Files\\Host D\\VstPlugins");
    EXPECT_EQ(pathValue(3), std::nullopt);
    EXPECT_EQ(desktop().registry().getString(kPathsKey, "Pathfinder"), "x");
}

// The hook fails only the first call that names a value, so the first folder's write fails. Its
// error box is answered OK, and Host B moves up to path1 instead of leaving path1 empty.
TEST_F(FolderTest, AFailedWriteIsReportedAndLeavesNoGap)
{
    makeProgramFiles();
    int attempts = 0;
    desktop().registry().setFailure(
        [&](const std::string&, const std::string& value) { return !value.empty() && ++attempts == 1; });
    ui().click(1);
    ui().answerMessageBox(IDOK);
    EXPECT_EQ(send("C:\\Program Files\\"), 1);
    EXPECT_THAT(transcript(), Contains(kErrorBox));
    EXPECT_EQ(pathValue(1), "C:\\Program Files\\Host B\\VstPlugins");
    EXPECT_EQ(pathValue(2), std::nullopt);
    EXPECT_EQ(desktop().registry().openHandleCount(), 0u);
}

// Two cases: every value write fails, or every call fails, key calls included. Each of the two
// folders raises an error box, then the no-folder box appears, and its OK returns 2.
TEST_F(FolderTest, WhenEveryWriteFailsThePageDoesNotReportSuccess)
{
    struct Case
    {
        const char* name;
        bool failKey;
    };
    for (const Case c : {Case{"values", false}, Case{"key", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        makeProgramFiles();
        desktop().registry().setFailure(
            [&](const std::string&, const std::string& value) { return c.failKey || !value.empty(); });
        ui().click(1);
        ui().answerMessageBox(IDOK); // Error, first folder
        ui().answerMessageBox(IDOK); // Error, second folder
        ui().answerMessageBox(IDOK); // nothing written: finish
        EXPECT_EQ(send("C:\\Program Files\\"), 2);
        EXPECT_EQ(linesStartingWith(kErrorBox).size(), 2u);
        EXPECT_THAT(transcript(), Contains(kNoFolderBox));
        EXPECT_EQ(pathValue(1), std::nullopt);
        EXPECT_EQ(desktop().registry().openHandleCount(), 0u);
        EXPECT_THAT(errors(), IsEmpty());
    }
}

// Back, confirmed Cancel, refused Cancel followed by Back, the close box and Esc never reach
// writing. The paths key is never made and no script error is logged.
TEST_F(FolderTest, BackAndCancel)
{
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"click 12"}, 12},
        {{"click 9", "msgbox OK"}, 2},
        {{"click 9", "msgbox Cancel", "click 12"}, 12},
        {{"close"}, 2},
        {{"esc"}, 2},
    };
    for (const auto& [answers, expected] : cases) {
        SetUp();
        for (const auto& a : answers)
            ASSERT_TRUE(ui().parseLine(a));
        EXPECT_EQ(send("C:\\"), expected) << answers[0];
        EXPECT_EQ(desktop().registry().findKey(kPathsKey), nullptr);
        EXPECT_THAT(errors(), IsEmpty());
    }
}

// Loop points back up at C:\Hosts, so following it would revisit the tree. The VstPlugins link is
// listed under its own name, and the folder behind Shortcut must not appear.
TEST_F(FolderTest, LinksAreListedByNameButNotFollowed)
{
    makeFolder("C:\\Hosts\\Real\\VstPlugins");
    std::filesystem::create_directory_symlink(local("C:\\Hosts"), local("C:\\Hosts\\Real\\Loop"));
    std::filesystem::create_directory_symlink(local("C:\\Hosts\\Real\\VstPlugins"), local("C:\\Hosts\\VstPlugins"));
    makeFolder("C:\\Elsewhere\\VstPlugins");
    std::filesystem::create_directory_symlink(local("C:\\Elsewhere"), local("C:\\Hosts\\Shortcut"));
    ui().click(12);
    send("C:\\Hosts\\");
    EXPECT_THAT(listedFolders(), ElementsAre(q("C:\\Hosts\\Real\\VstPlugins"), q("C:\\Hosts\\VstPlugins")));
}

// Thirty levels below C:\Deep lie beyond the search depth, while the folder two levels down is
// found.
TEST_F(FolderTest, DeepAndLongPathsAreSkippedNotCut)
{
    // Nested deeper than the search goes.
    std::string deep = "C:\\Deep";
    for (int i = 0; i < 30; ++i)
        deep += "\\d";
    makeFolder(deep + "\\VstPlugins");
    makeFolder("C:\\Deep\\d\\d\\VstPlugins");
    // A folder whose found path would pass 259 characters, and one whose search pattern would.
    const std::string longName(120, 'n');
    // Adding "\VstPlugins" to these 253 characters gives 264, so this folder is skipped rather
    // than listed cut short.
    const std::string tooLongFind = "C:\\Long\\" + longName + "\\" + std::string(124, 'm'); // 253 characters
    makeFolder(tooLongFind + "\\VstPlugins");
    // Three 120-character levels push every path under them far past the limit, so nothing below
    // them is listed.
    makeFolder("C:\\Long\\" + longName + "\\" + longName + "\\" + longName + "\\VstPlugins");
    makeFolder("C:\\Long\\" + longName + "\\VstPlugins");
    ui().click(12);
    send("C:\\");
    // Only the shallow deep folder and the long but short-enough one remain, in that order.
    EXPECT_THAT(listedFolders(),
                ElementsAre(q("C:\\Deep\\d\\d\\VstPlugins"), q("C:\\Long\\" + longName + "\\VstPlugins")));
}

} // namespace
} // namespace portage_test
