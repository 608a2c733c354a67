// The import and export dialogs of the editor, answered by a script over a scratch drive D, and the error box.
#include "FileDialogs.h"

#include "Desktop.h"
#include "FileFormat.h"
#include "FileTypes.h"
#include "Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using platform::desktop;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

// Each test gets its own scratch folder under the test temp directory, named by process id and
// test name so parallel runs do not share files. It holds a drive D with one scene file and one
// channel library, plus an owner window for the dialogs.
class FileDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starting from a reset desktop keeps windows, script lines and transcript from an earlier
        // test or loop pass out of this one.
        desktop().reset();
        // Kept so TearDown can restore the working folder, and so the export test can check the
        // dialog left it unchanged.
        mStartFolder = fs::current_path();
        mRoot = fs::path(::testing::TempDir()) / ("stripline-dialogs-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears any folder of the same name left behind by an aborted run before the tree is
        // rebuilt.
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "D" / "Scenes");
        fs::create_directories(mRoot / "D" / "Export");
        // show.QVM is the existing file that import picks; vocals.QVH is the file that export must
        // ask before replacing.
        std::ofstream(mRoot / "D" / "Scenes" / "show.QVM") << "scene data";
        std::ofstream(mRoot / "D" / "Export" / "vocals.QVH") << "old library";
        // With this mapping, scripted paths such as D:\Scenes\show.QVM resolve inside the scratch
        // folder.
        desktop().drives().map('D', mRoot / "D");
        // This title is the owner text that the transcript lines checked below expect.
        owner = desktop().addWindow("Ostrand Stripline", {0, 0, 541, 416});
    }
    void TearDown() override
    {
        // The working folder is restored before mRoot is removed, so the process is not left in a
        // folder that is about to be deleted.
        fs::current_path(mStartFolder);
        fs::remove_all(mRoot);
    }
    static platform::ScriptedUserInterface& ui() { return *desktop().script(); }
    static const std::vector<std::string>& transcript() { return desktop().ui().transcript(); }
    void script(std::initializer_list<const char*> lines)
    {
        // ASSERT_TRUE here returns only from this helper, so the calling test goes on after a line
        // fails to parse.
        for (const char* line : lines)
            ASSERT_TRUE(ui().parseLine(line)) << line;
    }
    // The name is both input and output: the tests show it unchanged when the dialog is cancelled
    // or refused.
    bool importFile(std::string& name)
    {
        CMyFileDialog dialog(nullptr, owner);
        return dialog.open("Import File", 1, &kSceneFileType, name);
    }
    bool exportFile(std::string& name)
    {
        CMyFileDialog dialog(nullptr, owner);
        return dialog.save("Export File", 1, &kChannelLibraryFileType, name);
    }

    fs::path mStartFolder;
    fs::path mRoot;
    HWND owner = nullptr;
};

TEST_F(FileDialogsTest, FilterTextListsTheTypesAndForOpeningAllFiles)
{
    using namespace std::string_literals;
    // Each type gives "description(*.ext)", NUL, "*.ext", NUL. Opening adds an "all(*.*)" pair,
    // and a final NUL ends the list, so an empty list is that lone NUL.
    EXPECT_EQ(makeFilterText(1, &kSceneFileType, true), "Scene Memory(*.QVM)\0*.QVM\0all(*.*)\0*.*\0\0"s);
    EXPECT_EQ(makeFilterText(1, &kChannelLibraryFileType, false), "Channel Library(*.QVH)\0*.QVH\0\0"s);
    const FileTypeRecord both[] = {kSceneFileType, kChannelLibraryFileType};
    EXPECT_EQ(makeFilterText(2, both, false), "Scene Memory(*.QVM)\0*.QVM\0Channel Library(*.QVH)\0*.QVH\0\0"s);
    EXPECT_EQ(makeFilterText(0, nullptr, false), "\0"s);

    // Fields filled to their last byte are read only as far as the record allows.
    FileTypeRecord full;
    // Filling every byte leaves no terminators. The expected text shows the description read to at
    // most 127 bytes and the extension to at most 271.
    std::memset(&full, 'x', sizeof full);
    const std::string filter = makeFilterText(1, &full, false);
    EXPECT_EQ(filter, std::string(127, 'x') + "(*." + std::string(271, 'x') + ")" + '\0' + "*." +
                          std::string(271, 'x') + '\0' + '\0');
}

