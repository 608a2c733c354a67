// The common file dialogs: the person's answer checked against the flags, the caller's buffers and the current
// folder, over a scratch drive D.
#include "Desktop.h"
#include "Files.h"
#include "Win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using platform::desktop;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

// Pairs of display text and pattern, each ending in NUL; the explicit trailing NUL and the
// literal's own terminator end the list, which the transcript shows as filters 1 and 2.
const char kFilter[] = "Scene Memory(*.QVM)\0*.QVM\0all(*.*)\0*.*\0";

class FileDialogTest : public ::testing::Test
{
protected:
    // Each test starts from a reset desktop, a scratch drive D holding the folders Scenes and
    // My.Folder and the file Scenes\show.QVM, an owner window named "Editor", and a request that
    // most tests only adjust.
    void SetUp() override
    {
        desktop().reset();
        mStartFolder = fs::current_path();
        // The process id and test name keep separate runs and tests from sharing one scratch
        // folder.
        mRoot = fs::path(::testing::TempDir()) / ("filedialog-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything a previous run with the same id and name left behind, and anything an
        // earlier case's SetUp made when a test calls SetUp again.
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "D" / "Scenes");
        fs::create_directories(mRoot / "D" / "My.Folder");
        std::ofstream(mRoot / "D" / "Scenes" / "show.QVM") << "scene";
        // Windows paths on D now reach the scratch folder, so "D:\\Scenes\\show.QVM" is the file
        // written above.
        desktop().drives().map('D', mRoot / "D");
        owner = desktop().addWindow("Editor", {0, 0, 541, 416});
        // Zeroed buffers let a cancelled or failed dialog be checked by comparing them with the
        // empty string.
        std::memset(file, 0, sizeof file);
        std::memset(title, 0, sizeof title);
        ofn = {};
        // A wrong size makes the dialog refuse the request with CDERR_STRUCTSIZE (see
        // BadRequestsAskNobody).
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = kFilter;
        // The index is 1-based, so filter pair 1 (the QVM filter) is shown as selected.
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        // Reported as "buffers 64/32" in the transcript; the buffer-size test shrinks these.
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        // Relative names are resolved against this folder, so the answer "show" becomes
        // D:\Scenes\show.QVM.
        ofn.lpstrInitialDir = "D:\\Scenes";
        // Given without a dot; a name without an extension gets ".QVM" added, while "notes.txt"
        // keeps its own.
        ofn.lpstrDefExt = "QVM";
    }
    void TearDown() override
    {
        // Restores the host's working folder in case a dialog changed it, before the scratch
        // folder is deleted.
        fs::current_path(mStartFolder);
        fs::remove_all(mRoot);
    }
    // The queue of scripted answers that the next dialogs and message boxes consume in order.
    static platform::ScriptedUserInterface& ui() { return *desktop().script(); }
    // Every line the dialogs and message boxes wrote while they were shown.
    static const std::vector<std::string>& transcript() { return desktop().ui().transcript(); }
    void script(std::initializer_list<const char*> lines)
    {
        // ASSERT_TRUE here returns only from this helper, so the calling test keeps running after
        // a line fails to parse.
        for (const char* line : lines)
            ASSERT_TRUE(ui().parseLine(line)) << line;
    }
    // Keeps only the transcript lines of message boxes, so each case can count the warnings it
    // caused.
    std::vector<std::string> messageBoxes() const
    {
        std::vector<std::string> boxes;
        for (const auto& line : transcript())
            if (line.starts_with("messagebox owner"))
                boxes.push_back(line);
        return boxes;
    }

    fs::path mStartFolder;
    fs::path mRoot;
    HWND owner = nullptr;
    // 64 bytes hold the longest path the tests use; BuffersTooSmallFailWithoutCutting sets smaller
    // limits through nMaxFile.
    char file[64];
    char title[32];
    OPENFILENAMEA ofn;
};

