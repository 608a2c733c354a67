// The desktop of the process: what Win32 would take from the operating system. One desktop serves every
// library of the process; a program that loads libraries which carry their own copy of this layer shares its
// desktop with them by linking corvan_win32_host (see desktop()).
#pragma once

#include "DriveMap.h"
#include "Registry.h"
#include "Resources.h"
#include "UserInterface.h"
#include "Win32.h"

#include <map>
#include <memory>
#include <set>
#include <string>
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

    UserInterface& ui() { return *mUi; }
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
    const std::vector<HWND>& zOrder() const { return mZOrder; }
    void raise(HWND handle);
    void setTopmost(HWND handle, bool topmost);
    std::string describe(HWND handle);
    std::string describe(const Window& w);
    DWORD lastError = 0;

private:
    std::unique_ptr<UserInterface> mUi;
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
};

// The desktop of the process. When the program exports corvan_platform_desktop (corvan_win32_host linked into
// an executable built with exported symbols), every copy of this layer in the process uses that one; otherwise
// a copy keeps its own, with the file-backed registry and the environment's language.
Desktop& desktop();

} // namespace platform

// What corvan_win32_host exports from a program.
extern "C" platform::Desktop* corvan_platform_desktop();