TEST_F(FileDialogsTest, ImportAsksForAnExistingSceneFileByName)
{
    script({"file D:\\Scenes\\show.QVM"});
    std::string name = "previous";
    ASSERT_TRUE(importFile(name));
    EXPECT_EQ(name, "show.QVM");
    // The name alone opens the file: the dialog made its folder the current one of the dialog layer (the host's
    // working folder stays as it was).
    std::FILE* f = platform::openFile(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_THAT(transcript(), Contains(::testing::StartsWith(
                                  "open file dialog owner window \"Ostrand Stripline\" title \"Import File\"")));
    // The flag and buffer values are compared exactly as the transcript prints them. Import shows
    // "none" for its first buffer, where export shows 1024.
    EXPECT_THAT(transcript(),
                Contains(::testing::HasSubstr("default extension \"QVM\" flags 0x1804 buffers none/1024")));
    EXPECT_THAT(transcript(), Contains("  filter 1 \"Scene Memory(*.QVM)\" \"*.QVM\" (selected)"));
    EXPECT_THAT(transcript(), Contains("  filter 2 \"all(*.*)\" \"*.*\""));
    EXPECT_THAT(desktop().ui().errors(), IsEmpty());
}

TEST_F(FileDialogsTest, ImportOutcomes)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> script;
        bool chosen;
        const char* fileName;
    };
    // A refused path brings up a message box, answered OK, and then the dialog again, which is
    // cancelled. remaining() of 0 proves every scripted answer was used, so a missing or extra
    // prompt fails the case.
    const Case cases[] = {
        {"cancelled", {"file-cancel"}, false, "previous"},
        {"typed without extension", {"file D:\\Scenes\\show"}, true, "show.QVM"},
        {"a missing file is refused, then cancelled",
         {"file D:\\Scenes\\gone.QVM", "msgbox OK", "file-cancel"},
         false,
         "previous"},
        {"a missing folder is refused", {"file D:\\Nowhere\\show.QVM", "msgbox OK", "file-cancel"}, false, "previous"},
        {"any file under all files", {"file D:\\Export\\vocals.QVH"}, true, "vocals.QVH"},
    };
    for (const auto& c : cases) {
        // gtest already runs SetUp and TearDown around the whole body; calling them for each case
        // gives every case a fresh folder and desktop.
        SetUp();
        for (const char* line : c.script)
            ASSERT_TRUE(ui().parseLine(line)) << c.name;
        std::string name = "previous";
        EXPECT_EQ(importFile(name), c.chosen) << c.name;
        EXPECT_EQ(name, c.fileName) << c.name;
        EXPECT_EQ(ui().remaining(), 0u) << c.name;
        EXPECT_THAT(desktop().ui().errors(), IsEmpty()) << c.name;
        TearDown();
    }
}

TEST_F(FileDialogsTest, ExportProposesUntitledAndAddsTheExtension)
{
    // "mix" has no extension, so the dialog appends QVH. The desktop's own current folder moves to
    // D:\Export, while the process's folder does not.
    script({"file D:\\Export\\mix"});
    std::string name;
    ASSERT_TRUE(exportFile(name));
    EXPECT_EQ(name, "mix.QVH");
    EXPECT_TRUE(fs::equivalent(fs::current_path(), mStartFolder)) << "the host's working folder is left alone";
    EXPECT_EQ(desktop().currentFolder(), "D:\\Export");
    EXPECT_THAT(transcript(), Contains(::testing::HasSubstr("name \"untitled\" default extension \"QVH\" flags 0x806 "
                                                            "buffers 1024/1024")));
    EXPECT_THAT(transcript(), Contains("  filter 1 \"Channel Library(*.QVH)\" \"*.QVH\" (selected)"));
    EXPECT_THAT(transcript(), ::testing::Not(Contains(::testing::HasSubstr("all(*.*)"))));
}

TEST_F(FileDialogsTest, ExportAsksBeforeReplacingAFile)
{
    const struct
    {
        const char* answer;
        bool chosen;
    } cases[] = {{"msgbox Yes", true}, {"msgbox No", false}};
    for (const auto& c : cases) {
        SetUp();
        script({"file D:\\Export\\vocals", c.answer});
        if (!c.chosen)
            script({"file-cancel"});
        std::string name = "kept";
        EXPECT_EQ(exportFile(name), c.chosen) << c.answer;
        EXPECT_EQ(name, c.chosen ? "vocals.QVH" : "kept") << c.answer;
        EXPECT_THAT(transcript(), Contains("messagebox owner window \"Ostrand Stripline\" caption \"Export File\" text "
                                           "\"vocals.QVH already exists.\\nDo you want to replace it?\" [Yes No] "
                                           "warning"))
            << c.answer;
        EXPECT_EQ(ui().remaining(), 0u) << c.answer;
        TearDown();
    }
}

TEST_F(FileDialogsTest, NoTypesShowNoDialog)
{
    CMyFileDialog dialog(nullptr, owner);
    std::string name = "kept";
    // A zero or negative count, or a null type list, returns false before any dialog appears, so
    // the transcript stays empty and the name is untouched.
    EXPECT_FALSE(dialog.open("Import File", 0, &kSceneFileType, name));
    EXPECT_FALSE(dialog.save("Export File", 1, nullptr, name));
    EXPECT_FALSE(dialog.save("Export File", -3, &kChannelLibraryFileType, name));
    EXPECT_EQ(name, "kept");
    EXPECT_THAT(transcript(), IsEmpty());
}

TEST_F(FileDialogsTest, ErrorBoxShowsTheFileErrorWithTheStopIcon)
{
    char text[64];
    // fileErrorText writes the message for the code into the buffer and reports success.
    ASSERT_TRUE(fileErrorText(kFileOpenFailed, text, sizeof text));
    script({"msgbox OK"});
    showErrorBox(owner, "Import Error", text);
    // ElementsAre requires exactly the box and its answer, in this order, and nothing else.
    EXPECT_THAT(transcript(), ElementsAre("messagebox owner window \"Ostrand Stripline\" caption \"Import Error\" text "
                                          "\"Failed to open file!\" [OK] error",
                                          "messagebox answer OK"));
    EXPECT_EQ(ui().remaining(), 0u);
}

TEST_F(FileDialogsTest, FilesAreNotTaggedHere)
{
    const std::uint32_t type = 0x5156485F;    // "QVH_"
    const std::uint32_t creator = 0x51564352; // "QVCR"
    // Tagging is refused for an existing file and for a null path alike.
    EXPECT_FALSE(setFileTypeCreator((mRoot / "D" / "Export" / "vocals.QVH").c_str(), type, creator));
    EXPECT_FALSE(setFileTypeCreator(nullptr, type, creator));
}

} // namespace