TEST_F(FileDialogTest, AnswersAreCheckedCompletedAndCopied)
{
    // One dialog call: its flags, the scripted answers, and the expected return value, buffer
    // contents and number of message boxes.
    struct Case
    {
        const char* name;
        bool save;
        DWORD flags;
        std::vector<const char*> script;
        BOOL result;
        const char* file;  // lpstrFile after the call
        const char* title; // lpstrFileTitle
        int boxes;         // message boxes shown
    };
    const Case cases[] = {
        {"open an existing file",
         false,
         OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
         {"file D:\\Scenes\\show.QVM"},
         TRUE,
         "D:\\Scenes\\show.QVM",
         "show.QVM",
         0},
        {"open a name relative to the folder, extension added",
         false,
         OFN_FILEMUSTEXIST,
         {"file show"},
         TRUE,
         "D:\\Scenes\\show.QVM",
         "show.QVM",
         0},
        {"open a missing file, then cancel",
         false,
         OFN_FILEMUSTEXIST,
         {"file gone.QVM", "msgbox OK", "file-cancel"},
         FALSE,
         "",
         "",
         1},
        {"open a missing file, then an existing one",
         false,
         OFN_FILEMUSTEXIST,
         {"file gone.QVM", "msgbox OK", "file show.QVM"},
         TRUE,
         "D:\\Scenes\\show.QVM",
         "show.QVM",
         1},
        {"open from a folder that does not exist",
         false,
         OFN_PATHMUSTEXIST,
         {"file D:\\Nowhere\\a.QVM", "msgbox OK", "file-cancel"},
         FALSE,
         "",
         "",
         1},
        {"open from a drive that does not exist",
         false,
         OFN_PATHMUSTEXIST,
         {"file Q:\\a.QVM", "msgbox OK", "file-cancel"},
         FALSE,
         "",
         "",
         1},
        {"open anything without checks", false, 0, {"file new.QVM"}, TRUE, "D:\\Scenes\\new.QVM", "new.QVM", 0},
        {"save a new name, extension added",
         true,
         OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
         {"file mix"},
         TRUE,
         "D:\\Scenes\\mix.QVM",
         "mix.QVM",
         0},
        {"save over a file, declined, then a new name",
         true,
         OFN_OVERWRITEPROMPT,
         {"file show", "msgbox No", "file take2.QVM"},
         TRUE,
         "D:\\Scenes\\take2.QVM",
         "take2.QVM",
         1},
        {"save over a file, accepted",
         true,
         OFN_OVERWRITEPROMPT,
         {"file show.QVM", "msgbox Yes"},
         TRUE,
         "D:\\Scenes\\show.QVM",
         "show.QVM",
         1},
        {"save over a file without the prompt",
         true,
         0,
         {"file show.QVM"},
         TRUE,
         "D:\\Scenes\\show.QVM",
         "show.QVM",
         0},
        {"a dot in the folder is no extension",
         true,
         OFN_PATHMUSTEXIST,
         {"file D:\\My.Folder\\take"},
         TRUE,
         "D:\\My.Folder\\take.QVM",
         "take.QVM",
         0},
        {"a name with its own extension keeps it",
         true,
         0,
         {"file notes.txt"},
         TRUE,
         "D:\\Scenes\\notes.txt",
         "notes.txt",
         0},
        {"a folder alone is no choice", true, 0, {"file D:\\Scenes\\", "file-cancel"}, FALSE, "", "", 0},
        {"nobody answers", false, OFN_FILEMUSTEXIST, {}, FALSE, "", "", 0},
    };
    // Each case gets a fresh desktop and scratch drive; the fixture's own SetUp and TearDown
    // around the test body run once more, which only repeats the cleanup.
    for (const auto& c : cases) {
        SetUp();
        for (const char* line : c.script)
            ASSERT_TRUE(ui().parseLine(line)) << c.name;
        // Flags are the only field that differs between cases; everything else comes from SetUp.
        ofn.Flags = c.flags;
        const BOOL result = c.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_STREQ(file, c.file) << c.name;
        EXPECT_STREQ(title, c.title) << c.name;
        // A rejected answer shows a message box and the dialog then waits for another answer,
        // which is why these cases script "msgbox" then a second "file" line.
        EXPECT_EQ(static_cast<int>(messageBoxes().size()), c.boxes) << c.name;
        // Every scripted line must be used; a leftover means the dialog stopped asking earlier
        // than the case expects.
        EXPECT_EQ(ui().remaining(), 0u) << c.name;
        // A cancel, or an empty script, is no error, so the extended error stays 0.
        if (!result)
            EXPECT_EQ(CommDlgExtendedError(), 0u) << c.name;
        else
            EXPECT_EQ(std::string(file + ofn.nFileOffset), c.title) << c.name;
        TearDown();
    }
}

