// The matrix menu over the desktop's popup menus, and the About box over its dialog template and the registry.
#include "GuiFixture.h"
#include "ModalDlg.h"
#include "ZMatrixMenu.h"

#include "Desktop.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>

namespace guitest {
namespace {

using platform::desktop;
using ::testing::Contains;

// Each test opens an editor from `GuiTest` and starts with an empty desktop transcript, so
// transcript checks only see what that test produced.
class MatrixMenuTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The transcript is cleared after the base setup, so entries made while the fixture was
        // built do not count.
        desktop().ui().clearTranscript();
    }
    // Builds the menu before the editor opens and fills it with "Item 0", "Item 1" and so on. The
    // default tag binds it to the Mode parameter. Changes and transcript entries from opening are
    // cleared, so tests count only their own clicks and choices.
    ZMatrixMenu* openMenu(int items, int columns, long tag = GuiTestEffect::kMode)
    {
        auto* m =
            new ZMatrixMenu(editor, CRect(10, 30, 40, 50), editor, tag, editor->getBitmap(kStripId), nullptr, 0, 1, 4);
        m->setColumns(columns);
        for (int i = 0; i < items; ++i)
            m->appendItem(("Item " + std::to_string(i)).c_str());
        editor->openWith([&](ZGuiEditor& ed) { ed.addControl(m); });
        editor->changes.clear();
        desktop().ui().clearTranscript();
        return m;
    }
    // The scripted interface answers the next popup or dialog. Tests queue the answer first, then
    // click or run the modal loop.
    static platform::ScriptedUserInterface& ui() { return *desktop().script(); }
    static const std::vector<std::string>& transcript() { return desktop().ui().transcript(); }
};

// Command ids are 20000 plus the position. With columns of ten, items 10, 20 and 30 open a new
// column with a bar, and only item 0 carries the plain break.
TEST_F(MatrixMenuTest, FortyItemsInColumnsOfTenWithBars)
{
    ZMatrixMenu* m = openMenu(40, 10);
    for (int i = 0; i < 40; ++i) {
        const UINT state = GetMenuState(m->getImp()->getMenu(), static_cast<UINT>(i), MF_BYPOSITION);
        const bool bar = (state & MF_MENUBARBREAK) != 0;
        const bool plainBreak = (state & MF_MENUBREAK) != 0;
        EXPECT_EQ(bar, i == 10 || i == 20 || i == 30) << i;
        EXPECT_EQ(plainBreak, i == 0) << i;
        EXPECT_EQ(GetMenuItemID(m->getImp()->getMenu(), i), 20000u + static_cast<UINT>(i));
    }
}

TEST_F(MatrixMenuTest, SetValueSelectsAndChecksTheListEntry)
{
    // Tag 20100 names no parameter, so the step comes from the record bound here: 1/40.
    ZMatrixMenu* m = openMenu(40, 10, 20100); // an editor tag: bound to nothing, step from us
    ZParamInfo list{};
    list.step = 1.0f / 40.0f;
    m->bindParameter(list);
    struct Case
    {
        float value;
        int item;
    };
    // 0.5125 * 40 = 20.5 falls in item 20. The value 1.0 gives the last item, 39, not 40. The
    // value -0.5 gives item 0. After each value exactly one item is checked.
    for (const Case& c : {Case{1.0f, 39}, Case{0.5125f, 20}, Case{0.0f, 0}, Case{-0.5f, 0}}) {
        m->setValue(c.value);
        EXPECT_EQ(m->getIntegerValue(), c.item) << c.value;
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(m->isItemChecked(i), i == c.item) << c.value << " item " << i;
    }
}

TEST_F(MatrixMenuTest, AChoiceIsReportedOnceAndLeavesTheValue)
{
    ZMatrixMenu* m = openMenu(10, 0);
    m->setValue(0.125f); // item 1 of a list of 4 (the Mode parameter's step)
    // The click at 20,40 lies inside the menu's rectangle (10,30 to 40,50) and pops the menu; the
    // queued choice then answers it.
    ui().chooseMenuItem(20007);
    click(20, 40);
    EXPECT_EQ(m->getSelection(), 7);
    ASSERT_EQ(editor->changes.size(), 1u);
    EXPECT_EQ(editor->changes[0].first, GuiTestEffect::kMode);
    // A choice is reported as one editor change but leaves the menu's own value at what `setValue`
    // gave it.
    EXPECT_FLOAT_EQ(m->getValue(), 0.125f);
    EXPECT_FALSE(m->isPressed());
    char text[256];
    EXPECT_EQ(m->getSelection(text), 7);
    EXPECT_STREQ(text, "Item 7");
    EXPECT_THAT(transcript(), Contains("menu chose 20007 \"Item 7\""));

    // A dismissed popup reports no change and keeps the earlier selection.
    ui().dismissMenu();
    click(20, 40);
    EXPECT_EQ(m->getSelection(), 7) << "a dismissed menu keeps the selection";
    EXPECT_EQ(editor->changes.size(), 1u);
}

