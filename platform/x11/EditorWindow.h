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
    // as the host's key calls give them (1 Shift, 2 Alt, 8 Ctrl). True when the editor used it; a key it did not
    // use goes on to the host's window.
    virtual bool key(bool down, int character, int virtualKey, int modifiers) = 0;
    // Copies the editor's picture as it stands to the window (while a menu, box or chooser of ours runs).
    virtual void repaint() = 0;
};

class EditorWindow
{
public:
    // What the window shows before the editor's first picture.
    static constexpr std::uint32_t kBackground = 0x202020;

    // A child window of `parent` at the given size, mapped. Null, with nothing left behind and no X error reaching
    // the host, when there is no display, or `parent` is no window on it.
    static std::unique_ptr<EditorWindow> open(std::uintptr_t parent, int width, int height, WindowClient* client);
    // Whether `parent` could name a window on a display at all (a pointer of another window system cannot).
    static bool couldBeWindow(std::uintptr_t parent);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Reads every pending event. Outside a press, input goes to the client; inside one (a control's modal loop
    // runs), only exposures count: the loop reads the pointer itself.
    void pump();
    // Reads every pending event; input waits for a later pump.
    void read();
    // One pass of a control's modal loop: exposures are read, after a wait of a few milliseconds for the next
    // event (with `wait`) so that a loop that keeps the thread does not spin.
    void trackingPass(bool wait = true);
    // Copies to the window what changed of the picture since the last copy (everything after an exposure).
    // Pixels are 0x00RRGGBB, row by row.
    void present(const std::uint32_t* pixels, int width, int height);
    // The pointer now, in window coordinates, with the held buttons and modifiers as bits.
    int pointer(int* x, int* y);
    bool tracking() const { return mTracking; }
    void setTracking(bool on) { mTracking = on; }
    std::uintptr_t window() const;
    // The host's window the editor sits in.
    std::uintptr_t parent() const;
    // The next copy is of everything (after a menu or a box of ours covered the window).
    void invalidate();
    // The connection (a Display*), for the windows that menus and dialogs make beside this one.
    void* display() const;
    // The window is gone (its host's window destroyed it), the connection to the server is lost, or the host is
    // closing the editor: nothing of ours can show any more, and every modal loop ends.
    bool closed() const;
    // The host closes the editor (or the plug-in) once our code has unwound: every loop of ours ends now.
    void end() { mEnding = true; }
    // An event that a modal loop of ours read but that is the editor window's (an exposure, its destruction):
    // served as the editor's idle would, except that presses and keys are dropped while the loop is modal.
    void serveDuringModal(const void* xevent);
    // The editor's picture to the window now.
    void repaint();
    // Presses on the editor's window that modal loops have dropped so far (a click there ends typing).
    int pressesWhileModal() const;
    // Presses and keys on the editor's window that modal loops have dropped so far (either brings a waiting box up).
    int asksWhileModal() const;
    // The time of the last of those, the server's (0 when unknown).
    unsigned long lastAskTime() const;
    // Counts a key that reached the editor another way (the host's key call) as one of those.
    void ask();

    // While a popup of ours waits, the host's top-level window `top`, the window manager's frame around it and the
    // desktop's active window and stacking are watched on our own connection (event selection only: nothing of
    // theirs changes), so the popup can stay above the window it belongs to whatever the host or the manager
    // raises. Counted: nested popups watch together, and the last one's end lets go of it all.
    void watchHost(std::uintptr_t top, bool on);
    // How often the watched windows changed (shown, hidden, restacked, activated, focused) so far.
    int hostChanges() const;

    struct Impl;

private:
    explicit EditorWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
    bool mTracking = false;
    bool mEnding = false;
};

} // namespace platform::x11
