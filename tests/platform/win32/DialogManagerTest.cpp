// The dialog manager, windows, message boxes, list views, the folder browser and string resources, driven by a
// script as a person would drive them.
#include "Desktop.h"
#include "Win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using platform::desktop;
using platform::DialogItemTemplate;
using platform::DialogResource;
using platform::DialogTemplate;
using platform::DlgItemKind;
using platform::StringResource;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Positions and sizes are x, y, width and height in dialog units. Item 20 is an auto check box, 30
// a plain one that never changes its own state, and 50 a static that sends no command.
constexpr DialogItemTemplate kItems[] = {
    {1, DlgItemKind::Button, BS_DEFPUSHBUTTON, "OK", 10, 60, 40, 14},
    {20, DlgItemKind::Button, BS_AUTOCHECKBOX, "Auto", 10, 10, 60, 10},
    {30, DlgItemKind::Button, BS_CHECKBOX, "Plain", 10, 24, 60, 10},
    {40, DlgItemKind::ListView, LVS_REPORT, "", 80, 10, 100, 40},
    {50, DlgItemKind::Static, SS_LEFT, "Label", 10, 40, 60, 10},
};
// The caption is placed at (4, 8) in dialog units. Under the 8-point font that is (6, 13) pixels
// from the owner's corner, and 200 by 80 units become 300 by 130 pixels.
constexpr DialogTemplate kDialog{WS_POPUP | WS_CAPTION, 4, 8, 200, 80, "Test", "MS Sans Serif", 8, kItems};
// Centred and visible with no caption. This template is only in English, yet the test creates it
// under French.
constexpr DialogTemplate kCentred{
    WS_POPUP | DS_CENTER | WS_VISIBLE, 0, 0, 100, 80, nullptr, "MS Sans Serif", 8, kItems};
constexpr DialogTemplate kGerman{WS_POPUP | WS_CAPTION, 4, 8, 200, 80, "Prüfung", "MS Sans Serif", 8, kItems};
// Dialog 100 comes in two languages and 101 in one. The last entry has id 0 and is found by its
// name, which the test looks up in lower case.
constexpr DialogResource kDialogs[] = {
    {100, nullptr, LANG_ENGLISH_US, &kDialog},
    {100, nullptr, LANG_GERMAN_GERMANY, &kGerman},
    {101, nullptr, LANG_ENGLISH_US, &kCentred},
    {0, "NAMED", LANG_ENGLISH_US, &kDialog},
};
// String 1 is in both languages, and string 2 is only in English so that German falls back to it.
constexpr StringResource kStrings[] = {
    {1, LANG_ENGLISH_US, "Hello"},
    {1, LANG_GERMAN_GERMANY, "Grüße"},
    {2, LANG_ENGLISH_US, "English only"},
};
constexpr platform::ResourceModule kModule{"LayerTest.dll", kDialogs, kStrings};
// A registration at namespace scope keeps the module known for the whole run. The fixture finds it
// by a differently cased file name.
const platform::ModuleRegistration kRegistration(kModule);

// What the dialog procedure received, and what it does.
struct Received
{
    std::vector<std::string> messages;
    bool endOnInit = false;
    bool handleClose = false;
};
Received gReceived;

// Logs every message it receives. OK (id 1) ends the dialog with 10 plus check box 20's state, so
// 11 when checked. IDCANCEL ends it with 99.
INT_PTR recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        gReceived.messages.push_back("init");
        if (gReceived.endOnInit)
            EndDialog(dialog, 42);
        return TRUE;
    case WM_COMMAND:
        gReceived.messages.push_back("command " + std::to_string(LOWORD(wParam)));
        if (LOWORD(wParam) == 1 || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam) == 1 ? 10 + IsDlgButtonChecked(dialog, 20) : 99);
        return TRUE;
    case WM_CLOSE:
        gReceived.messages.push_back("close");
        if (gReceived.handleClose)
            EndDialog(dialog, 77);
        // Returning FALSE leaves WM_CLOSE unhandled, and the close then reaches the procedure as
        // command IDCANCEL (2), as the first close case expects.
        return gReceived.handleClose ? TRUE : FALSE;
    case WM_DESTROY:
        gReceived.messages.push_back("destroy");
        return TRUE;
    }
    return FALSE;
}

class DialogManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resetting discards the previous test's windows, answers, transcript and errors.
        desktop().reset();
        gReceived = {};
    }
    static platform::ScriptedUserInterface& ui() { return *desktop().script(); }
    static HINSTANCE module() { return GetModuleHandleA("layertest.DLL"); }
    // Runs dialog `id` modally without an owner and returns the value given to EndDialog, or -1
    // when the dialog is closed for an error.
    static INT_PTR run(int id = 100)
    {
        return DialogBoxParamA(module(), MAKEINTRESOURCEA(id), nullptr, recordingProc, 0);
    }
};

// Click 20 toggles the auto box and sends its command. Click 30 sends a command without checking.
// Click 50 on the static produces no command. OK then ends with 10 + 1 = 11, the window is
// destroyed and nothing stays in the z-order.
TEST_F(DialogManagerTest, ClicksReachTheProcedureAndAutoCheckBoxesToggle)
{
    ui().click(20);
    ui().click(30);
    ui().click(50);
    ui().click(1);
    EXPECT_EQ(run(), 11);
    EXPECT_THAT(gReceived.messages, ElementsAre("init", "command 20", "command 30", "command 1", "destroy"));
    EXPECT_THAT(desktop().ui().transcript(), Contains("check item 20 of dialog 100 = 1"));
    EXPECT_THAT(desktop().ui().transcript(), Contains("end dialog 100 = 11"));
    EXPECT_THAT(desktop().ui().errors(), IsEmpty());
    EXPECT_THAT(desktop().zOrder(), IsEmpty());
}

// The second check finds box 20 already checked and clicks nothing, so only one "command 20" is
// logged.
TEST_F(DialogManagerTest, CheckClicksOnlyWhenTheStateDiffers)
{
    ui().check(20, true);
    ui().check(20, true);
    ui().click(1);
    EXPECT_EQ(run(), 11);
    EXPECT_THAT(gReceived.messages, ElementsAre("init", "command 20", "command 1", "destroy"));
}

// An unhandled close turns into command 2 and ends with 99. A handled close ends with 77 without
// that command. Esc sends command 2 directly.
TEST_F(DialogManagerTest, CloseBoxAndEscGoThroughTheCancelCommand)
{
    struct Case
    {
        const char* answer;
        bool handleClose;
        INT_PTR result;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"close", false, 99, {"init", "close", "command 2", "destroy"}},
        {"close", true, 77, {"init", "close", "destroy"}},
        {"esc", false, 99, {"init", "command 2", "destroy"}},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh desktop and a fresh record, so the loop calls SetUp itself.
        SetUp();
        gReceived.handleClose = c.handleClose;
        ASSERT_TRUE(ui().parseLine(c.answer));
        EXPECT_EQ(run(), c.result) << c.answer;
        EXPECT_EQ(gReceived.messages, c.messages) << c.answer;
    }
}

// Without answers the dialog ends with -1 instead of waiting. An answer of the wrong kind is not
// consumed, so one stays. An unknown item or list row is logged and skipped, the click on OK still
// ends the dialog, and it ends with 10 because box 20 was never checked.
TEST_F(DialogManagerTest, ADialogWithoutAnswersClosesWithAnErrorInsteadOfWaiting)
{
    EXPECT_EQ(run(), -1);
    EXPECT_THAT(desktop().ui().errors(), ElementsAre("script ran out in dialog 100"));
    EXPECT_THAT(desktop().zOrder(), IsEmpty());

    SetUp();
    ui().answerMessageBox(IDOK);
    EXPECT_EQ(run(), -1);
    EXPECT_THAT(desktop().ui().errors(), ElementsAre("script answer 'msgbox' does not fit in dialog 100"));
    EXPECT_EQ(ui().remaining(), 1u);

    SetUp();
    ui().click(4711);
    ui().listCheck(40, 3, true);
    ui().click(1);
    EXPECT_EQ(run(), 10);
    EXPECT_THAT(desktop().ui().errors(),
                ElementsAre("no item 4711 in dialog 100", "no list item 3 in item 40 of dialog 100"));
}

