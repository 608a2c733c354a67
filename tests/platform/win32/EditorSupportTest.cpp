// What the editors take from the desktop besides dialogs: the clock, the keys, focus and coordinates, cursors and
// bitmaps from a module's resources, text formatting, the product's version in the registry, Enter in dialogs.
#include "Desktop.h"
#include "Win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using platform::desktop;
using ::testing::Contains;
using ::testing::ElementsAre;

class EditorSupportTest : public ::testing::Test
{
protected:
    // Each test starts from a reset desktop, which also stops a driven clock.
    void SetUp() override { desktop().reset(); }
    static platform::ScriptedUserInterface& ui() { return *desktop().script(); }
    static const std::vector<std::string>& transcript() { return desktop().ui().transcript(); }
};

// The clock follows real time until driveClock fixes it. After that it only moves when advanced,
// and it wraps at 32 bits: 0xFFFFFFF0 + 0x20 gives 0x10.
TEST_F(EditorSupportTest, TheClockRunsOnItsOwnUntilDrivenAndWrapsLikeTheSystemCounter)
{
    const DWORD a = GetTickCount();
    const DWORD b = GetTickCount();
    EXPECT_LE(static_cast<DWORD>(b - a), 1000u); // real and monotonic: never runs backwards
    desktop().driveClock(0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u); // stands still between advances
    desktop().advanceClock(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
    desktop().reset();
    EXPECT_FALSE(desktop().clockDriven());
    // Advancing a running clock holds it where it was, then moves it.
    const DWORD now = GetTickCount();
    desktop().advanceClock(80);
    EXPECT_GE(static_cast<DWORD>(GetTickCount() - now), 80u);
    EXPECT_TRUE(desktop().clockDriven());
}

TEST_F(EditorSupportTest, ModifierBitsHoldShiftCtrlAndAlt)
{
    for (unsigned bits = 0; bits < 8; ++bits) {
        // Bits 8, 16 and 32 stand for Shift, Control and Alt. Bit 1 is added to every value to
        // show that the mouse button moves no key.
        const unsigned vstgui = (bits & 1 ? 8u : 0u) | (bits & 2 ? 16u : 0u) | (bits & 4 ? 32u : 0u);
        desktop().setModifierKeys(vstgui | 1u); // the mouse button bit is no key
        // Held keys read negative through GetKeyState, through the left-side key and through
        // GetAsyncKeyState alike.
        EXPECT_EQ(GetKeyState(VK_SHIFT) < 0, (bits & 1) != 0) << bits;
        EXPECT_EQ(GetKeyState(VK_CONTROL) < 0, (bits & 2) != 0) << bits;
        EXPECT_EQ(GetKeyState(VK_MENU) < 0, (bits & 4) != 0) << bits;
        EXPECT_EQ(GetKeyState(VK_LSHIFT) < 0, (bits & 1) != 0) << bits;
        EXPECT_EQ(GetAsyncKeyState(VK_CONTROL) < 0, (bits & 2) != 0) << bits;
    }
    desktop().setModifierKeys(0);
    // One side held holds the key; the low bit toggles with every press.
    desktop().setKeyDown(VK_RCONTROL, true);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetKeyState(VK_LCONTROL), 0);
    desktop().setKeyDown(VK_RCONTROL, false);
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
    desktop().setKeyDown(VK_CAPITAL, true);
    desktop().setKeyDown(VK_CAPITAL, false);
    // A full press and release of Caps Lock leaves only the toggle bit, so the state reads 1.
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
    // Key codes outside 1..255 are ignored and read as not held.
    for (int bad : {-1, 0, 256, 100000}) {
        desktop().setKeyDown(bad, true);
        EXPECT_EQ(GetKeyState(bad), 0) << bad;
    }
}

