#include "Desktop.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace platform {

Desktop::Desktop() : mUi(std::make_unique<ScriptedUserInterface>()), mProcessId(static_cast<DWORD>(::getpid()))
{
    mRegistry.setObserver([this](const std::string& line) { mUi->record(line); });
}

Desktop::~Desktop() = default;

void Desktop::reset()
{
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
}

void Desktop::setUserInterface(std::unique_ptr<UserInterface> ui)
{
    mScripted = ui == nullptr;
    mUi = ui ? std::move(ui) : std::make_unique<ScriptedUserInterface>();
}

ScriptedUserInterface* Desktop::script()
{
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
    const auto it = mWindows.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == mWindows.end() ? nullptr : it->second.get();
}

HWND Desktop::createWindow(Window w)
{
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

Desktop* resolveDesktop()
{
    // A program that shares its desktop exports the provider; the lookup finds the program's symbol, never a
    // library's, because libraries built on this layer export nothing of it.
    using Provider = Desktop* (*)();
    if (auto provider = reinterpret_cast<Provider>(::dlsym(RTLD_DEFAULT, "corvan_platform_desktop")))
        if (Desktop* shared = provider())
            return shared;
    // Kept for the life of the process: libraries' resource registrations may outlive any static order.
    auto* own = new Desktop;
    own->setLanguage(Desktop::languageFromEnvironment());
    std::string file;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
        file = std::string(xdg) + "/corvan/registry";
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        file = std::string(home) + "/.config/corvan/registry";
    if (!file.empty())
        own->registry().useFile(file);
    own->drives().map('C', "/");
    return own;
}

} // namespace

Desktop& desktop()
{
    static Desktop* const instance = resolveDesktop();
    return *instance;
}

} // namespace platform