TEST_F(MatrixMenuTest, EnableAndDisableGoByCommandIdAfterRemovals)
{
    ZMatrixMenu* m = openMenu(6, 0);
    m->removeItem(0);
    // Commands stay with their items after a removal, so `disableItem(3)` reaches command 20003
    // even though it now sits at position 1.
    m->removeItem(0); // the item with command 20003 now sits at position 1
    m->disableItem(3);
    HMENU menu = m->getImp()->getMenu();
    EXPECT_NE(GetMenuState(menu, 20003, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
    m->enableItem(3);
    EXPECT_EQ(GetMenuState(menu, 20003, MF_BYCOMMAND) & MF_GRAYED, 0u);
    m->setItemText(1, "Renamed");
    char text[256];
    m->getItemText(1, text);
    EXPECT_STREQ(text, "Renamed");
    m->removeAllItems();
    EXPECT_EQ(m->getItemCount(), 0);
}

TEST_F(MatrixMenuTest, DisabledMenuIgnoresClicksOnlyWhenToldTo)
{
    ZMatrixMenu* m = openMenu(4, 0);
    m->setEnabled(false);
    // The queued choice of 20002 is not used by the first click, because the disabled menu does
    // not pop. It is still queued for the second click, once popping while disabled is allowed.
    m->setPopupWhenDisabled(false);
    ui().chooseMenuItem(20002);
    click(20, 40);
    EXPECT_TRUE(editor->changes.empty());
    EXPECT_EQ(m->getSelection(), 0) << "untouched: the item of Mode's stored value";
    m->setPopupWhenDisabled(true);
    click(20, 40);
    EXPECT_EQ(m->getSelection(), 2);
}

TEST_F(MatrixMenuTest, PopupPointFollowsTheCorner)
{
    ZMatrixMenu* m = openMenu(2, 0);
    ZWinMatrixMenuImp* imp = m->getImp();
    // Corners 1 to 4 give the corners of the menu's rectangle: left-top, left-bottom, right-top
    // and right-bottom. Corner 0 and the out-of-range 7 both return the click point itself.
    const std::pair<int, CPoint> cases[] = {{1, {10, 30}}, {2, {10, 50}}, {3, {40, 30}},
                                            {4, {40, 50}}, {0, {15, 35}}, {7, {15, 35}}};
    for (const auto& [corner, point] : cases) {
        imp->setCorner(corner);
        EXPECT_EQ(imp->getPopupPoint(CPoint(15, 35)), point) << corner;
    }
}

TEST_F(MatrixMenuTest, TextMenuDrawsTheSelectedText)
{
    auto* m = new ZTextMatrixMenu(editor, CRect(100, 30, 200, 50), editor, 20100, nullptr, nullptr, 0, 0);
    m->appendItem("Vocal");
    m->appendItem("Drums");
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(m); });
    m->setSelection(1);
    // The log is cleared and enabled just before drawing, so draws made while opening cannot
    // match.
    platform::gdi::DrawLog::clear();
    platform::gdi::DrawLog::enable(true);
    CDrawContext context(editor->getFrame(), nullptr);
    context.setFillColor(CColor{0, 0, 64, 0});
    context.setFontColor(kWhiteCColor);
    m->draw(&context);
    EXPECT_EQ(platform::gdi::DrawLog::matching("DrawText 100,30,200,50 \"Drums\"").size(), 1u);
    // The pixel at 101,31 shows the fill colour {0, 0, 64} read back as 0x000040, so the
    // background comes from the context.
    EXPECT_EQ(pixel(101, 31), 0x000040u);
}

// ---- About box
// ----------------------------------------------------------------------------------------------------------

const platform::DialogResource kDialogs[] = {
    {0, "IDD_ABOUT", LANG_ENGLISH_US, &aboutTemplate(AboutLayout::kStripline)},
};
// A resource module with a single "IDD_ABOUT" template, using the first layout. `SetUp` installs
// it as the resource module, so About dialogs can find their template.
const platform::ResourceModule kModule{"GuiAboutTest.so", kDialogs, {}};

// Keeps the text item's content as the box showed it.
class RecordingAbout : public AboutDlg
{
public:
    using AboutDlg::AboutDlg;
    // The text item is read right after the base class fills it, while the dialog window still
    // exists; once `DoModal` returns it can no longer be read.
    INT_PTR OnInitDialog() override
    {
        const INT_PTR r = AboutDlg::OnInitDialog();
        char buffer[256] = {};
        GetDlgItemTextA(getDialogWindow(), kTextItem, buffer, sizeof buffer);
        shown = buffer;
        return r;
    }
    std::string shown;
};

class AboutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resetting the desktop clears registry keys and scripted answers left by earlier tests.
        desktop().reset();
        registration = std::make_unique<platform::ModuleRegistration>(kModule);
        platform::vstgui::setResourceModule(registration->instance());
    }
    void TearDown() override
    {
        // Undoes `SetUp` in reverse order: the resource module is unset before its registration is
        // released.
        platform::vstgui::setResourceModule(nullptr);
        registration.reset();
    }
    // Creates the plug-in's registry key. A null value leaves the key without a "Version" value.
    // The stored length includes the terminator, and `type` lets a case store a non-text value. A
    // failing `ASSERT_EQ` returns only from this helper.
    static void setVersion(const char* value, DWORD type = REG_SZ)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvan\\VST\\Ostrand Stripline", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (value != nullptr)
            RegSetValueExA(key, "Version", 0, type, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>(std::strlen(value) + 1));
        RegCloseKey(key);
    }
    std::unique_ptr<platform::ModuleRegistration> registration;
};

