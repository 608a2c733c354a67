// An editor's window on an X11 display: a child of the host's window that shows the frame's surface and turns the
// window's mouse and key events into the editor's input. The window has a display connection of its own, used only
// on the thread that opened it; the host's X state (error handler, threads, locale) is left as it was after every
// call. No X header leaks from here, so the layers above stay free of Xlib's macros.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::x11 {

// What a window hands to its owner, in window coordinates. Bits are the draw context's mouse bits: 1 left,
// 2 middle, 4 right, 8 Shift, 16 Ctrl, 32 Alt.
class WindowClient
{
public:
    virtual ~WindowClient() = default;
    virtual void press(int x, int y, int bits) = 0;
    virtual void wheel(int x, int y, float distance, int bits) = 0;
    // A key pressed or released: a character (lower case for letters) or a virtual key number, and modifier bits
    // as the host's key calls give them (1 Shift, 2 Alt, 8 Ctrl).
    virtual void key(bool down, int character, int virtualKey, int modifiers) = 0;
};

class EditorWindow
{
public:
    // A child window of `parent` at the given size, mapped. Null, with nothing left behind and no X error reaching
    // the host, when there is no display, or `parent` is no window on it.
    static std::unique_ptr<EditorWindow> open(std::uintptr_t parent, int width, int height, WindowClient* client);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Reads every pending event. Outside a press, input goes to the client; inside one (a control's modal loop
    // runs), only exposures count: the loop reads the pointer itself.
    void pump();
    // One pass of a control's modal loop: exposures are read, then waits a few milliseconds for the next event
    // so the loop does not spin.
    void trackingPass();
    // Copies to the window what changed of the picture since the last copy (everything after an exposure).
    // Pixels are 0x00RRGGBB, row by row.
    void present(const std::uint32_t* pixels, int width, int height);
    // The pointer now, in window coordinates, with the held buttons and modifiers as bits.
    int pointer(int* x, int* y);
    // Holds the pointer on this window while a control tracks it, so a release anywhere ends the drag.
    void grabPointer(bool on);
    bool tracking() const { return mTracking; }
    void setTracking(bool on) { mTracking = on; }
    std::uintptr_t window() const;
    // The next copy is of everything (after a menu or a box of ours covered the window).
    void invalidate();
    // The connection (a Display*), for the windows that menus and dialogs make beside this one.
    void* display() const;

    struct Impl;

private:
    explicit EditorWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
    bool mTracking = false;
};

} // namespace platform::x11
