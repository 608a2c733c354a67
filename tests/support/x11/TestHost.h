// The X test host: a host's window on the test's X server, and a person's gestures played through XTest from a
// connection of their own while the host thread idles, as a host's timer does. Shared by the X tests.
#pragma once

#include "Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace xtest {

// A server just started on a loaded machine may turn the first connections away.
inline Display* connect()
{
    Display* d = nullptr;
    for (int attempt = 0; attempt < 50 && d == nullptr; ++attempt) {
        d = XOpenDisplay(nullptr);
        if (d == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return d;
}

inline int windowCount(Display* d, Window w)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n) == 0)
        return 0;
    int count = 1;
    for (unsigned i = 0; i < n; ++i)
        count += windowCount(d, children[i]);
    if (children != nullptr)
        XFree(children);
    return count;
}

// The host's side: its own connection and a top-level window where it puts the editor, placed at the screen's
// corner so screen and window coordinates differ only by the offset.
class HostWindow
{
public:
    // A managed host (under a window manager) is a top-level window with a title that takes keys, and puts the
    // editor in a child of its own, as hosts do; an unmanaged one is an override-redirect window at (x, y).
    HostWindow(int width, int height, int x = 0, int y = 0, bool managed = false)
        : mManaged(managed), mX(x), mY(y), mWidth(width), mHeight(height)
    {
        mDisplay = connect();
        if (mDisplay == nullptr)
            return;
        XSetWindowAttributes a{};
        a.override_redirect = managed ? False : True;
        a.background_pixel = 0x123456;
        a.event_mask = StructureNotifyMask | (managed ? KeyPressMask | KeyReleaseMask | FocusChangeMask : 0);
        mTop = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), x, y, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
        mWindow = mTop;
        if (managed) {
            XStoreName(mDisplay, mTop, "Host");
            XWMHints* hints = XAllocWMHints();
            hints->flags = InputHint;
            hints->input = True;
            XSetWMHints(mDisplay, mTop, hints);
            XFree(hints);
            // Its size and place as hosts state them: an openbox still starting under load has been seen to adopt
            // a window without them at 10x10, leaving the editor cut off and every click on bare screen.
            XSizeHints* size = XAllocSizeHints();
            size->flags = USPosition | USSize | PMinSize;
            size->x = x;
            size->y = y;
            size->width = size->min_width = width;
            size->height = size->min_height = height;
            XSetWMNormalHints(mDisplay, mTop, size);
            XFree(size);
            a.event_mask = KeyPressMask | KeyReleaseMask;
            mWindow = XCreateWindow(mDisplay, mTop, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                    0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
            XMapWindow(mDisplay, mWindow);
        }
        XMapWindow(mDisplay, mTop);
        // At most a few seconds: a server that never maps it fails the test instead of hanging it.
        for (int i = 0; i < 500 && !mMapped; ++i) {
            while (XPending(mDisplay) > 0) {
                XEvent e;
                XNextEvent(mDisplay, &e);
                if (e.type == MapNotify && e.xmap.window == mTop)
                    mMapped = true;
                else
                    keep(e);
            }
            if (!mMapped)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (managed && mMapped) {
            // The window manager gives a new window the focus; wait for it, as a person would before typing.
            for (int i = 0; i < 300; ++i) {
                ::Window focus = 0;
                int revert = 0;
                XGetInputFocus(mDisplay, &focus, &revert);
                if (focus == mTop || focus == mWindow)
                    break;
                if (i == 50)
                    XSetInputFocus(mDisplay, mTop, RevertToParent, CurrentTime);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    ~HostWindow()
    {
        if (mDisplay != nullptr) {
            XDestroyWindow(mDisplay, mTop);
            XCloseDisplay(mDisplay);
        }
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    // The host's top-level window (the one the editor's window is in, unless managed).
    Window topLevel() const { return mTop; }
    bool mapped() const { return mMapped; }
    // Reads the host's own events; the key presses (or releases) of `sym` it got so far.
    int keyPresses(KeySym sym) { return count(mKeys, sym); }
    int keyReleases(KeySym sym) { return count(mReleases, sym); }
    void* handle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(mWindow)); }
    Display* display() const { return mDisplay; }
    Window window() const { return mWindow; }
    int x() const { return mX; }
    int y() const { return mY; }
    // What the screen shows in the window, children included, as 0x00RRGGBB.
    platform::gdi::Surface grab()
    {
        XSync(mDisplay, False);
        platform::gdi::Surface s(mWidth, mHeight);
        XImage* image = XGetImage(mDisplay, mWindow, 0, 0, static_cast<unsigned>(mWidth),
                                  static_cast<unsigned>(mHeight), AllPlanes, ZPixmap);
        if (image == nullptr)
            return s;
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                s.setPixel(x, y, static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return s;
    }
    int windows() { return windowCount(mDisplay, mWindow); }

private:
    void keep(XEvent& e)
    {
        if (e.type == KeyPress || e.type == KeyRelease)
            (e.type == KeyPress ? mKeys : mReleases).push_back(XLookupKeysym(&e.xkey, 0));
    }
    int count(const std::vector<KeySym>& keys, KeySym sym)
    {
        while (XPending(mDisplay) > 0) {
            XEvent e;
            XNextEvent(mDisplay, &e);
            keep(e);
        }
        return static_cast<int>(std::count(keys.begin(), keys.end(), sym));
    }
    Window mTop = 0;
    bool mManaged = false;
    bool mMapped = false;
    std::vector<KeySym> mKeys;
    std::vector<KeySym> mReleases;
    Display* mDisplay = nullptr;
    Window mWindow = 0;
    int mX;
    int mY;
    int mWidth;
    int mHeight;
};

// Plays a gesture through XTest on a thread of its own while the host thread keeps calling idle, as a host's
// timer does; a control's loop that tracks the press runs inside one of those idle calls.
// A menu or box the gesture left open would hold the host thread for ever; once the gesture is over the person
// presses Esc until the host thread is back, so such a test fails instead of hanging.
// The person's connection looks at windows that menus, boxes and choosers may take down at any moment: a window gone
// between listing and asking is no error of the test's (Xlib's default handler would end the whole process).
inline int ignoreVanishedWindows(Display* d, XErrorEvent* e)
{
    if (e->error_code != BadWindow && e->error_code != BadDrawable) {
        char text[128] = {};
        XGetErrorText(d, e->error_code, text, sizeof text);
        ADD_FAILURE() << "X error: " << text;
    }
    return 0;
}

// Returns how many times the person had to press Esc before the host thread was back (0 when the gesture itself
// let it go).
inline int play(const std::function<void()>& idle, const std::function<void(Display*)>& gesture)
{
    std::atomic<int> rescues{0};
    const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
    std::atomic<bool> done{false};
    std::atomic<bool> hostBack{false};
    std::thread person([&] {
        Display* d = connect();
        if (d == nullptr)
            ADD_FAILURE() << "the person cannot connect to the X server";
        if (d != nullptr)
            gesture(d);
        done = true;
        while (d != nullptr && !hostBack) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (!hostBack) {
                ++rescues;
                XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), True, 0);
                XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), False, 0);
                XFlush(d);
            }
        }
        if (d != nullptr)
            XCloseDisplay(d);
    });
    while (!done) {
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < 5; ++i) {
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    hostBack = true;
    person.join();
    XSetErrorHandler(previous);
    return rescues;
}

