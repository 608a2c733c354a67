// The desktop of the process: what Win32 would take from the operating system. One desktop serves every
// library of the process; a program that loads libraries which carry their own copy of this layer shares its
// desktop with them by linking corvan_win32_host (see desktop()).
#pragma once

#include "DriveMap.h"
#include "Registry.h"
#include "Resources.h"
#include "UserInterface.h"
#include "Win32.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

struct ListItem
{
    std::string text;
    bool checked = false;
};

struct Window
{
    HWND handle = nullptr;
    HWND owner = nullptr;  // top-level windows
    HWND parent = nullptr; // controls: their dialog
    DWORD processId = 0;
    bool visible = false;
    bool topmost = false;
    bool shownOnce = false;
    RECT rect{}; // top-level: screen coordinates; controls: relative to the dialog
    std::string text;
    int id = -1; // control id; for a dialog, its template id (-1 when named)
    DlgItemKind kind = DlgItemKind::Static;
    DWORD style = 0;
    UINT check = BST_UNCHECKED;
    std::vector<HWND> children;
    // Dialogs.
    bool isDialog = false;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    DLGPROC proc = nullptr;
    LONG_PTR user = 0;
    std::set<UINT_PTR> timers;
    // The folder browser while it is open.
    bool isFolderBrowser = false;
    std::string selection;
    // List views.
    DWORD exStyle = 0;
    std::vector<int> columns;
    std::vector<ListItem> items;
    // The pixels a drawing layer keeps for the window (a platform::gdi::Surface), so that a program sharing the
    // desktop with a library can look at what the library drew.
    void* surface = nullptr;
};

struct MenuItem
{
    UINT flags = MF_STRING; // MF_SEPARATOR, MF_POPUP, MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_MENUBREAK...
    UINT_PTR id = 0;        // the command id; for MF_POPUP the submenu's handle
    std::string text;
};

struct Menu
{
    HMENU handle = nullptr;
    std::vector<MenuItem> items;
};

// A cursor the desktop knows: a system cursor (module null, id IDC_...) or a module's cursor resource.
struct CursorInfo
{
    HINSTANCE module = nullptr;
    int id = 0;
};

class Desktop
{
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Back to an empty screen, an empty in-memory registry, no drives, English and a new empty script; the
    // registered resource modules stay (they belong to loaded libraries).
    void reset();

    UserInterface& ui();
    // While an editor shows on screen, the person answers on screen: the driver of the editor whose call runs now
    // on this thread is asked (entered and left around the editor's idle), else the newest. The editor that gave it
    // takes it back (in any order) before it goes. A host may run each editor on a thread of its own: what runs now
    // is each thread's own.
    void addScreenInterface(UserInterface* ui);
    // Whether the on-screen drivers keep a record of what they showed: only for a test or a tool that reads it
    // back, never by default.
    void setScreenRecords(bool on);
    void removeScreenInterface(UserInterface* ui);
    void enterScreenInterface(UserInterface* ui);
    void leaveScreenInterface(UserInterface* ui);
    // The window of the editor whose call runs now on this thread, innermost last (entered and left around the
    // editor's calls on screen, in any order): the active window, which owns the boxes that editor opens. A box of
    // one editor owned by another's window would go when that other editor closes.
    void enterActiveWindow(HWND window);
    void leaveActiveWindow(HWND window);
    HWND enteredActiveWindow() const;
    // The desktop keeps the driver; a null driver restores the scripted one.
    void setUserInterface(std::unique_ptr<UserInterface> ui);
    // The scripted driver, or null when another one is in place.
    ScriptedUserInterface* script();

    Registry& registry() { return mRegistry; }
    ResourceStore& resources() { return mResources; }
    DriveMap& drives() { return mDrives; }

    LANGID language() const { return mLanguage; }
    void setLanguage(LANGID language) { mLanguage = language; }
    // The language of the environment's locale (LC_ALL, LC_MESSAGES, LANG): de, fr, ja, otherwise English.
    static LANGID languageFromEnvironment();

    DWORD processId() const { return mProcessId; }
    int screenWidth() const { return mScreenWidth; }
    int screenHeight() const { return mScreenHeight; }
    void setScreenSize(int width, int height);

    // A top-level window of a program, e.g. one of the setup program's, placed on top of the z-order.
    HWND addWindow(const std::string& title, RECT rect, bool visible = true, DWORD processId = 0);