// The child's rectangle is relative to its parent. Point (5, 7) maps to 100 + 20 + 5 = 125 and 50
// + 30 + 7 = 87, and ScreenToClient maps it back.
TEST_F(EditorSupportTest, ClientCoordinatesFollowTheParentChain)
{
    const HWND host = desktop().addWindow("Host", {100, 50, 900, 650});
    platform::Window child;
    child.parent = host;
    child.rect = {20, 30, 561, 446};
    const HWND frame = desktop().createWindow(child);
    desktop().window(host)->children.push_back(frame);

    POINT p{5, 7};
    ASSERT_TRUE(ClientToScreen(frame, &p));
    EXPECT_EQ(p.x, 125);
    EXPECT_EQ(p.y, 87);
    ASSERT_TRUE(ScreenToClient(frame, &p));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 7);
    // An unknown handle or a null point makes the conversion fail.
    EXPECT_FALSE(ClientToScreen(reinterpret_cast<HWND>(std::uintptr_t{0x1234}), &p));
    EXPECT_FALSE(ClientToScreen(frame, nullptr));
}

// The active window is the highest visible window of this process. The raised hidden window and
// the window of another process are passed over, leaving the host.
TEST_F(EditorSupportTest, ActiveWindowAndFocus)
{
    EXPECT_EQ(GetActiveWindow(), nullptr);
    const HWND hidden = desktop().addWindow("Hidden", {0, 0, 10, 10}, false);
    const HWND host = desktop().addWindow("Host", {0, 0, 800, 600});
    desktop().addWindow("Other program", {0, 0, 10, 10}, true, desktop().processId() + 1);
    desktop().raise(hidden);
    EXPECT_EQ(GetActiveWindow(), host);

    // SetFocus returns the previous focus, which is null at first. Destroying the focused window
    // leaves no focus.
    EXPECT_EQ(SetFocus(host), nullptr);
    EXPECT_EQ(GetFocus(), host);
    EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(std::uintptr_t{0x1234})), nullptr);
    EXPECT_EQ(GetFocus(), host); // a bad handle leaves the focus where it was
    DestroyWindow(host);
    EXPECT_EQ(GetFocus(), nullptr);
}

// The return counts characters without the NUL. "Ostrand Stripline V2.3.4" has 24.
TEST_F(EditorSupportTest, FormattedTextIsCutAt1024Characters)
{
    char line[1025];
    EXPECT_EQ(wsprintfA(line, "Ostrand Stripline V%s", "2.3.4"), 24);
    EXPECT_STREQ(line, "Ostrand Stripline V2.3.4");
    const std::string longText(2000, 'x');
    // Output stops at 1024 characters, which is why the buffer holds 1025.
    EXPECT_EQ(wsprintfA(line, "%s", longText.c_str()), 1024);
    EXPECT_EQ(std::string(line), std::string(1024, 'x'));
    EXPECT_EQ(wsprintfA(nullptr, "%d", 1), 0);
}

// A module with artwork: two bitmaps, three cursors, one entry without pixels.
constexpr std::uint32_t kTwoByTwo[] = {0xFF000000, 0xFFFFFFFF, 0xFF102030, 0x00000000};
// 501 reuses the same four pixels as a 1-by-4 column. 502 has no pixels, and the store treats it
// as absent.
constexpr platform::BitmapResource kBitmaps[] = {{500, 2, 2, kTwoByTwo}, {501, 1, 4, kTwoByTwo}, {502, 0, 0, nullptr}};
// The fifth number of a cursor is read back as hotY, so 101 has its hot spot one row down.
constexpr platform::CursorResource kCursors[] = {
    {100, 2, 2, 1, 0, kTwoByTwo}, {101, 2, 2, 1, 1, kTwoByTwo}, {102, 2, 2, 0, 0, kTwoByTwo}};
constexpr platform::ResourceModule kArtModule{"Artwork.dll", {}, {}, kBitmaps, kCursors};
const platform::ModuleRegistration kArt(kArtModule);

