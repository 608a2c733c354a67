#include "Desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace platform {

Desktop::Desktop() : mUi(std::make_unique<ScriptedUserInterface>()), mProcessId(static_cast<DWORD>(::getpid()))
{
    // With the rest of what the person's actions did: an editor on screen keeps no record unless asked.
    mRegistry.setObserver([this](const std::string& line) { ui().record(line); });
    mCursor = cursorHandle(nullptr, static_cast<int>(reinterpret_cast<std::uintptr_t>(IDC_ARROW)));
}

Desktop::~Desktop() = default;

namespace {

// Takes the innermost entry of this thread for `what` off a stack of entries.
template <typename T> void leaveInnermost(std::vector<std::pair<std::thread::id, T>>& stack, T what)
{
    const auto self = std::this_thread::get_id();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->first == self && it->second == what) {
            stack.erase(std::next(it).base());
            return;
        }
}

// The innermost entry of this thread on a stack of entries, or none.
template <typename T> T innermostOnThisThread(const std::vector<std::pair<std::thread::id, T>>& stack)
{
    const auto self = std::this_thread::get_id();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->first == self)
            return it->second;
    return nullptr;
}

} // namespace

UserInterface& Desktop::ui()
{
    const std::lock_guard hold(mLock);
    if (UserInterface* active = innermostOnThisThread(mActiveUi))
        return *active;
    return mScreenUi.empty() ? *mUi : *mScreenUi.back();
}

void Desktop::addScreenInterface(UserInterface* ui)
{
    const std::lock_guard hold(mLock);
    ui->setRecording(mScreenRecords);
    mScreenUi.push_back(ui);
}

void Desktop::setScreenRecords(bool on)
{
    const std::lock_guard hold(mLock);
    mScreenRecords = on;
    for (UserInterface* ui : mScreenUi)
        ui->setRecording(on);
}

void Desktop::removeScreenInterface(UserInterface* ui)
{
    const std::lock_guard hold(mLock);
    std::erase(mScreenUi, ui);
    std::erase_if(mActiveUi, [ui](const auto& entry) { return entry.second == ui; });
}

void Desktop::enterScreenInterface(UserInterface* ui)
{
    const std::lock_guard hold(mLock);
    mActiveUi.emplace_back(std::this_thread::get_id(), ui);
}

void Desktop::leaveScreenInterface(UserInterface* ui)
{
    const std::lock_guard hold(mLock);
    leaveInnermost(mActiveUi, ui);
}

void Desktop::enterActiveWindow(HWND window)
{
    const std::lock_guard hold(mLock);
    mActiveWindows.emplace_back(std::this_thread::get_id(), window);
}

void Desktop::leaveActiveWindow(HWND window)
{
    const std::lock_guard hold(mLock);
    leaveInnermost(mActiveWindows, window);
}

HWND Desktop::enteredActiveWindow() const
{
    const std::lock_guard hold(mLock);
    return innermostOnThisThread(mActiveWindows);
}

std::vector<HWND> Desktop::zOrder() const
{
    const std::lock_guard hold(mLock);
    return mZOrder;
}

std::size_t Desktop::menuCount() const
{
    const std::lock_guard hold(mLock);
    return mMenus.size();
}

void Desktop::reset()
{
    const std::lock_guard hold(mLock);
    mWindows.clear();
    mZOrder.clear();
    mUi = std::make_unique<ScriptedUserInterface>();
    mScripted = true;
    mRegistry.useMemory();
    mRegistry.setFailure(nullptr);
    mDrives.clear();
    mLanguage = LANG_ENGLISH_US;
    mScreenWidth = 1280;
    mScreenHeight = 1024;
    lastError = 0;
    commonDialogError = 0;
    useRealClock();
    releaseAllKeys();
    mFocus = nullptr;
    mCursor = cursorHandle(nullptr, static_cast<int>(reinterpret_cast<std::uintptr_t>(IDC_ARROW)));
    mMenus.clear();
    mCurrentFolder.clear();
}

