// Popup menus as the editors' menus build them: columns, checks, greyed items, submenus, and the person's choice.
#include "Desktop.h"
#include "Win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using platform::desktop;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Item i gets command 20000 + i, so 20017 is "Item 17".
constexpr UINT kFirstCommand = 20000;

class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desktop().reset();
        owner = desktop().addWindow("Editor", {100, 200, 641, 616});
        // A fresh empty popup per test; TearDown destroys it, so a test that destroys it itself
        // must create another.
        menu = CreatePopupMenu();
    }
    void TearDown() override { DestroyMenu(menu); }

    static platform::ScriptedUserInterface& ui() { return *desktop().script(); }
    static const std::vector<std::string>& transcript() { return desktop().ui().transcript(); }

    // Items laid out in columns of `columns` as the matrix menus lay them out.
    void fill(int count, int columns)
    {
        for (int i = 0; i < count; ++i) {
            UINT flags = MF_STRING;
            // Each column's first item gets a break: the first column MF_MENUBREAK, later ones
            // MF_MENUBARBREAK; with 40 items in columns of 10 that is item 0, then items 10, 20
            // and 30. Zero columns means no breaks.
            if (columns > 0 && i % columns == 0)
                flags |= i < columns ? MF_MENUBREAK : MF_MENUBARBREAK;
            // The temporary string lives until the end of this statement, so its text stays valid
            // during the call.
            ASSERT_TRUE(AppendMenuA(menu, flags, kFirstCommand + i, ("Item " + std::to_string(i)).c_str()));
        }
    }
    // With TPM_RETURNCMD the chosen command id comes back as the result, 0 when nothing was
    // chosen; the menu opens at (10,20).
    UINT track(UINT flags = TPM_RETURNCMD)
    {
        return static_cast<UINT>(TrackPopupMenu(menu, flags, 10, 20, 0, owner, nullptr));
    }
    std::string text(UINT item, UINT flags = MF_BYPOSITION)
    {
        // 64 bytes hold every item name used here.
        char buffer[64];
        GetMenuStringA(menu, item, buffer, sizeof buffer, flags);
        return buffer;
    }

    HWND owner = nullptr;
    HMENU menu = nullptr;
};

TEST_F(MenuTest, ColumnsBreakWhereTheFlagsSayAndTheChoiceComesBack)
{
    fill(40, 10);
    ui().chooseMenuItem(20017);
    EXPECT_EQ(track(), 20017u);
    const auto& t = transcript();
    EXPECT_THAT(t, Contains("popup menu owner window \"Editor\" at (10,20)"));
    // Item 0 starts the first column without a bar; item 9, in the middle of a column, has no
    // annotation.
    EXPECT_THAT(t, Contains("  0 [ ] 20000 \"Item 0\" (new column)"));
    for (int i : {10, 20, 30})
        EXPECT_THAT(t, Contains("  " + std::to_string(i) + " [ ] " + std::to_string(kFirstCommand + i) + " \"Item " +
                                std::to_string(i) + "\" (new column after a bar)"));
    EXPECT_THAT(t, Contains("  9 [ ] 20009 \"Item 9\""));
    EXPECT_THAT(t, Contains("menu chose 20017 \"Item 17\""));
    EXPECT_THAT(desktop().ui().errors(), IsEmpty());
}

