/*
 * Tests for ScriptedUserInterface, which turns text lines into queued answers and hands them out
 * in order to the dialog, message box, folder, menu, file and typing calls. Each test queues lines
 * with parseLine, then makes the matching calls and checks their results, the count left by
 * remaining() and the errors recorded. A call takes the next answer only when it is of the call's
 * own kind, and a message box also refuses an answer it has no button for. A last test checks
 * quoteText's escaping on its own.
 */
#include "UserInterface.h"

#include <gtest/gtest.h>

namespace {

using platform::DialogActionKind;
using platform::ScriptedUserInterface;

TEST(Script, ParsesEveryKindOfAnswer)
{
    ScriptedUserInterface ui;
    const char* lines[] = {"click 1",       "  check 7001 0 ", "listcheck 1001 2 1", "close",
                           "esc",           "timer 0x10",      "msgbox Cancel",      "folder D:\\Audio Plugins\\VST",
                           "folder-nopath", "folder-cancel",   "# a comment",        ""};
    for (const char* line : lines)
        EXPECT_TRUE(ui.parseLine(line)) << line;
    // Twelve lines were accepted, but the comment line and the empty line queue nothing, which
    // leaves ten answers.
    EXPECT_EQ(ui.remaining(), 10u);

    const struct
    {
        DialogActionKind kind;
        int id, index, state;
    } actions[] = {{DialogActionKind::Click, 1, 0, 0},        {DialogActionKind::Check, 7001, 0, 0},
                   {DialogActionKind::ListCheck, 1001, 2, 1}, {DialogActionKind::Close, 0, 0, 0},
                   {DialogActionKind::Escape, 0, 0, 0},       {DialogActionKind::Timer, 16, 0, 0}};
    for (const auto& a : actions) {
        // The answers come back in the order they were parsed, whatever arguments the call is
        // given.
        const auto got = ui.nextDialogAction(nullptr, 7000);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->kind, a.kind);
        EXPECT_EQ(got->id, a.id);
        EXPECT_EQ(got->index, a.index);
        EXPECT_EQ(got->state, a.state);
    }
    // The seventh answer, "msgbox Cancel", is next in the queue; MB_OKCANCEL has a Cancel button,
    // so it maps to IDCANCEL.
    EXPECT_EQ(ui.messageBox("", "", MB_OKCANCEL), IDCANCEL);
    const auto folder = ui.browseForFolder("C:\\");
    EXPECT_TRUE(folder->chosen);
    EXPECT_EQ(folder->path, "D:\\Audio Plugins\\VST");
    // "folder-nopath" gives an answer without a path, and the following "folder-cancel" gives one
    // that is not chosen.
    EXPECT_FALSE(ui.browseForFolder("")->hasPath);
    EXPECT_FALSE(ui.browseForFolder("")->chosen);
    EXPECT_TRUE(ui.errors().empty());
}

TEST(Script, ParsesMenuFileTypingAndEnterAnswers)
{
    ScriptedUserInterface ui;
    for (const char* line : {"menu 20007", "menu-at 2/0/11", "menu-cancel", "file D:\\My Scenes\\show.QVM",
                             "file-cancel", "type  4 4 0", "type-esc", "enter"})
        EXPECT_TRUE(ui.parseLine(line)) << line;
    const auto byCommand = ui.popupMenu({}, {});
    ASSERT_TRUE(byCommand && byCommand->chosen);
    EXPECT_FALSE(byCommand->byPosition);
    EXPECT_EQ(byCommand->command, 20007u);
    const auto byPosition = ui.popupMenu({}, {});
    ASSERT_TRUE(byPosition && byPosition->byPosition);
    // "menu-at 2/0/11" is split at each slash into one position per menu level.
    EXPECT_EQ(byPosition->positions, (std::vector<int>{2, 0, 11}));
    EXPECT_FALSE(ui.popupMenu({}, {})->chosen);
    const auto file = ui.fileDialog({});
    ASSERT_TRUE(file && file->chosen);
    EXPECT_EQ(file->path, "D:\\My Scenes\\show.QVM");
    EXPECT_FALSE(ui.fileDialog({})->chosen);
    const auto typed = ui.typeText("440");
    ASSERT_TRUE(typed && typed->accepted);
    EXPECT_EQ(typed->text, " 4 4 0"); // everything after the verb's own space, as typed
    EXPECT_FALSE(ui.typeText("")->accepted);
    EXPECT_EQ(ui.nextDialogAction(nullptr, 1)->kind, DialogActionKind::Enter);
    EXPECT_TRUE(ui.errors().empty());
    // An answer of another kind is not taken.
    ui.chooseFile("x");
    // The queued file answer does not match a popup menu, so the call gets no value and the answer
    // stays queued.
    EXPECT_FALSE(ui.popupMenu({}, {}).has_value());
    EXPECT_EQ(ui.remaining(), 1u);
}