TEST_F(EditorSupportTest, BitmapsByNumberFromTheModule)
{
    const auto& store = desktop().resources();
    const auto* background = store.bitmap(kArt.instance(), 500);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->width, 2);
    EXPECT_EQ(background->height, 2);
    EXPECT_EQ(background->pixels[2], 0xFF102030u);
    EXPECT_EQ(store.bitmap(kArt.instance(), 501)->height, 4);
    // A null result covers three cases: an entry without pixels, an unknown number and a null
    // instance.
    EXPECT_EQ(store.bitmap(kArt.instance(), 502), nullptr); // no pixels
    EXPECT_EQ(store.bitmap(kArt.instance(), 503), nullptr);
    EXPECT_EQ(store.bitmap(nullptr, 500), nullptr);
    EXPECT_EQ(store.cursor(kArt.instance(), 101)->hotY, 1);
}

TEST_F(EditorSupportTest, CursorsFromTheSystemAndFromTheModule)
{
    const HCURSOR up = LoadCursorA(kArt.instance(), MAKEINTRESOURCEA(100));
    const HCURSOR held = LoadCursorA(kArt.instance(), MAKEINTRESOURCEA(102));
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(arrow, nullptr);
    // Loading the same cursor twice yields the same handle, so handles can be compared.
    EXPECT_EQ(LoadCursorA(kArt.instance(), MAKEINTRESOURCEA(100)), up); // the same cursor, the same handle
    EXPECT_NE(up, held);
    EXPECT_EQ(GetCursor(), arrow); // the desktop starts with the arrow

    struct Missing
    {
        HINSTANCE instance;
        LPCSTR name;
        DWORD error;
    };
    // An unknown number, a module number with a null instance, a name instead of a number and a
    // null name all give ERROR_RESOURCE_NAME_NOT_FOUND. An unregistered instance gives
    // ERROR_MOD_NOT_FOUND.
    const Missing missing[] = {
        {kArt.instance(), MAKEINTRESOURCEA(103), ERROR_RESOURCE_NAME_NOT_FOUND},
        {nullptr, MAKEINTRESOURCEA(100), ERROR_RESOURCE_NAME_NOT_FOUND},
        {reinterpret_cast<HINSTANCE>(std::uintptr_t{0x70000}), MAKEINTRESOURCEA(100), ERROR_MOD_NOT_FOUND},
        {kArt.instance(), "NAMED", ERROR_RESOURCE_NAME_NOT_FOUND},
        {kArt.instance(), nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const auto& m : missing) {
        SetLastError(0);
        EXPECT_EQ(LoadCursorA(m.instance, m.name), nullptr);
        EXPECT_EQ(GetLastError(), m.error);
    }

    // SetCursor returns the cursor it replaces. Only real changes enter the transcript, which is
    // why it holds three lines.
    EXPECT_EQ(SetCursor(up), arrow);
    EXPECT_EQ(SetCursor(up), up); // no change, nothing recorded
    EXPECT_EQ(SetCursor(held), up);
    EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(std::uintptr_t{0x99})), held); // not a cursor: unchanged
    EXPECT_EQ(GetCursor(), held);
    EXPECT_EQ(SetCursor(arrow), held);
    EXPECT_THAT(transcript(), ElementsAre("set cursor cursor 100 of Artwork.dll",
                                          "set cursor cursor 102 of Artwork.dll", "set cursor arrow"));
}