inline void pause(Display* d, int ms)
{
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Top-level windows that show.
inline int shownWindows(Display* d)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
    int shown = 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes wa{};
        if (XGetWindowAttributes(d, children[i], &wa) != 0 && wa.map_state == IsViewable)
            ++shown;
    }
    if (children != nullptr)
        XFree(children);
    return shown;
}

// How long a gesture waits for the plug-in's windows to come or go: a chooser started under the sanitizers on a
// busy two-core machine has taken more than five seconds to show.
inline constexpr auto kWindowWait = std::chrono::seconds(20);

// Waits (at most kWindowWait) until `done` holds.
inline bool waitUntil(const std::function<bool()>& done)
{
    for (const auto end = std::chrono::steady_clock::now() + kWindowWait; std::chrono::steady_clock::now() < end;) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Waits (at most kWindowWait) until the given number of windows show.
inline bool waitForWindows(Display* d, int count)
{
    for (const auto end = std::chrono::steady_clock::now() + kWindowWait; std::chrono::steady_clock::now() < end;) {
        if (shownWindows(d) == count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline void moveTo(Display* d, int x, int y)
{
    XTestFakeMotionEvent(d, 0, x, y, 0);
    pause(d, 30);
}

inline void button(Display* d, unsigned which, bool down)
{
    XTestFakeButtonEvent(d, which, down ? True : False, 0);
    pause(d, 60);
}

// A left click at a place on the screen.
inline void click(Display* d, int x, int y)
{
    moveTo(d, x, y);
    button(d, 1, true);
    button(d, 1, false);
}

inline void key(Display* d, KeySym sym, bool down)
{
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, 0);
    pause(d, 30);
}

inline void drag(Display* d, int fromX, int fromY, int toX, int toY, int steps = 8)
{
    moveTo(d, fromX, fromY);
    button(d, 1, true);
    for (int i = 1; i <= steps; ++i)
        moveTo(d, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    button(d, 1, false);
}

// The top-level windows on the screen with their titles.
inline std::vector<std::pair<::Window, std::string>> titledWindows(Display* d)
{
    std::vector<std::pair<::Window, std::string>> out;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
    for (unsigned i = 0; i < n; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) != 0 && name != nullptr) {
            out.emplace_back(children[i], name);
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return out;
}

// Waits (at most kWindowWait) for a box of ours with this title to show and hold the keys, as a person sees it
// before answering it with a key; its title, or empty when none came. A box is named before it is mapped, and takes
// the keys at the editor's idle after it shows.
inline std::string waitForTitledWindow(Display* d, const std::string& wanted)
{
    for (const auto end = std::chrono::steady_clock::now() + kWindowWait; std::chrono::steady_clock::now() < end;) {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        for (const auto& [window, title] : titledWindows(d)) {
            XWindowAttributes wa{};
            if (title == wanted && window == focus && XGetWindowAttributes(d, window, &wa) != 0 &&
                wa.map_state == IsViewable)
                return title;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

} // namespace xtest