TEST_F(MenuTest, ItemOperationsByPositionAndByCommand)
{
    fill(6, 0);
    // Text: the length first, then the text with room for its terminator; a short buffer cuts it.
    EXPECT_EQ(GetMenuStringA(menu, 2, nullptr, 0, MF_BYPOSITION), 6);
    char small[4];
    // Four bytes leave room for 3 characters and the terminator, so 3 comes back.
    EXPECT_EQ(GetMenuStringA(menu, 2, small, sizeof small, MF_BYPOSITION), 3);
    EXPECT_STREQ(small, "Ite");
    EXPECT_EQ(text(20004, MF_BYCOMMAND), "Item 4");

    // Checks by position answer the previous state.
    EXPECT_EQ(CheckMenuItem(menu, 1, MF_BYPOSITION | MF_CHECKED), DWORD{MF_UNCHECKED});
    EXPECT_EQ(CheckMenuItem(menu, 1, MF_BYPOSITION | MF_CHECKED), DWORD{MF_CHECKED});
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 1, MF_BYPOSITION | MF_UNCHECKED), DWORD{MF_CHECKED});
    EXPECT_FALSE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED);

    // After removals positions move but command ids stay: greying 20003 greys what is now position 1.
    EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
    EXPECT_TRUE(RemoveMenu(menu, 0, MF_BYPOSITION));
    // Returns the previous state, enabled.
    EXPECT_EQ(EnableMenuItem(menu, 20003, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuItemID(menu, 1), 20003u);
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 20003, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));

    // Position 0 is now 20002; it gets new text and keeps its id.
    EXPECT_TRUE(ModifyMenuA(menu, 0, MF_BYPOSITION | MF_STRING, 20002, "Renamed"));
    EXPECT_EQ(text(0), "Renamed");
    // Inserting before 20004 puts the new item at position 2, between 20003 and 20004.
    EXPECT_TRUE(InsertMenuA(menu, 20004, MF_BYCOMMAND | MF_STRING, 30000, "Before 4"));
    // A position past the end appends, giving 6 items in all.
    EXPECT_TRUE(InsertMenuA(menu, 99, MF_BYPOSITION | MF_STRING, 30001, "At the end"));
    EXPECT_EQ(GetMenuItemCount(menu), 6);
    EXPECT_EQ(text(2), "Before 4");
    EXPECT_EQ(text(5), "At the end");
}

TEST_F(MenuTest, ItemsThatDoNotExistFailQuietly)
{
    fill(2, 0);
    // A handle that once named a menu but has been destroyed.
    const HMENU gone = CreatePopupMenu();
    DestroyMenu(gone);
    EXPECT_EQ(GetMenuItemCount(gone), -1);
    EXPECT_FALSE(AppendMenuA(gone, MF_STRING, 1, "x"));
    // Only two items exist, so position 5 fails with -1 instead of changing anything.
    EXPECT_EQ(CheckMenuItem(menu, 5, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(-1));
    EXPECT_EQ(EnableMenuItem(menu, 20009, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(GetMenuState(menu, 7, MF_BYPOSITION), static_cast<UINT>(-1));
    EXPECT_FALSE(DeleteMenu(menu, 2, MF_BYPOSITION));
    EXPECT_FALSE(RemoveMenu(menu, 20009, MF_BYCOMMAND));
    EXPECT_FALSE(ModifyMenuA(menu, 9, MF_BYPOSITION, 1, "x"));
    // -1 converts to a position far past the end.
    EXPECT_EQ(GetMenuItemID(menu, -1), static_cast<UINT>(-1));
    char buffer[8] = "old";
    // A missing item returns 0 and still empties the buffer.
    EXPECT_EQ(GetMenuStringA(menu, 4, buffer, sizeof buffer, MF_BYPOSITION), 0);
    EXPECT_STREQ(buffer, "");
    // A menu cannot open itself.
    EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "Loop"));
    EXPECT_EQ(GetMenuItemCount(menu), 2);
}

TEST_F(MenuTest, AnswersThatChooseNothing)
{
    fill(4, 0);
    EnableMenuItem(menu, 20002, MF_BYCOMMAND | MF_GRAYED);
    // The separator lands at position 4, after the four items.
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    struct Case
    {
        const char* script; // empty: the script has run out
        bool error;
    };
    // Only the first case is expected to leave no error; it runs first, so the check holds whether
    // errors from earlier cases are kept or not.
    const Case cases[] = {
        {"menu-cancel", false}, // dismissed
        {"menu 20002", true},   // greyed
        {"menu-at 4", true},    // the separator
        {"menu 12345", true},   // no such item
        {"", true},             // nobody answers
    };
    for (const auto& c : cases) {
        desktop().ui().clearTranscript();
        // An empty script line means nothing is queued, so the menu finds no answer.
        if (*c.script != '\0') {
            ASSERT_TRUE(ui().parseLine(c.script));
        }
        EXPECT_EQ(track(), 0u) << c.script;
        // Every case ends the same way in the transcript, whatever the reason.
        EXPECT_EQ(transcript().back(), "menu dismissed") << c.script;
        EXPECT_EQ(desktop().ui().errors().empty(), !c.error) << c.script;
    }
    // Greyed items are shown as such.
    EXPECT_THAT(transcript(), Contains("  2 [ ] 20002 \"Item 2\" greyed"));
    EXPECT_THAT(transcript(), Contains("  4 ----"));
}

TEST_F(MenuTest, SubmenusAreShownChosenByPositionAndDestroyedWithTheirMenu)
{
    fill(2, 0);
    const HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING | MF_CHECKED, 40000, "Inner A");
    AppendMenuA(sub, MF_STRING, 40001, "Inner B");
    // A popup item takes the submenu's handle in place of a command id.
    ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
    EXPECT_EQ(GetSubMenu(menu, 2), sub);
    // A submenu item has no command of its own, so its id reads as -1.
    EXPECT_EQ(GetMenuItemID(menu, 2), static_cast<UINT>(-1));
    // Looking up by command reaches into submenus.
    EXPECT_EQ(text(40001, MF_BYCOMMAND), "Inner B");

    // A path of positions: item 2 of the menu, then item 1 of its submenu, which is command 40001.
    ui().chooseMenuPosition({2, 1});
    EXPECT_EQ(track(), 40001u);
    EXPECT_THAT(transcript(), Contains("  2 [ ] submenu \"More\""));
    EXPECT_THAT(transcript(), Contains("    0 [x] 40000 \"Inner A\""));
    ui().chooseMenuPosition({2}); // the submenu's head opens it, it is no choice
    EXPECT_EQ(track(), 0u);

    // RemoveMenu hands the submenu back; DeleteMenu and DestroyMenu take it with them.
    ASSERT_TRUE(RemoveMenu(menu, 2, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(sub));
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    const std::size_t before = desktop().menuCount();
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(sub));
    // Destroying the menu also destroyed the reattached submenu: two menus fewer.
    EXPECT_EQ(desktop().menuCount(), before - 2);
    // TearDown destroys this new menu in place of the one already gone.
    menu = CreatePopupMenu();
}