// The About box's read: "Version" under the product's key of HKEY_LOCAL_MACHINE, into 260 bytes.
TEST_F(EditorSupportTest, ProductVersionFromTheRegistry)
{
    const char* productKey = "SOFTWARE\\Corvan\\VST\\Ostrand Stripline";
    struct Case
    {
        const char* name;
        bool createKey;
        std::string value; // stored with its NUL; empty: no value
        LONG rc;
        const char* read;
    };
    // The 300-character value with its NUL does not fit the 260-byte buffer and gives
    // ERROR_MORE_DATA. A key without a value fails the query rather than the open, with the same
    // error as a missing key.
    const Case cases[] = {
        {"no key", false, "", ERROR_FILE_NOT_FOUND, ""},
        {"key without value", true, "", ERROR_FILE_NOT_FOUND, ""},
        {"value", true, "2.3.4", ERROR_SUCCESS, "2.3.4"},
        {"value too long", true, std::string(300, '9'), ERROR_MORE_DATA, ""},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty registry.
        desktop().reset();
        if (c.createKey) {
            HKEY key = nullptr;
            ASSERT_EQ(
                RegCreateKeyExA(HKEY_LOCAL_MACHINE, productKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
            if (!c.value.empty())
                RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value.c_str()),
                               static_cast<DWORD>(c.value.size() + 1));
            RegCloseKey(key);
        }
        HKEY key = nullptr;
        LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, productKey, 0, KEY_READ, &key);
        char buffer[260] = "";
        if (rc == ERROR_SUCCESS) {
            DWORD type = 0;
            DWORD size = sizeof buffer;
            // On input size holds the buffer's capacity. The query reads into it and reports
            // success, a missing value or a value too long.
            rc = RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
            RegCloseKey(key);
            if (rc == ERROR_SUCCESS)
                EXPECT_EQ(type, REG_SZ) << c.name;
            else
                buffer[0] = '\0';
        }
        EXPECT_EQ(rc, c.rc) << c.name;
        EXPECT_STREQ(buffer, c.read) << c.name;
        // Every key opened in the case was closed, including the key the setup created.
        EXPECT_EQ(desktop().registry().openHandleCount(), 0u) << c.name;
    }
}

INT_PTR gCommand = 0;
// Ends the dialog with the command's id and records it. It returns TRUE for every message.
INT_PTR endOnCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND) {
        gCommand = LOWORD(wParam);
        EndDialog(dialog, LOWORD(wParam));
    }
    return TRUE;
}
// The default push button, 12, comes after a static item, so Enter has to look through all items
// rather than take the first.
constexpr platform::DialogItemTemplate kWithDefault[] = {
    {9, platform::DlgItemKind::Button, BS_PUSHBUTTON, "Other", 4, 4, 40, 14},
    {30000, platform::DlgItemKind::Static, SS_CENTER, "", 4, 20, 100, 12},
    {12, platform::DlgItemKind::Button, BS_DEFPUSHBUTTON, "Go", 50, 4, 40, 14}};
// A dialog without a default push button, for which Enter sends IDOK.
constexpr platform::DialogItemTemplate kWithoutDefault[] = {
    {9, platform::DlgItemKind::Button, BS_PUSHBUTTON, "Other", 4, 4, 40, 14}};
constexpr platform::DialogTemplate kDefault{WS_POPUP | WS_CAPTION, 0, 0,           187, 95, "Default",
                                            "MS PGothic",          9, kWithDefault};
constexpr platform::DialogTemplate kPlain{WS_POPUP, 0, 0, 100, 40, "Plain", "MS Sans Serif", 8, kWithoutDefault};
constexpr platform::DialogResource kDialogs[] = {{0, "DEFAULT", LANG_ENGLISH_US, &kDefault},
                                                 {0, "PLAIN", LANG_ENGLISH_US, &kPlain}};
constexpr platform::ResourceModule kDialogModule{"EnterTest.dll", kDialogs, {}};
const platform::ModuleRegistration kDialogRegistration(kDialogModule);

TEST_F(EditorSupportTest, EnterSendsTheDefaultButtonOrOk)
{
    const struct
    {
        const char* dialog;
        INT_PTR command;
    } cases[] = {{"DEFAULT", 12}, {"PLAIN", IDOK}};
    for (const auto& c : cases) {
        gCommand = 0;
        ASSERT_TRUE(ui().parseLine("enter"));
        // The "enter" answer makes the dialog send the command of its default button, so the
        // dialog's result is that command's id.
        EXPECT_EQ(DialogBoxParamA(kDialogRegistration.instance(), c.dialog, nullptr, endOnCommand, 0), c.command);
        EXPECT_EQ(gCommand, c.command) << c.dialog;
    }
    EXPECT_THAT(transcript(), Contains("enter dialog \"Default\""));
}

} // namespace