TEST_F(FileDialogTest, TheQuestionsAreThoseOfTheSystemDialogs)
{
    // "gone" has no extension, so the warning names "gone.QVM" after the default extension is
    // added.
    script({"file gone", "msgbox OK", "file-cancel"});
    ofn.Flags = OFN_FILEMUSTEXIST;
    ofn.lpstrTitle = "Import File";
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_THAT(messageBoxes(), Contains("messagebox owner window \"Editor\" caption \"Import File\" text "
                                         "\"gone.QVM\\nFile not found.\\nCheck the file name and try again.\" [OK] "
                                         "warning"));
    // The first call used up its three answers, so this script starts an empty queue.
    script({"file show", "msgbox No", "file-cancel"});
    ofn.Flags = OFN_OVERWRITEPROMPT;
    // With no title of its own, the save dialog's caption falls back to "Save As".
    ofn.lpstrTitle = nullptr;
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_THAT(messageBoxes(), Contains("messagebox owner window \"Editor\" caption \"Save As\" text \"show.QVM "
                                         "already exists.\\nDo you want to replace it?\" [Yes No] warning"));
}

TEST_F(FileDialogTest, TheTranscriptShowsWhatWasAsked)
{
    // A name already in the buffer is shown as the dialog's starting name.
    std::strcpy(file, "untitled");
    ofn.lpstrTitle = "Export File";
    // These flags make 0x806 in the transcript: OFN_OVERWRITEPROMPT 0x2, OFN_HIDEREADONLY 0x4,
    // OFN_PATHMUSTEXIST 0x800.
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    script({"file-cancel"});
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_THAT(transcript(), Contains("save file dialog owner window \"Editor\" title \"Export File\" folder "
                                       "\"D:\\\\Scenes\" name \"untitled\" default extension \"QVM\" flags 0x806 "
                                       "buffers 64/32"));
    // Filter 1 is marked selected because SetUp sets nFilterIndex to 1.
    EXPECT_THAT(transcript(), Contains("  filter 1 \"Scene Memory(*.QVM)\" \"*.QVM\" (selected)"));
    EXPECT_THAT(transcript(), Contains("  filter 2 \"all(*.*)\" \"*.*\""));
    EXPECT_THAT(transcript(), Contains("file dialog cancelled"));
    EXPECT_STREQ(file, "untitled"); // a cancel leaves the buffers alone
}

