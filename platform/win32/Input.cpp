// The clock, keys, focus, cursors and coordinates of the desktop, and user32's text formatting.
#include "Desktop.h"
#include "Win32.h"

#include <cstdarg>
#include <cstdio>

using platform::desktop;

DWORD GetTickCount()
{
    return desktop().tickCount();
}

SHORT GetKeyState(int virtualKey)
{
    const auto& d = desktop();
    unsigned state = 0;
    if (d.keyDown(virtualKey))
        state |= 0x8000u;
    if (d.keyToggled(virtualKey))
        state |= 0x0001u;
    return static_cast<SHORT>(static_cast<std::uint16_t>(state));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    return desktop().keyDown(virtualKey) ? static_cast<SHORT>(static_cast<std::uint16_t>(0x8000u)) : SHORT{0};
}

HWND GetActiveWindow()
{
    auto& d = desktop();
    if (HWND entered = d.enteredActiveWindow(); entered != nullptr && d.window(entered) != nullptr)
        return entered;
    for (HWND h : d.zOrder())
        if (const platform::Window* w = d.window(h);
            w != nullptr && w->visible && w->processId == d.processId() && !w->isFolderBrowser)
            return h;
    return nullptr;
}

HWND GetFocus()
{
    auto& d = desktop();
    // A focused window that has gone no longer holds the focus.
    if (d.focus() != nullptr && d.window(d.focus()) == nullptr)
        d.setFocus(nullptr);
    return d.focus();
}

HWND SetFocus(HWND window)
{
    auto& d = desktop();
    const HWND previous = GetFocus();
    if (window != nullptr && d.window(window) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (window != previous)
        d.ui().record("focus " + d.describe(window));
    d.setFocus(window);
    return previous;
}

namespace {

// Where the window's client area starts on the screen: top-level windows keep screen coordinates, children
// coordinates relative to their parent's.
bool clientOrigin(HWND window, POINT& origin)
{
    auto& d = desktop();
    origin = {0, 0};
    const platform::Window* w = d.window(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    for (int depth = 0; w != nullptr && depth < 64; ++depth) {
        origin.x += w->rect.left;
        origin.y += w->rect.top;
        w = d.window(w->parent);
    }
    return true;
}

} // namespace

BOOL ClientToScreen(HWND window, POINT* point)
{
    POINT origin;
    if (point == nullptr || !clientOrigin(window, origin))
        return FALSE;
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    POINT origin;
    if (point == nullptr || !clientOrigin(window, origin))
        return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

UINT GetDoubleClickTime()
{
    return 500;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...)
{
    if (buffer == nullptr || format == nullptr)
        return 0;
    constexpr int kLimit = 1024;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, kLimit + 1, format, args);
    va_end(args);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return n > kLimit ? kLimit : n;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    auto& d = desktop();
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    if (instance == nullptr) {
        if (platform::Desktop::systemCursorName(id) == nullptr) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        return d.cursorHandle(nullptr, id);
    }
    if (d.resources().module(instance) == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (d.resources().cursor(instance, id) == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return d.cursorHandle(instance, id);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    auto& d = desktop();
    const HCURSOR previous = d.cursor();
    if (cursor != nullptr && d.cursorInfo(cursor) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return previous;
    }
    if (cursor != previous)
        d.ui().record("set cursor " + d.describeCursor(cursor));
    d.setCursor(cursor);
    return previous;
}

HCURSOR GetCursor()
{
    return desktop().cursor();
}
