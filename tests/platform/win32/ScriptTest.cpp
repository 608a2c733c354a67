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
    EXPECT_EQ(ui.remaining(), 10u);

    const struct
    {
        DialogActionKind kind;
        int id, index, state;
    } actions[] = {{DialogActionKind::Click, 1, 0, 0},        {DialogActionKind::Check, 7001, 0, 0},
                   {DialogActionKind::ListCheck, 1001, 2, 1}, {DialogActionKind::Close, 0, 0, 0},
                   {DialogActionKind::Escape, 0, 0, 0},       {DialogActionKind::Timer, 16, 0, 0}};
    for (const auto& a : actions) {
        const auto got = ui.nextDialogAction(7000);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->kind, a.kind);
        EXPECT_EQ(got->id, a.id);
        EXPECT_EQ(got->index, a.index);
        EXPECT_EQ(got->state, a.state);
    }
    EXPECT_EQ(ui.messageBox("", "", 0), IDCANCEL);
    const auto folder = ui.browseForFolder("C:\\");
    EXPECT_TRUE(folder->chosen);
    EXPECT_EQ(folder->path, "D:\\Audio Plugins\\VST");
    EXPECT_FALSE(ui.browseForFolder("")->hasPath);
    EXPECT_FALSE(ui.browseForFolder("")->chosen);
    EXPECT_TRUE(ui.errors().empty());
}

TEST(Script, RefusesLinesItDoesNotUnderstand)
{
    ScriptedUserInterface ui;
    for (const char* line : {"click", "click one", "click 1 2", "check 7001", "listcheck 1 2", "msgbox Maybe", "msgbox",
                             "close now", "press 1", "timer"})
        EXPECT_FALSE(ui.parseLine(line)) << line;
    EXPECT_EQ(ui.remaining(), 0u);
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
