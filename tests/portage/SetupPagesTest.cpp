// Product choice, summary and progress pages through Portage.so, with scripted answers.
#include "PortageFixture.h"

#include <climits>

namespace portage_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The separator in the summary: CR LF, 67 dashes, CR LF.
std::string rule()
{
    return "\r\n" + std::string(67, '-') + "\r\n";
}
// The trailing space before CR LF is part of the shown text and must match.
const std::string kNext = "Once you've made all desired selections, click [Next]. \r\n";
const std::string kBack = "If you want to change any selection, click [Back].\r\n";

// The cases bear out that index i tests bit i+3 of bits. Index 1 reads 0x10, index 4 reads 0x80,
// index 0 reads 0x08 and index -3 reads bit 0. Index 28 reads bit 31, which is INT_MIN.
TEST(GetInstFlag, AnswersTheProductBitOfEachIndex)
{
    struct Case
    {
        int index;
        int bits;
        int expected;
    };
    const Case cases[] = {
        {1, 0x10, 1},
        {2, 0x20, 1},
        {3, 0x40, 1},
        {4, 0x80, 1},
        {3, 0x80, 0},
        {1, 0xE0, 0},
        {0, 0x08, 1},
        {-3, 0x01, 1},
        // Shifts outside 0..31 answer 0 instead of shifting by an undefined amount.
        {28, INT_MIN, 1},
        {29, -1, 0},
        {-4, -1, 0},
        {INT_MAX, -1, 0},
        {INT_MIN, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(portage().GetInstFlag(c.index, c.bits), c.expected) << c.index << ", " << c.bits;
}

class SelectTest : public PortageTest
{
};

// Bits 0x10, 0x20, 0x40 and 0x80 tick Larkspur, Brassica, Quillon and Fernlow, and bits 0 tick all
// four. On OK the ticked product bits come back.
TEST_F(SelectTest, TicksTheBoxesOfTheGivenBitsAndReturnsWhatIsTickedOnNext)
{
    struct Case
    {
        const char* name;
        int bits;
        std::vector<std::string> answers;
        int expected;
        std::vector<const char*> shownTicks; // Larkspur, Brassica, Quillon, Fernlow as first shown
    };
    // Worked case: 0x50 shows Larkspur and Quillon ticked. Checking 7001 adds Brassica and
    // unchecking 7000 drops Larkspur, so OK returns 0x20|0x40 = 0x60.
    const Case cases[] = {
        {"no bits tick every box", 0, {"click 1"}, 0xF0, {"[x]", "[x]", "[x]", "[x]"}},
        {"one product", 0x20, {"click 1"}, 0x20, {"[ ]", "[x]", "[ ]", "[ ]"}},
        {"cleared again", 0x20, {"click 7001", "click 1"}, 0, {"[ ]", "[x]", "[ ]", "[ ]"}},
        {"no product bit", 0x01, {"click 1"}, 0, {"[ ]", "[ ]", "[ ]", "[ ]"}},
        {"ticked on the page", 0x50, {"check 7001 1", "check 7000 0", "click 1"}, 0x60, {"[x]", "[ ]", "[x]", "[ ]"}},
        {"Back", 0x20, {"click 12"}, 12, {"[ ]", "[x]", "[ ]", "[ ]"}},
        {"Cancel confirmed", 0x20, {"click 9", "msgbox OK"}, 2, {"[ ]", "[x]", "[ ]", "[ ]"}},
        {"close box", 0x20, {"close"}, 2, {"[ ]", "[x]", "[ ]", "[ ]"}},
        {"Esc", 0x20, {"esc"}, 2, {"[ ]", "[x]", "[ ]", "[ ]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const auto& a : c.answers)
            ASSERT_TRUE(ui().parseLine(a));
        EXPECT_EQ(portage().DoModalSelect(background, c.bits), c.expected);
        EXPECT_THAT(errors(), IsEmpty());
        // Every scripted answer must be consumed, so no case ends before its script does.
        EXPECT_EQ(ui().remaining(), 0u);
        const char* names[] = {" Larkspur", " Brassica", " Quillon", " Fernlow"};
        for (int i = 0; i < 4; ++i)
            EXPECT_THAT(transcript(), Contains("  item " + std::to_string(7000 + i) + " check box " + c.shownTicks[i] +
                                               " \"" + names[i] + "\""));
    }
}

// Refusing the cancel question keeps the dialog open. The close box then ends it with 2 without
// asking again.
TEST_F(SelectTest, CancelAsksFirstAndStaysOpenWhenTheAnswerIsCancel)
{
    ui().click(9);
    ui().answerMessageBox(IDCANCEL);
    ui().close();
    EXPECT_EQ(portage().DoModalSelect(background, 0x10), 2);
    const auto boxes = linesStartingWith("messagebox owner");
    ASSERT_EQ(boxes.size(), 1u) << "closing the window asks nothing";
    EXPECT_EQ(boxes[0], "messagebox owner dialog 7000 caption \"Canceling the installation\" text \"Are you sure you "
                        "want to cancel the installation?\" [OK Cancel] warning");
    EXPECT_THAT(transcript(), Contains("close dialog 7000"));
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(SelectTest, TakesThePlaceOfTheSetupPageAndHidesIt)
{
    ui().click(1);
    EXPECT_EQ(portage().DoModalSelect(background, 0x10), 0x10);
    // The dialog is laid topmost over the placement rectangle, and the background is raised and
    // lowered again before the dialog leaves topmost, in exactly this order.
    EXPECT_THAT(linesStartingWith("setpos"),
                ElementsAre("setpos dialog 7000 topmost to (200,150)-(700,510)", "setpos window \"Setup\" topmost",
                            "setpos window \"Setup\" not-topmost", "setpos dialog 7000 not-topmost"));
    EXPECT_THAT(transcript(), Contains("hide window \"Setup page\""));
    EXPECT_FALSE(IsWindowVisible(page));
    EXPECT_FALSE(desktop().window(background)->topmost);
}

// A window of another process and one of this process at x = 0 are both passed over, so the
// fixture's page is still the one replaced.
TEST_F(SelectTest, PlacementWindowIsTheFirstOfThisProcessAwayFromTheLeftEdge)
{
    // On top of the setup's windows: one of another program, and one of this process at the left edge.
    desktop().addWindow("Other program", {300, 300, 600, 600}, true, GetCurrentProcessId() + 1);
    desktop().addWindow("Left edge", {0, 100, 400, 400});
    ui().click(1);
    EXPECT_EQ(portage().DoModalSelect(background, 0x20), 0x20);
    EXPECT_THAT(transcript(), Contains("setpos dialog 7000 topmost to (200,150)-(700,510)"));
    EXPECT_THAT(transcript(), Contains("hide window \"Setup page\""));

    SetUp();
    // The newer Upper page, away from the left edge, is chosen over the fixture's page and is
    // still a window afterwards.
    const HWND top = desktop().addWindow("Upper page", {100, 100, 500, 400}, false);
    ui().click(1);
    portage().DoModalSelect(background, 0x20);
    EXPECT_THAT(transcript(), Contains("setpos dialog 7000 topmost to (100,100)-(500,400)"));
    EXPECT_TRUE(IsWindow(top));
}

// Without a placement window nothing is moved, and bits 0 tick no box, so OK returns 0.
TEST_F(SelectTest, WithoutAPlacementWindowTheDialogKeepsItsPlaceAndItsBoxesStayClear)
{
    DestroyWindow(page);
    ui().click(1);
    EXPECT_EQ(portage().DoModalSelect(background, 0), 0);
    EXPECT_THAT(linesStartingWith("setpos"), IsEmpty());
    EXPECT_THAT(transcript(), Contains("  item 7000 check box [ ] \" Larkspur\""));
}

TEST_F(SelectTest, ATimerMessageKillsThatTimer)
{
    ui().timer(5);
    ui().click(1);
    portage().DoModalSelect(background, 0x10);
    EXPECT_THAT(transcript(), Contains(HasSubstr("kill timer 5 of dialog 7000")));
}

// Clicking Cancel asks the question, which finds no scripted answer. The dialog then runs out of
// answers too and ends as Cancel with 2, leaving only the background and the page.
TEST_F(SelectTest, AScriptThatRunsOutClosesTheDialogAsCancel)
{
    ui().click(9); // the confirmation then finds no answer and keeps the dialog open
    EXPECT_EQ(portage().DoModalSelect(background, 0x10), 2);
    EXPECT_THAT(errors(), ElementsAre("script ran out at a message box", "script ran out in dialog 7000"));
    EXPECT_EQ(desktop().zOrder().size(), 2u) << "the dialog is gone";
}

class InfoTest : public PortageTest
{
};

// Worked case: 0x8F has only the 0x80 product bit set, so Fernlow alone is listed and the low bits
// are ignored.
TEST_F(InfoTest, SummaryListsTheProductsInBitOrderByteForByte)
{
    struct Case
    {
        int bits;
        std::string products;
    };
    const Case cases[] = {
        {0x50, "Larkspur\r\nQuillon\r\n"},
        {0, ""},
        {0xF0, "Larkspur\r\nBrassica\r\nQuillon\r\nFernlow\r\n"},
        {0x8F, "Fernlow\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        SetUp();
        ui().click(1);
        EXPECT_EQ(portage().DoModalInfo(background, c.bits), 1);
        const std::string expected = "\r\n\r\n" + c.products + rule() + kNext + kBack;
        EXPECT_THAT(transcript(), Contains("text item 1000 of dialog 7001 = " + platform::quoteText(expected)));
        EXPECT_THAT(transcript(), Contains("setpos dialog 7001 to (200,150)-(700,510) no-redraw"));
    }
}

// Back gives 12, confirmed Cancel and the close box give 2, and refused Cancel followed by OK
// gives 1.
TEST_F(InfoTest, ButtonsEndThePage)
{
    const std::pair<std::vector<std::string>, int> cases[] = {{{"click 12"}, 12},
                                                              {{"click 9", "msgbox OK"}, 2},
                                                              {{"click 9", "msgbox Cancel", "click 1"}, 1},
                                                              {{"close"}, 2}};
    for (const auto& [answers, expected] : cases) {
        SetUp();
        for (const auto& a : answers)
            ASSERT_TRUE(ui().parseLine(a));
        EXPECT_EQ(portage().DoModalInfo(background, 0x10), expected) << answers[0];
        EXPECT_THAT(errors(), IsEmpty());
    }
}

// Without a placement window the edit is created empty and no text is ever set on it.
TEST_F(InfoTest, WithoutAPlacementWindowTheSummaryStaysEmpty)
{
    DestroyWindow(page);
    ui().click(1);
    EXPECT_EQ(portage().DoModalInfo(background, 0x10), 1);
    EXPECT_THAT(transcript(), Contains("  item 1000 edit \"\""));
    EXPECT_THAT(linesStartingWith("text item 1000"), IsEmpty());
}

class MessageWindowTest : public PortageTest
{
};

// The message window is modeless: it is owned by the given window and stays alive after the call
// returns.
TEST_F(MessageWindowTest, ShowsTheCallersTextUntilClosed)
{
    const HWND w = portage().ShowMessageDialog(background, "Copying Larkspur 50%");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(desktop().window(w)->owner, background);
    char text[64];
    GetDlgItemTextA(w, 1003, text, sizeof text);
    EXPECT_STREQ(text, "Copying Larkspur 50%");
    // Centred on the 1280 x 1024 screen.
    RECT r{};
    GetWindowRect(w, &r);
    // A left plus right of 1280 puts the window's middle at x = 640, the middle of the screen, and
    // likewise for the height.
    EXPECT_EQ(r.left + r.right, 1280);
    EXPECT_EQ(r.top + r.bottom, 1024);

    EXPECT_TRUE(IsWindow(w)) << "lives on after the call";
    EXPECT_TRUE(portage().CloseMessageDialog(w));
    EXPECT_FALSE(IsWindow(w));
    // A second close of the same handle fails, since the window is already gone.
    EXPECT_FALSE(portage().CloseMessageDialog(w));
}

TEST_F(MessageWindowTest, NullTextKeepsTheTemplateSentence)
{
    const HWND w = portage().ShowMessageDialog(background, nullptr);
    char text[64];
    GetDlgItemTextA(w, 1003, text, sizeof text);
    EXPECT_STREQ(text, "Now installing %s.");
    EXPECT_TRUE(portage().CloseMessageDialog(w));
}

// The text is cut to 1023 bytes. The kana case has 400 three-byte characters, 1200 bytes, and 1023
// / 3 * 3 = 1023 keeps 341 whole characters.
TEST_F(MessageWindowTest, LongTextsAreCutAtTheLimitWithoutSplittingACharacter)
{
    struct Case
    {
        std::string text;
        std::size_t expectedLength;
    };
    const std::string kana = "\xE3\x81\x82"; // one three-byte character
    std::string kanaText;
    for (int i = 0; i < 400; ++i)
        kanaText += kana;
    const Case cases[] = {
        {std::string(1023, 'a'), 1023},
        {std::string(1024, 'b'), 1023},
        {std::string(5000, 'c'), 1023},
        {kanaText, 1023 / 3 * 3},
    };
    for (const auto& c : cases) {
        const HWND w = portage().ShowMessageDialog(background, c.text.c_str());
        ASSERT_NE(w, nullptr);
        std::vector<char> text(8192);
        GetDlgItemTextA(w, 1003, text.data(), static_cast<int>(text.size()));
        EXPECT_EQ(std::string(text.data()), c.text.substr(0, c.expectedLength));
        portage().CloseMessageDialog(w);
    }
}

// The page, a null handle and an arbitrary handle value are all refused, and the page survives.
TEST_F(MessageWindowTest, ClosesOnlyItsOwnWindows)
{
    EXPECT_FALSE(portage().CloseMessageDialog(page));
    EXPECT_TRUE(IsWindow(page));
    EXPECT_FALSE(portage().CloseMessageDialog(nullptr));
    EXPECT_FALSE(portage().CloseMessageDialog(reinterpret_cast<HWND>(std::uintptr_t{0xDEADBEEF})));
}

// Destroying the owner takes the message window with it.
TEST_F(MessageWindowTest, GoesWithItsOwner)
{
    const HWND w = portage().ShowMessageDialog(page, "x");
    DestroyWindow(page);
    EXPECT_FALSE(IsWindow(w));
}

// With the module's resources removed, every page ends with 2 and the message window is null, all
// before any dialog is created.
TEST_F(PortageTest, WithoutItsModuleEveryPageEndsTheSetup)
{
    auto& store = desktop().resources();
    const HINSTANCE instance = store.find("Portage.dll");
    ASSERT_NE(instance, nullptr);
    const auto* module = store.module(instance);
    store.remove(instance);
    char root[MAX_PATH] = "C:\\";
    EXPECT_EQ(portage().DoModalSelect(background, 0x10), 2);
    EXPECT_EQ(portage().DoModalInfo(background, 0x10), 2);
    EXPECT_EQ(portage().DoModalSend(background, 0, root), 2);
    EXPECT_EQ(portage().ShowMessageDialog(background, "x"), nullptr);
    // Added back, so the shared resource store holds the module again for later tests.
    store.add(module);
    EXPECT_THAT(transcript(), Not(Contains(HasSubstr("create dialog"))));
}

// A parent handle that names no window ends the select page with 2 and gives no message window.
TEST_F(PortageTest, AnUnknownParentWindowEndsThePage)
{
    const auto bogus = reinterpret_cast<HWND>(std::uintptr_t{0x7777});
    EXPECT_EQ(portage().DoModalSelect(bogus, 0x10), 2);
    EXPECT_EQ(portage().ShowMessageDialog(bogus, "x"), nullptr);
}

} // namespace
} // namespace portage_test