// EndDialog inside WM_INITDIALOG returns 42 before the dialog is shown, so the scripted click is
// never consumed.
TEST_F(DialogManagerTest, EndingDuringInitialisationAsksNothing)
{
    gReceived.endOnInit = true;
    ui().click(1);
    EXPECT_EQ(run(), 42);
    EXPECT_EQ(ui().remaining(), 1u);
    EXPECT_THAT(desktop().ui().transcript(), ::testing::Not(Contains(HasSubstr("show"))));
}

TEST_F(DialogManagerTest, TemplatesComeInTheDesktopsLanguageInDialogUnits)
{
    const HWND owner = desktop().addWindow("Owner", {100, 50, 600, 450});
    desktop().setLanguage(LANG_GERMAN_GERMANY);
    const HWND dialog = CreateDialogParamA(module(), MAKEINTRESOURCEA(100), owner, recordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    char caption[32];
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Prüfung");
    RECT r{};
    GetWindowRect(dialog, &r);
    // 8-point dialog units are 6/4 by 13/8 pixels, placed from the owner's corner.
    EXPECT_EQ(r.left, 106);
    EXPECT_EQ(r.top, 63);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 130);
    GetWindowRect(GetDlgItem(dialog, 1), &r);
    EXPECT_EQ(r.left, 106 + 15);
    EXPECT_EQ(r.top, 63 + 97);
    EXPECT_FALSE(IsWindowVisible(dialog)) << "no WS_VISIBLE in the template";
    EXPECT_TRUE(DestroyWindow(dialog));

    desktop().setLanguage(LANG_FRENCH_FRANCE);
    const HWND centred = CreateDialogParamA(module(), MAKEINTRESOURCEA(101), nullptr, recordingProc, 0);
    GetWindowRect(centred, &r);
    // The two horizontal edges summing to the screen width means the window's middle is the
    // screen's middle. The vertical edges are checked the same way.
    EXPECT_EQ(r.left + r.right, desktop().screenWidth());
    EXPECT_EQ(r.top + r.bottom, desktop().screenHeight());
    EXPECT_TRUE(IsWindowVisible(centred));

    EXPECT_NE(CreateDialogParamA(module(), "named", nullptr, recordingProc, 0), nullptr);
    // An unknown id gives null with ERROR_RESOURCE_NAME_NOT_FOUND. A null instance finds nothing
    // either.
    EXPECT_EQ(CreateDialogParamA(module(), MAKEINTRESOURCEA(999), nullptr, recordingProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(100), nullptr, recordingProc, 0), nullptr);
    EXPECT_EQ(GetModuleHandleA("Missing.dll"), nullptr);
}