DWORD Desktop::tickCount() const
{
    const std::lock_guard hold(mLock);
    if (mClockDriven)
        return mDrivenMs;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Wraps after 2^32 ms as the system counter does; callers compare with unsigned differences.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void Desktop::driveClock(DWORD ms)
{
    const std::lock_guard hold(mLock);
    mClockDriven = true;
    mDrivenMs = ms;
}

void Desktop::advanceClock(DWORD ms)
{
    const std::lock_guard hold(mLock);
    if (!mClockDriven)
        driveClock(tickCount());
    mDrivenMs += ms;
}

void Desktop::useRealClock()
{
    const std::lock_guard hold(mLock);
    mClockDriven = false;
}

namespace {

// The generic key and its two sides: a side held holds the generic key, and a generic key set on its own reads
// as its left side.
struct KeyPair
{
    int generic, left, right;
};
constexpr KeyPair kKeyPairs[] = {
    {VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL}, {VK_MENU, VK_LMENU, VK_RMENU}};

bool validKey(int vk)
{
    return vk > 0 && vk < 256;
}

} // namespace

void Desktop::setKeyDown(int virtualKey, bool down)
{
    const std::lock_guard hold(mLock);
    if (!validKey(virtualKey))
        return;
    if (down && !mKeyDown[virtualKey])
        mKeyToggled[virtualKey] = !mKeyToggled[virtualKey];
    mKeyDown[virtualKey] = down;
}

bool Desktop::keyDown(int virtualKey) const
{
    const std::lock_guard hold(mLock);
    if (!validKey(virtualKey))
        return false;
    if (mKeyDown[virtualKey])
        return true;
    for (const auto& p : kKeyPairs) {
        if (virtualKey == p.generic)
            return mKeyDown[p.left] || mKeyDown[p.right];
        if (virtualKey == p.left)
            return mKeyDown[p.generic];
    }
    return false;
}

bool Desktop::keyToggled(int virtualKey) const
{
    const std::lock_guard hold(mLock);
    return validKey(virtualKey) && mKeyToggled[virtualKey];
}

void Desktop::setModifierKeys(unsigned vstguiModifiers)
{
    const std::lock_guard hold(mLock);
    const std::pair<unsigned, int> bits[] = {{8u, VK_SHIFT}, {16u, VK_CONTROL}, {32u, VK_MENU}};
    for (const auto& [bit, generic] : bits) {
        const bool down = (vstguiModifiers & bit) != 0;
        if (down != keyDown(generic)) {
            setKeyDown(generic, down);
            if (!down)
                for (const auto& p : kKeyPairs)
                    if (p.generic == generic) {
                        mKeyDown[p.left] = false;
                        mKeyDown[p.right] = false;
                    }
        }
    }
}

void Desktop::releaseAllKeys()
{
    const std::lock_guard hold(mLock);
    mKeyDown.fill(false);
    mKeyToggled.fill(false);
}

HCURSOR Desktop::cursorHandle(HINSTANCE module, int id)
{
    const std::lock_guard hold(mLock);
    for (const auto& [handle, info] : mCursors)
        if (info.module == module && info.id == id)
            return reinterpret_cast<HCURSOR>(handle);
    const auto handle = mNextCursor;
    mNextCursor += 0x10;
    mCursors[handle] = {module, id};
    return reinterpret_cast<HCURSOR>(handle);
}

const CursorInfo* Desktop::cursorInfo(HCURSOR cursor) const
{
    const std::lock_guard hold(mLock);
    const auto it = mCursors.find(reinterpret_cast<std::uintptr_t>(cursor));
    return it == mCursors.end() ? nullptr : &it->second;
}

std::string Desktop::describeCursor(HCURSOR cursor) const
{
    if (cursor == nullptr)
        return "none";
    const CursorInfo* info = cursorInfo(cursor);
    if (info == nullptr)
        return "invalid cursor";
    if (info->module == nullptr) {
        const char* name = systemCursorName(info->id);
        return name != nullptr ? name : "system cursor " + std::to_string(info->id);
    }
    const ResourceModule* m = mResources.module(info->module);
    return "cursor " + std::to_string(info->id) + " of " + (m != nullptr ? m->fileName : "an unloaded module");
}

const char* Desktop::systemCursorName(int id)
{
    static const std::pair<int, const char*> names[] = {{32512, "arrow"},    {32513, "ibeam"},   {32514, "wait"},
                                                        {32515, "cross"},    {32516, "uparrow"}, {32642, "sizenwse"},
                                                        {32643, "sizenesw"}, {32644, "sizewe"},  {32645, "sizens"},
                                                        {32646, "sizeall"},  {32648, "no"},      {32649, "hand"}};
    for (const auto& [known, name] : names)
        if (known == id)
            return name;
    return nullptr;
}

HMENU Desktop::createMenu()
{
    const std::lock_guard hold(mLock);
    const auto key = mNextMenu;
    mNextMenu += 0x10;
    auto m = std::make_unique<Menu>();
    m->handle = reinterpret_cast<HMENU>(key);
    mMenus[key] = std::move(m);
    return reinterpret_cast<HMENU>(key);
}

Menu* Desktop::menu(HMENU handle)
{
    const std::lock_guard hold(mLock);
    const auto it = mMenus.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == mMenus.end() ? nullptr : it->second.get();
}

void Desktop::destroyMenu(HMENU handle)
{
    const std::lock_guard hold(mLock);
    const auto it = mMenus.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == mMenus.end())
        return;
    auto doomed = std::move(it->second);
    mMenus.erase(it);
    for (const auto& item : doomed->items)
        if (item.flags & MF_POPUP)
            destroyMenu(reinterpret_cast<HMENU>(item.id));
}