TEST_F(AboutTest, LineComesFromTheRegistryOrTheDefault)
{
    struct Case
    {
        const char* what;
        bool key;
        const char* value;
        DWORD type;
        const char* line;
    };
    // The buffer holds 259 characters and the terminator: the longest version that fits, and one that does not.
    const std::string longest(259, '7');
    const std::string tooLong(260, '8');
    const std::string longestLine = "Ostrand Stripline V" + longest;
    // Every case that lacks a usable text version (missing key, missing value, wrong type, 260
    // characters) falls back to the default "1.0.0" passed to `makeAboutLine`.
    const Case cases[] = {
        {"no key", false, nullptr, REG_SZ, "Ostrand Stripline V1.0.0"},
        {"key without value", true, nullptr, REG_SZ, "Ostrand Stripline V1.0.0"},
        {"value 2.3.4", true, "2.3.4", REG_SZ, "Ostrand Stripline V2.3.4"},
        {"a value that is no text", true, "xyz", REG_BINARY, "Ostrand Stripline V1.0.0"},
        {"a version of 259 characters", true, longest.c_str(), REG_SZ, longestLine.c_str()},
        {"a version of 260 characters", true, tooLong.c_str(), REG_SZ, "Ostrand Stripline V1.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset per case, so a key written by an earlier case does not leak into the next one.
        desktop().reset();
        if (c.key)
            setVersion(c.value, c.type);
        // The buffer has room for the name, " V" and the 259-character version.
        char line[1025];
        makeAboutLine("Ostrand Stripline", "1.0.0", line);
        EXPECT_STREQ(line, c.line);
    }
}

TEST_F(AboutTest, EnterClosesWithOneAndEscapeWithTwo)
{
    setVersion("2.3.4");
    struct Case
    {
        void (*act)();
        INT_PTR result;
    };
    for (const Case& c :
         {Case{[] { desktop().script()->enter(); }, IDOK}, Case{[] { desktop().script()->escape(); }, IDCANCEL}}) {
        c.act();
        RecordingAbout box(nullptr, "Ostrand Stripline V2.3.4");
        EXPECT_EQ(box.DoModal(), c.result);
        EXPECT_EQ(box.shown, "Ostrand Stripline V2.3.4");
    }
    desktop().script()->enter();
    // `showAboutBox` builds its own line from the registry value set above and runs the same modal
    // loop.
    EXPECT_EQ(showAboutBox("Ostrand Stripline", "1.0.0"), IDOK);
}

TEST_F(AboutTest, AMissingTemplateFailsAndAnEndedDialogIsNeverReached)
{
    {
        ModalDlg missing(nullptr, "IDD_NOWHERE");
        // A template that the registered module lacks makes `DoModal` fail with -1.
        EXPECT_EQ(missing.DoModal(), -1);
    }
    {
        desktop().script()->enter();
        AboutDlg box(nullptr, "x");
        box.DoModal();
        // After `DoModal` returns, `current` still points at the box for as long as the box object
        // lives. Once it is destroyed, `current` is null and `dialogProc` answers 0.
        EXPECT_EQ(ModalDlg::current(), &box);
    }
    EXPECT_EQ(ModalDlg::current(), nullptr);
    EXPECT_EQ(ModalDlg::dialogProc(nullptr, WM_COMMAND, IDOK, 0), 0);
}

TEST(AboutTemplateTest, LayoutsFollowEachPlugIn)
{
    struct Case
    {
        AboutLayout layout;
        short cx, cy;
        short textY, okY;
    };
    // The first two layouts share every size. The third is wider and taller, with the text item
    // moved up by four units and the OK button down by one.
    for (const Case& c : {Case{AboutLayout::kStripline, 187, 95, 13, 74}, Case{AboutLayout::kBrassica, 187, 95, 13, 74},
                          Case{AboutLayout::kQuillon, 191, 96, 9, 75}}) {
        const platform::DialogTemplate& t = aboutTemplate(c.layout);
        EXPECT_EQ(t.cx, c.cx);
        EXPECT_EQ(t.cy, c.cy);
        EXPECT_STREQ(t.caption, "About");
        ASSERT_EQ(t.items.size(), 5u);
        EXPECT_EQ(t.items[0].id, IDOK);
        EXPECT_EQ(t.items[0].y, c.okY);
        // In every layout, item 0 is the OK button, item 1 is the text item and item 4 is the
        // fixed credit line.
        EXPECT_EQ(t.items[1].id, AboutDlg::kTextItem);
        EXPECT_EQ(t.items[1].y, c.textY);
        EXPECT_STREQ(t.items[4].text, "VST PlugIn Technology by Steinberg.");
    }
}

} // namespace
} // namespace guitest