TEST_F(FileDialogTest, TheChosenFolderBecomesCurrentUnlessAskedNotTo)
{
    script({"file D:\\Scenes\\show.QVM"});
    // With no full-path buffer only lpstrFileTitle is filled, so the relative title must be
    // resolved against the desktop's current folder.
    ofn.lpstrFile = nullptr; // a name alone is enough to open the file afterwards
    ofn.nMaxFile = 0;
    ofn.Flags = OFN_FILEMUSTEXIST;
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_STREQ(title, "show.QVM");
    // Only the simulated desktop's folder moves; the test process's own working folder stays put.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), mStartFolder)) << "the host's working folder is left alone";
    // localPath resolves "show.QVM" against D:\Scenes, the desktop's current folder, so the
    // scratch file is found.
    EXPECT_TRUE(std::ifstream(platform::localPath(title)).good());
    EXPECT_EQ(desktop().currentFolder(), "D:\\Scenes");

    // The next dialog starts there; a dialog told not to change the folder leaves it.
    ofn.lpstrInitialDir = nullptr;
    script({"file ..\\My.Folder\\x"});
    ofn.Flags = OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_STREQ(title, "x.QVM");
    // OFN_NOCHANGEDIR keeps the folder set by the first dialog.
    EXPECT_EQ(desktop().currentFolder(), "D:\\Scenes");
    EXPECT_TRUE(fs::equivalent(fs::current_path(), mStartFolder));
    EXPECT_THAT(desktop().ui().errors(), IsEmpty());
}

TEST_F(FileDialogTest, FilterIndexComesBackAsChosen)
{
    // The answer chooses the file together with the second filter pair, whatever index the request
    // started with.
    ui().chooseFile("D:\\Scenes\\show.QVM", 1);
    ofn.nFilterIndex = 7; // out of range: the first filter
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    // nFileExtension points past the last dot: in "D:\\Scenes\\show.QVM" that is offset 15,
    // leaving "QVM".
    EXPECT_EQ(std::string(file + ofn.nFileExtension), "QVM");
}

TEST_F(FileDialogTest, BuffersTooSmallFailWithoutCutting)
{
    struct Case
    {
        DWORD fileSize, titleSize;
    };
    // The full path needs 19 bytes (18 characters and a NUL) and the title 9; {64, 8} fails only
    // on the title, {10, 32} and {1, 32} on the path.
    for (const Case c : {Case{64, 8}, Case{10, 32}, Case{1, 32}}) {
        // Each size gets a fresh drive and desktop, as in the first test.
        SetUp();
        ofn.nMaxFile = c.fileSize;
        ofn.nMaxFileTitle = c.titleSize;
        script({"file D:\\Scenes\\show.QVM"});
        EXPECT_FALSE(GetOpenFileNameA(&ofn));
        // All three fail the same way; nothing is truncated to fit.
        EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
        EXPECT_STREQ(title, "");
        // A path buffer this large was not the one too small, so it stays empty.
        if (c.fileSize >= 20)
            EXPECT_STREQ(file, "");
        else if (c.fileSize >= 2) {
            // A path buffer of at least 2 bytes receives the needed size as a 16-bit count in its
            // first two bytes: 19 here; a 1-byte buffer has no room for it and is not checked.
            WORD need = 0;
            std::memcpy(&need, file, sizeof need);
            EXPECT_EQ(need, std::strlen("D:\\Scenes\\show.QVM") + 1);
        }
        TearDown();
    }
}

TEST_F(FileDialogTest, BadRequestsAskNobody)
{
    script({"file D:\\Scenes\\show.QVM"});
    // Any size other than sizeof(OPENFILENAMEA) is refused before anything is shown.
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    // A null request is reported the same way as a wrong size.
    EXPECT_FALSE(GetSaveFileNameA(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    ofn.lStructSize = sizeof ofn;
    // A handle no window was created for; the dialog fails before it asks.
    ofn.hwndOwner = reinterpret_cast<HWND>(std::uintptr_t{0x4321});
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_DIALOGFAILURE);
    // The scripted answer is still waiting, proving no dialog consumed it.
    EXPECT_EQ(ui().remaining(), 1u);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "Only\0*.x\0"; // the literal adds the closing NUL
    // Drops that unused answer so the cancel below is the next one consumed.
    ui().clearScript();
    script({"file-cancel"});
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_THAT(transcript(), Contains("  filter 1 \"Only\" \"*.x\" (selected)"));
}

} // namespace