void Desktop::setUserInterface(std::unique_ptr<UserInterface> ui)
{
    const std::lock_guard hold(mLock);
    mScripted = ui == nullptr;
    mUi = ui ? std::move(ui) : std::make_unique<ScriptedUserInterface>();
}

ScriptedUserInterface* Desktop::script()
{
    const std::lock_guard hold(mLock);
    // No dynamic_cast: type identity is not shared between the copies of this layer in a process.
    return mScripted ? static_cast<ScriptedUserInterface*>(mUi.get()) : nullptr;
}

LANGID Desktop::languageFromEnvironment()
{
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names) {
        const char* v = std::getenv(name);
        if (v == nullptr || *v == '\0')
            continue;
        const std::string_view s(v);
        if (s.starts_with("de"))
            return LANG_GERMAN_GERMANY;
        if (s.starts_with("fr"))
            return LANG_FRENCH_FRANCE;
        if (s.starts_with("ja"))
            return LANG_JAPANESE_JAPAN;
        return LANG_ENGLISH_US;
    }
    return LANG_ENGLISH_US;
}

void Desktop::setScreenSize(int width, int height)
{
    mScreenWidth = std::max(1, width);
    mScreenHeight = std::max(1, height);
}

HWND Desktop::addWindow(const std::string& title, RECT rect, bool visible, DWORD processId)
{
    Window w;
    w.text = title;
    w.rect = rect;
    w.visible = visible;
    w.processId = processId == 0 ? mProcessId : processId;
    return createWindow(std::move(w));
}

Window* Desktop::window(HWND handle)
{
    const std::lock_guard hold(mLock);
    const auto it = mWindows.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == mWindows.end() ? nullptr : it->second.get();
}