    // ---- the window model, for the layer and for tests ----
    Window* window(HWND handle);
    HWND createWindow(Window w);
    void destroyWindow(HWND handle);
    // Top-level windows, topmost first.
    std::vector<HWND> zOrder() const;
    void raise(HWND handle);
    void setTopmost(HWND handle, bool topmost);
    std::string describe(HWND handle);
    std::string describe(const Window& w);
    DWORD lastError = 0;
    // Of the last file dialog that returned FALSE.
    DWORD commonDialogError = 0;

    // ---- the clock behind GetTickCount: real monotonic milliseconds until a test drives it ----
    DWORD tickCount() const;
    // The clock stands at `ms` from now on and moves only by advanceClock.
    void driveClock(DWORD ms);
    void advanceClock(DWORD ms);
    void useRealClock();
    bool clockDriven() const
    {
        const std::lock_guard hold(mLock);
        return mClockDriven;
    }

    // ---- keys behind GetKeyState ----
    void setKeyDown(int virtualKey, bool down);
    bool keyDown(int virtualKey) const;
    bool keyToggled(int virtualKey) const;
    // Shift, Ctrl and Alt from VSTGUI's modifier bits (8 Shift, 16 Ctrl, 32 Alt); other keys stay as they are.
    void setModifierKeys(unsigned vstguiModifiers);
    void releaseAllKeys();

    // ---- keyboard focus ----
    HWND focus() const
    {
        const std::lock_guard hold(mLock);
        return mFocus;
    }
    void setFocus(HWND window)
    {
        const std::lock_guard hold(mLock);
        mFocus = window;
    }

    // ---- cursors ----
    // The handle of a cursor, made the first time it is asked for.
    HCURSOR cursorHandle(HINSTANCE module, int id);
    const CursorInfo* cursorInfo(HCURSOR cursor) const;
    HCURSOR cursor() const
    {
        const std::lock_guard hold(mLock);
        return mCursor;
    }
    void setCursor(HCURSOR cursor)
    {
        const std::lock_guard hold(mLock);
        mCursor = cursor;
    }
    // "arrow", "none", "cursor 100 of Stripline.dll"...
    std::string describeCursor(HCURSOR cursor) const;
    // The name of a system cursor (IDC_...), null for an id that is none.
    static const char* systemCursorName(int id);

    // ---- popup menus ----
    HMENU createMenu();
    Menu* menu(HMENU handle);
    // Destroys the menu and the submenus it holds.
    void destroyMenu(HMENU handle);
    std::size_t menuCount() const;

    // ---- the current folder as the last file dialog left it ("D:\Scenes", or a local path); empty when no dialog
    // changed it. The process's working folder changes with it.
    const std::string& currentFolder() const { return mCurrentFolder; }
    void setCurrentFolder(std::string folder) { mCurrentFolder = std::move(folder); }

private:
    // Editors idled on several threads share the desktop: its windows, menus, keys, clock and drivers are changed
    // under this (recursive: a window destroyed takes the windows it owns with it).
    mutable std::recursive_mutex mLock;
    std::unique_ptr<UserInterface> mUi;
    std::vector<UserInterface*> mScreenUi;
    // The editors whose calls run now, innermost last, each with the thread it runs on.
    std::vector<std::pair<std::thread::id, UserInterface*>> mActiveUi;
    std::vector<std::pair<std::thread::id, HWND>> mActiveWindows; // their windows, likewise
    bool mScreenRecords = false;
    bool mScripted = true;
    Registry mRegistry;
    ResourceStore mResources;
    DriveMap mDrives;
    LANGID mLanguage = LANG_ENGLISH_US;
    DWORD mProcessId;
    int mScreenWidth = 1280;
    int mScreenHeight = 1024;
    std::map<std::uintptr_t, std::unique_ptr<Window>> mWindows;
    std::vector<HWND> mZOrder;
    std::uintptr_t mNextHandle = 0x10010;
    bool mClockDriven = false;
    DWORD mDrivenMs = 0;
    std::array<bool, 256> mKeyDown{};
    std::array<bool, 256> mKeyToggled{};
    HWND mFocus = nullptr;
    std::map<std::uintptr_t, CursorInfo> mCursors;
    std::uintptr_t mNextCursor = 0x30010;
    HCURSOR mCursor = nullptr;
    std::map<std::uintptr_t, std::unique_ptr<Menu>> mMenus;
    std::uintptr_t mNextMenu = 0x50010;
    std::string mCurrentFolder;
};

// The desktop of the process. When the program exports corvan_platform_desktop (corvan_win32_host linked into
// an executable built with exported symbols), every copy of this layer in the process uses that one; otherwise
// a copy keeps its own, with the file-backed registry and the environment's language.
Desktop& desktop();

} // namespace platform

// What corvan_win32_host exports from a program.
extern "C" platform::Desktop* corvan_platform_desktop();