INT_PTR gLastCommand = 0;
// Remembers the command id of the last WM_COMMAND the dialog received.
INT_PTR commandProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND)
        gLastCommand = LOWORD(wParam);
    return TRUE;
}
constexpr platform::DialogItemTemplate kOkOnly[] = {
    {1, platform::DlgItemKind::Button, BS_DEFPUSHBUTTON, "OK", 4, 4, 40, 14}};
// A popup dialog holding one button with id 1, used only as a window that can receive commands.
constexpr platform::DialogTemplate kOwnerDialog{WS_POPUP, 0, 0, 100, 60, "Owner", "MS Sans Serif", 8, kOkOnly};
constexpr platform::DialogResource kDialogs[] = {{7, nullptr, LANG_ENGLISH_US, &kOwnerDialog}};
constexpr platform::ResourceModule kModule{"MenuTest.dll", kDialogs, {}};
// Registered at namespace scope, so dialog resource 7 can be looked up through instance() when a
// test runs.
const platform::ModuleRegistration kRegistration(kModule);

TEST_F(MenuTest, WithoutReturnCommandTheOwnerReceivesTheCommand)
{
    fill(3, 0);
    // MAKEINTRESOURCEA(7) matches the resource id in kDialogs.
    const HWND dialog = CreateDialogParamA(kRegistration.instance(), MAKEINTRESOURCEA(7), nullptr, commandProc, 0);
    ASSERT_NE(dialog, nullptr);
    gLastCommand = 0;
    ui().chooseMenuItem(20001);
    // Without TPM_RETURNCMD the result is TRUE and the choice goes to the owner as WM_COMMAND.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_LEFTALIGN, 0, 0, 0, dialog, nullptr), TRUE);
    EXPECT_EQ(gLastCommand, 20001);
    DestroyWindow(dialog);
}

TEST_F(MenuTest, AMenuWithoutAnOwnerIsRefused)
{
    fill(3, 0);
    ui().chooseMenuItem(20001);
    // Refused before the menu is shown, so the queued answer is not used.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_THAT(desktop().ui().errors(), ElementsAre(HasSubstr("no owner window")));
    EXPECT_EQ(ui().remaining(), 1u); // nothing was shown, nothing answered
}

} // namespace