HWND Desktop::createWindow(Window w)
{
    const std::lock_guard hold(mLock);
    const auto key = mNextHandle;
    mNextHandle += 0x10;
    w.handle = reinterpret_cast<HWND>(key);
    if (w.processId == 0)
        w.processId = mProcessId;
    const bool topLevel = w.parent == nullptr;
    mWindows[key] = std::make_unique<Window>(std::move(w));
    if (topLevel) {
        mZOrder.push_back(reinterpret_cast<HWND>(key));
        raise(reinterpret_cast<HWND>(key));
    }
    return reinterpret_cast<HWND>(key);
}

void Desktop::destroyWindow(HWND handle)
{
    const std::lock_guard hold(mLock);
    Window* w = window(handle);
    if (w == nullptr)
        return;
    // Owned windows and children go with their owner, as Win32 destroys them.
    std::vector<HWND> owned;
    for (const auto& [k, other] : mWindows)
        if (other->owner == handle)
            owned.push_back(other->handle);
    for (HWND o : owned)
        destroyWindow(o);
    const auto children = w->children;
    for (HWND c : children)
        mWindows.erase(reinterpret_cast<std::uintptr_t>(c));
    if (Window* parent = window(w->parent))
        std::erase(parent->children, handle);
    std::erase(mZOrder, handle);
    mWindows.erase(reinterpret_cast<std::uintptr_t>(handle));
}

void Desktop::raise(HWND handle)
{
    const std::lock_guard hold(mLock);
    Window* w = window(handle);
    if (w == nullptr || w->parent != nullptr)
        return;
    std::erase(mZOrder, handle);
    // Topmost windows stay above all others; a raised ordinary window goes to the top of the ordinary band.
    auto pos = mZOrder.begin();
    if (!w->topmost)
        while (pos != mZOrder.end() && window(*pos)->topmost)
            ++pos;
    mZOrder.insert(pos, handle);
}

void Desktop::setTopmost(HWND handle, bool topmost)
{
    const std::lock_guard hold(mLock);
    Window* w = window(handle);
    if (w == nullptr || w->parent != nullptr)
        return;
    w->topmost = topmost;
    raise(handle);
}

std::string Desktop::describe(HWND handle)
{
    const Window* w = window(handle);
    if (w == nullptr)
        return handle == nullptr ? "none" : "invalid window";
    return describe(*w);
}

std::string Desktop::describe(const Window& w)
{
    if (w.parent != nullptr) {
        const Window* p = window(w.parent);
        return "item " + std::to_string(w.id) + " of " + (p != nullptr ? describe(*p) : std::string("?"));
    }
    if (w.isDialog)
        return "dialog " + (w.id >= 0 ? std::to_string(w.id) : quoteText(w.text));
    return "window " + quoteText(w.text);
}

namespace {

// A desktop of the library's own, when the program shares none: it goes with the library, so a host that loads and
// unloads the library keeps nothing of it. Made on the first call, inside the first resource registration at the
// latest, so every registration (made later) is undone before it goes.
struct OwnDesktop
{
    Desktop* desktop = nullptr;
    ~OwnDesktop() { delete desktop; }
};

Desktop* resolveDesktop(OwnDesktop& own)
{
    // A program that shares its desktop exports the provider; the lookup finds the program's symbol, never a
    // library's, because libraries built on this layer export nothing of it.
    using Provider = Desktop* (*)();
    if (auto provider = reinterpret_cast<Provider>(::dlsym(RTLD_DEFAULT, "corvan_platform_desktop")))
        if (Desktop* shared = provider())
            return shared;
    own.desktop = new Desktop;
    own.desktop->setLanguage(Desktop::languageFromEnvironment());
    std::string file;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
        file = std::string(xdg) + "/corvan/registry";
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        file = std::string(home) + "/.config/corvan/registry";
    if (!file.empty())
        own.desktop->registry().useFile(file);
    own.desktop->drives().map('C', "/");
    return own.desktop;
}

} // namespace

Desktop& desktop()
{
    static OwnDesktop own;
    static Desktop* const instance = resolveDesktop(own);
    return *instance;
}

} // namespace platform