TEST_F(DialogManagerTest, StringsAreCutToTheBufferAndFallBackToEnglish)
{
    struct Case
    {
        LANGID language;
        UINT id;
        int size;
        const char* expected;
    };
    const Case cases[] = {
        {LANG_ENGLISH_US, 1, 64, "Hello"},
        {LANG_ENGLISH_US, 1, 3, "He"},
        {LANG_GERMAN_GERMANY, 1, 64, "Grüße"},
        {LANG_GERMAN_GERMANY, 1, 4, "Gr"}, // "ü" does not fit whole in the last byte
        {LANG_GERMAN_GERMANY, 2, 64, "English only"},
        {LANG_JAPANESE_JAPAN, 1, 64, "Hello"},
        {LANG_ENGLISH_US, 3, 64, ""},
    };
    // The buffer is filled with 'x' beforehand, so the string comparison also proves a terminating
    // NUL was written. The return counts bytes without it, e.g. 2 for "He" in a 3-byte buffer.
    for (const auto& c : cases) {
        desktop().setLanguage(c.language);
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        const int n = LoadStringA(module(), c.id, buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.id << " " << c.size;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    }
    char untouched = 'x';
    // A buffer size of 0 writes nothing and returns 0.
    EXPECT_EQ(LoadStringA(module(), 1, &untouched, 0), 0);
    EXPECT_EQ(untouched, 'x');
}

// A new window goes on top. A topmost window stays above windows created later. Clearing topmost
// leaves the order alone. HWND_TOP raises b, and the same call moves and sizes it: bottom = 6 + 60
// = 66.
TEST_F(DialogManagerTest, ZOrderKeepsTopmostWindowsAboveAndOwnedWindowsGoWithTheirOwner)
{
    const HWND a = desktop().addWindow("A", {10, 10, 100, 100});
    const HWND b = desktop().addWindow("B", {10, 10, 100, 100});
    const HWND c = desktop().addWindow("C", {10, 10, 100, 100});
    EXPECT_THAT(desktop().zOrder(), ElementsAre(c, b, a));
    SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const HWND d = desktop().addWindow("D", {10, 10, 100, 100});
    EXPECT_THAT(desktop().zOrder(), ElementsAre(a, d, c, b));
    SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_THAT(desktop().zOrder(), ElementsAre(a, d, c, b));
    SetWindowPos(b, HWND_TOP, 5, 6, 50, 60, 0);
    EXPECT_THAT(desktop().zOrder(), ElementsAre(b, a, d, c));
    RECT r{};
    GetWindowRect(b, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.bottom, 66);

    std::vector<HWND> seen;
    // The enumeration walks from the top down and stops as soon as the callback returns FALSE,
    // here once two windows are collected.
    EnumWindows(
        [](HWND w, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return static_cast<BOOL>(reinterpret_cast<std::vector<HWND>*>(p)->size() < 2);
        },
        reinterpret_cast<LPARAM>(&seen));
    EXPECT_THAT(seen, ElementsAre(b, a));

    // Destroying owner c also destroys the dialog it owns. A second destroy fails, and
    // SetWindowPos on the dead handle reports ERROR_INVALID_WINDOW_HANDLE.
    const HWND owned = CreateDialogParamA(module(), MAKEINTRESOURCEA(101), c, recordingProc, 0);
    EXPECT_TRUE(DestroyWindow(c));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(DestroyWindow(c));
    EXPECT_FALSE(SetWindowPos(c, nullptr, 0, 0, 0, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// Without a scripted answer the box takes the least committing button: Cancel for OK/Cancel, No
// for Yes/No, OK when it is the only button. Each such fallback logs one error.
TEST_F(DialogManagerTest, MessageBoxesTakeTheScriptedAnswerOrTheSafestOne)
{
    struct Case
    {
        UINT type;
        std::optional<int> scripted;
        int expected;
    };
    const Case cases[] = {
        {MB_OKCANCEL | MB_ICONWARNING, IDOK, IDOK},
        {MB_OKCANCEL, std::nullopt, IDCANCEL},
        {MB_YESNO, std::nullopt, IDNO},
        {MB_OK, std::nullopt, IDOK},
    };
    for (const auto& c : cases) {
        SetUp();
        if (c.scripted)
            ui().answerMessageBox(*c.scripted);
        EXPECT_EQ(MessageBoxA(nullptr, "Text", nullptr, c.type), c.expected);
        EXPECT_EQ(desktop().ui().errors().size(), c.scripted ? 0u : 1u);
    }
    // A null owner and a null caption appear in the transcript as "none" and "".
    EXPECT_THAT(desktop().ui().transcript(), Contains("messagebox owner none caption \"\" text \"Text\" [OK]"));
}

TEST_F(DialogManagerTest, ListViewsKeepItemsTextsAndChecks)
{
    const HWND dialog = CreateDialogParamA(module(), MAKEINTRESOURCEA(100), nullptr, recordingProc, 0);
    const HWND list = GetDlgItem(dialog, 40);
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES);
    for (const char* text : {"first", "second entry"}) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = ListView_GetItemCount(list);
        item.pszText = const_cast<char*>(text);
        EXPECT_EQ(ListView_InsertItem(list, &item), item.iItem);
    }
    EXPECT_EQ(ListView_GetItemCount(list), 2);
    EXPECT_TRUE(ListView_SetCheckState(list, 1, TRUE));
    EXPECT_FALSE(ListView_GetCheckState(list, 0));
    EXPECT_TRUE(ListView_GetCheckState(list, 1));
    char text[8];
    // "second entry" is cut to the 7 bytes that fit beside the NUL, and 7 is returned.
    EXPECT_EQ(ListView_GetItemText(list, 1, 0, text, sizeof text), 7);
    EXPECT_STREQ(text, "second ");
    // A row past the end returns a negative count. A row that does not exist cannot be checked or
    // read.
    EXPECT_LT(ListView_GetItemText(list, 2, 0, text, sizeof text), 0);
    EXPECT_FALSE(ListView_SetCheckState(list, 5, TRUE));
    EXPECT_FALSE(ListView_GetCheckState(list, -1));
    EXPECT_EQ(ListView_InsertItem(list, nullptr), -1);
    DestroyWindow(dialog);
}

// On BFFM_INITIALIZED the callback asks the browser to select the path passed as lParam. TRUE
// marks that value as a path string, and the transcript records the request.
int selectOnInit(HWND browser, UINT message, LPARAM, LPARAM data)
{
    if (message == BFFM_INITIALIZED)
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

TEST_F(DialogManagerTest, FolderBrowserAnswersFromTheScript)
{
    char display[MAX_PATH];
    BROWSEINFOA info{};
    info.pszDisplayName = display;
    info.lpfn = selectOnInit;
    info.lParam = reinterpret_cast<LPARAM>("D:\\");
    const std::string longPath = "D:\\" + std::string(300, 'p');
    // The four answers are consumed in order by the four browser calls below. A fifth call finds
    // none and logs the single error.
    ui().chooseFolder("D:\\Audio\\Plugins");
    ui().cancelFolder();
    ui().chooseFolderWithoutPath();
    ui().chooseFolder(longPath);

    char path[MAX_PATH];
    PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info);
    ASSERT_NE(item, nullptr);
    // The display name receives only the last path component.
    EXPECT_STREQ(display, "Plugins");
    EXPECT_TRUE(SHGetPathFromIDListA(item, path));
    EXPECT_STREQ(path, "D:\\Audio\\Plugins");
    CoTaskMemFree(item);
    EXPECT_FALSE(SHGetPathFromIDListA(item, path)) << "a freed item is no longer known";

    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);

    // An item without a path is still returned, but it resolves to false and an empty string.
    item = SHBrowseForFolderA(&info);
    EXPECT_FALSE(SHGetPathFromIDListA(item, path));
    EXPECT_STREQ(path, "");
    CoTaskMemFree(item);

    item = SHBrowseForFolderA(&info);
    // The chosen path is over 300 characters, longer than MAX_PATH.
    EXPECT_FALSE(SHGetPathFromIDListA(item, path)) << "longer than the caller's buffer";
    CoTaskMemFree(item);
    CoTaskMemFree(&info); // not an item: ignored

    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
    EXPECT_THAT(desktop().ui().errors(), ElementsAre("script ran out in the folder browser"));
    EXPECT_THAT(desktop().ui().transcript(), Contains("browse select \"D:\\\\\""));
    EXPECT_EQ(SHBrowseForFolderA(nullptr), nullptr);
}

} // namespace