TEST(Script, RefusesLinesItDoesNotUnderstand)
{
    ScriptedUserInterface ui;
    for (const char* line :
         {"click",      "click one",   "click 1 2",  "check 7001", "listcheck 1 2",   "msgbox Maybe", "msgbox",
          "close now",  "press 1",     "timer",      "menu",       "menu -1",         "menu x",       "menu-at",
          "menu-at 1/", "menu-at 1/x", "menu-at -1", "file",       "file-cancel now", "enter 1"})
        EXPECT_FALSE(ui.parseLine(line)) << line;
    // Each line has a wrong argument count, a non-number, a negative number, an unknown verb or an
    // unknown answer, so nothing is queued.
    EXPECT_EQ(ui.remaining(), 0u);
}

// An answer the box has no button for is an error that names the answers it takes; the box then gets none.
TEST(Script, AMessageBoxTakesOnlyAnswersItHasButtonsFor)
{
    const struct
    {
        UINT type;
        const char* answer;
        int result; // 0: refused
        const char* named;
    } cases[] = {
        {MB_OKCANCEL, "msgbox OK", IDOK, ""},
        {MB_OKCANCEL, "msgbox Cancel", IDCANCEL, ""},
        {MB_OKCANCEL, "msgbox Yes", 0, "takes msgbox OK or msgbox Cancel"},
        {MB_YESNO, "msgbox No", IDNO, ""},
        {MB_YESNO, "msgbox OK", 0, "takes msgbox Yes or msgbox No"},
        {MB_OK, "msgbox OK", IDOK, ""},
        {MB_OK, "msgbox Cancel", 0, "takes msgbox OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedUserInterface ui;
        ASSERT_TRUE(ui.parseLine(c.answer));
        // MB_ICONWARNING is added to every type, and the expected results are the same, so only
        // the button part of the flags decides which answers are taken.
        const auto got = ui.messageBox("", "", c.type | MB_ICONWARNING);
        if (c.result != 0) {
            EXPECT_EQ(got, c.result);
            EXPECT_TRUE(ui.errors().empty());
        } else {
            EXPECT_FALSE(got.has_value());
            ASSERT_EQ(ui.errors().size(), 1u);
            // The error text must name both the answers the box takes and the refused line itself.
            EXPECT_NE(ui.errors().front().find(c.named), std::string::npos) << ui.errors().front();
            EXPECT_NE(ui.errors().front().find(c.answer), std::string::npos) << ui.errors().front();
        }
    }
}

TEST(Script, QuotingIsLossless)
{
    const struct
    {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"plain", "\"plain\""},
        {"C:\\Path", "\"C:\\\\Path\""},
        {"line\r\nnext\t\"x\"", "\"line\\r\\nnext\\t\\\"x\\\"\""},
        {std::string("\x01\x7F", 2), "\"\\x01\\x7F\""},
        {"Grüße 日本", "\"Grüße 日本\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::quoteText(c.text), c.quoted);
}

} // namespace
