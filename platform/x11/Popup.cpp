#include "Popup.h"

#include "ModalTask.h"
#include "Pixels.h"
#include "XErrorTrap.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <X11/Xatom.h>

namespace platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// A window shows within this time on any server that still answers; a menu gets the pointer within its own.
constexpr int kMapWaitMs = 2000;
constexpr int kGrabWaitMs = 500;
// While a loop waits, the editor's picture is copied this often, so what it animates keeps showing.
constexpr int kRepaintMs = 50;
// A box unmapped by the window manager to iconify it says so in WM_STATE soon after; one unmapped by anyone else
// ends its loop after this time.
constexpr int kUnmapGraceMs = 300;
// How often a popup looks whether its host's window is still there when nothing told it of a change, and how often
// its loop looks at the host's windows at all.
constexpr int kHostCheckMs = 100;
constexpr int kLookMs = 20;

// A popup that the host's window has covered is raised again at once, and looked at once more this long after (a
// window manager may restack in steps); a manager or host that keeps covering it gets this many raises in a row,
// then none until a while has passed (when it is looked at once more) or the person clicks the editor: no fight over
// the stacking.
constexpr int kRecheckMs = 150;
constexpr int kMaxRaises = 4;
constexpr int kRaisesAgainMs = 2000;

// Modal loops run on their editor's thread, and a host may give each editor a thread of its own: each thread's
// popups repaint by their own clock. Initial-exec, as the modal task's word: it is read on a task's stack.
thread_local Clock::time_point sLastRepaint __attribute__((tls_model("initial-exec"))){};

int msSince(Clock::time_point t)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

bool hasWmState(Display* d, ::Window w, Atom wmState, long* state = nullptr)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, wmState, 0, 2, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
            Success ||
        type == None) {
        if (data != nullptr)
            XFree(data);
        return false;
    }
    if (state != nullptr)
        *state = (format == 32 && count >= 1 && data != nullptr) ? reinterpret_cast<long*>(data)[0] : 0;
    if (data != nullptr)
        XFree(data);
    return true;
}

// Before the next try of a wait: inside the editor's modal task the host has the thread until its next idle;
// elsewhere a short sleep.
void pauseBeforeRetry(Display* d)
{
    if (ModalTask* task = ModalTask::current()) {
        const int traps = releaseTraps(d);
        task->yield();
        retakeTraps(traps);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

Wake waitModal(EditorWindow& owner, ::Window window, XEvent* e, int timeoutMs, pollfd* extra, int extraCount)
{
    auto* d = static_cast<Display*>(owner.display());
    const auto start = Clock::now();
    ErrorTrap trap(d);
    for (;;) {
        if (owner.closed() || checkLink(d))
            return Wake::Ended;
        while (!connectionLost(d) && XPending(d) > 0) {
            XNextEvent(d, e);
            if (window != 0 && e->xany.window == window)
                return Wake::Event;
            owner.serveDuringModal(e);
            if (owner.closed())
                return Wake::Ended;
        }
        if (connectionLost(d))
            return Wake::Ended;
        if (msSince(sLastRepaint) >= kRepaintMs) {
            owner.repaint();
            sLastRepaint = Clock::now();
        }
        int wait = kRepaintMs;
        if (timeoutMs >= 0) {
            const int left = timeoutMs - msSince(start);
            if (left <= 0)
                return Wake::Timeout;
            wait = std::min(wait, left);
        }
        XFlush(d);
        if (ModalTask::current() != nullptr) {
            // The host's windows go on meanwhile: the loop takes its next pass at the host's next idle.
            pauseBeforeRetry(d);
            wait = 0;
        }
        pollfd fds[8];
        fds[0] = pollfd{ConnectionNumber(d), POLLIN, 0};
        const int n = std::min(extraCount, 7);
        for (int i = 0; i < n; ++i) {
            fds[i + 1] = extra[i];
            fds[i + 1].revents = 0;
        }
        if (::poll(fds, static_cast<nfds_t>(n + 1), wait) > 0) {
            if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && !checkLink(d))
                XSync(d, False); // Xlib finds the broken link and our handler marks the connection lost
            bool other = false;
            for (int i = 0; i < n; ++i) {
                extra[i].revents = fds[i + 1].revents;
                other = other || fds[i + 1].revents != 0;
            }
            if (other)
                return Wake::Other;
        }
    }
}

Popup::Popup(EditorWindow& owner, PopupKind kind, int x, int y, int w, int h, const std::string& title)
    : mOwner(owner), mDisplay(static_cast<Display*>(owner.display())), mKind(kind), mWidth(w), mHeight(h)
{
    Display* d = mDisplay;
    if (owner.closed())
        return;
    ErrorTrap trap(d);
    const int screen = DefaultScreen(d);
    x = std::clamp(x, 0, std::max(0, DisplayWidth(d, screen) - w));
    y = std::clamp(y, 0, std::max(0, DisplayHeight(d, screen) - h));
    const bool managed = kind == PopupKind::Box;
    XSetWindowAttributes a{};
    a.override_redirect = managed ? False : True;
    a.background_pixel = PixelFormat(DefaultVisual(d, screen), DefaultDepth(d, screen)).toX(0xF0F0F0);
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                   StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    mWindow =
        XCreateWindow(d, RootWindow(d, screen), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
    mWmState = XInternAtom(d, "WM_STATE", False);
    mHostTop = hostTopLevel(d, static_cast<::Window>(owner.window()));
    if (managed) {
        XStoreName(d, mWindow, title.c_str());
        if (mHostTop != 0)
            XSetTransientForHint(d, mWindow, mHostTop);
        mDelete = XInternAtom(d, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(d, mWindow, &mDelete, 1);
        XWMHints* wm = XAllocWMHints();
        wm->flags = InputHint | StateHint;
        wm->input = True;
        wm->initial_state = NormalState;
        XSetWMHints(d, mWindow, wm);
        XFree(wm);
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        hints->min_width = hints->max_width = w;
        hints->min_height = hints->max_height = h;
        XSetWMNormalHints(d, mWindow, hints);
        XFree(hints);
        // A dialog, modal to the window it is transient for: the window manager keeps it above its host.
        const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
        const Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(d, mWindow, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog),
                        1);
        const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
        const Atom modal = XInternAtom(d, "_NET_WM_STATE_MODAL", False);
        XChangeProperty(d, mWindow, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&modal),
                        1);
    }
    XGetInputFocus(d, &mSavedFocus, &mSavedRevert);
    XMapRaised(d, mWindow);
    // Until it shows, at most a while: a server or window manager that never maps it ends the loop, not the host.
    XEvent e;
    const auto start = Clock::now();
    while (!mMapped && !mGone) {
        const int left = kMapWaitMs - msSince(start);
        if (left <= 0 || next(&e, left) != Wake::Event)
            break;
    }
    if (!mMapped)
        return;
    if (kind == PopupKind::Menu) {
        // Another client may hold the pointer for a moment; a menu that cannot have it does not open.
        const auto grabStart = Clock::now();
        int status = GrabNotViewable;
        while ((status = XGrabPointer(d, mWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                      GrabModeAsync, GrabModeAsync, None, None, CurrentTime)) != GrabSuccess &&
               msSince(grabStart) < kGrabWaitMs && !owner.closed())
            pauseBeforeRetry(d);
        if (status != GrabSuccess)
            return;
    }
    takeFocus();
    mOk = !connectionLost(d);
    if (mOk && mHostTop != 0) {
        owner.watchHost(mHostTop, true);
        mWatching = true;
        mSeenHostChanges = mHostChangesChecked = owner.hostChanges();
        mSeenAsks = owner.asksWhileModal();
        // What the host raised before the watch began is seen at the first pass.
        mRecheckAt = Clock::now();
        ErrorTrap frameTrap(d);
        mHostFrame = belowRoot(d, mHostTop);
    }
}

Popup::~Popup()
{
    if (mWindow == 0)
        return;
    if (mWatching)
        mOwner.watchHost(mHostTop, false);
    ErrorTrap trap(mDisplay);
    if (mKind == PopupKind::Menu)
        XUngrabPointer(mDisplay, CurrentTime);
    // The keys go back where they were, if they are still ours.
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(mDisplay, &focus, &revert);
    if (focus == mWindow && mSavedFocus != 0 && mSavedFocus != mWindow)
        XSetInputFocus(mDisplay, mSavedFocus, mSavedRevert, CurrentTime);
    if (!mGone)
        XDestroyWindow(mDisplay, mWindow);
}

void Popup::takeFocus()
{
    // Menus and fields take the keys while they are open; a box takes them when it shows, as a new window does,
    // and again whenever it shows anew (its host restored after it was iconified).
    ErrorTrap trap(mDisplay);
    XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
    mFocusPending = trap.failed(); // not viewable yet under a window manager: once it is
}

bool Popup::holdPointer()
{
    ErrorTrap trap(mDisplay);
    const auto start = Clock::now();
    while (XGrabPointer(mDisplay, mWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                        GrabModeAsync, GrabModeAsync, None, None, CurrentTime) != GrabSuccess) {
        if (msSince(start) >= kGrabWaitMs || mOwner.closed())
            return false;
        pauseBeforeRetry(mDisplay);
    }
    XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
    return true;
}

Wake Popup::next(XEvent* e, int timeoutMs)
{
    const auto start = Clock::now();
    for (;;) {
        if (mGone)
            return Wake::Ended;
        int wait = timeoutMs < 0 ? kRepaintMs : std::max(0, timeoutMs - msSince(start));
        // An unmapped popup, and one whose host's window may hide, look often: a hide is timed from when it is
        // seen, and ends the loop no later than the grace.
        if (mUnmappedAt != Clock::time_point{} || mWatching)
            wait = std::min(wait, kLookMs);
        const Wake w = waitModal(mOwner, mWindow, e, wait);
        if (w == Wake::Ended || hostWithdrawn())
            return Wake::Ended;
        keepAbove();
        if (mUnmappedAt != Clock::time_point{} && msSince(mUnmappedAt) >= kUnmapGraceMs) {
            // Unmapped and not iconified: taken away by someone else.
            ErrorTrap trap(mDisplay);
            long state = 0;
            if (!(hasWmState(mDisplay, mWindow, mWmState, &state) && state == IconicState))
                return Wake::Ended;
            mUnmappedAt = Clock::time_point{};
        }
        if (w == Wake::Timeout) {
            if (timeoutMs >= 0 && msSince(start) >= timeoutMs)
                return Wake::Timeout;
            continue;
        }
        switch (e->type) {
        case DestroyNotify:
            mGone = true;
            return Wake::Ended;
        case UnmapNotify:
            if (!mMapped)
                continue;
            mMapped = false;
            // A menu or a field has no window manager to hide it: we did, with its host, or someone else did.
            if (mKind != PopupKind::Box && !mHiddenWithHost)
                return Wake::Ended;
            if (mKind != PopupKind::Box)
                continue;
            mUnmappedAt = Clock::now();
            continue;
        case MapNotify:
            mMapped = true;
            mUnmappedAt = Clock::time_point{};
            if (mRegrab) {
                mRegrab = false;
                if (!holdPointer())
                    return Wake::Ended;
            }
            if (mOk)
                takeFocus();
            return Wake::Event;
        case FocusIn:
        case FocusOut:
            // Hidden with its host, the window lost the keys to no one's choice: it takes them back when it shows,
            // also from the window manager that gives them to the restored host just after.
            if (mHiddenWithHost || !mMapped)
                continue;
            if (e->type == FocusOut && mShownAgainAt != Clock::time_point{} && msSince(mShownAgainAt) < kUnmapGraceMs) {
                takeFocus();
                continue;
            }
            return Wake::Event;
        case Expose:
            if (mFocusPending && mOk)
                takeFocus();
            return Wake::Event;
        default:
            return Wake::Event;
        }
    }
}

void Popup::keepAbove()
{
    if (!mWatching || !mOk || mGone || !mMapped || mHiddenWithHost || mOwner.closed())
        return;
    const int asks = mOwner.asksWhileModal();
    if (asks != mSeenAsks) {
        mSeenAsks = asks;
        // A click or a key in the editor while its box waits is the person looking for the box: it comes up with
        // the keys, as a toolkit's modal dialog does. (A menu holds the pointer; a click in the editor ends typing.)
        if (mKind == PopupKind::Box) {
            mRaises = 0;
            bringUp(true, mOwner.lastAskTime());
            mRecheckAt = Clock::now() + std::chrono::milliseconds(kRecheckMs);
            return;
        }
    }
    const int changes = mOwner.hostChanges();
    const bool due = mRecheckAt != Clock::time_point{} && Clock::now() >= mRecheckAt;
    if (changes == mSeenHostChanges && !due)
        return;
    mSeenHostChanges = changes;
    mRecheckAt = Clock::time_point{};
    // The host shown or activated has the keys: they come to the box (or the menu) that waits over it, as the
    // manager gives a modal dialog the keys of the window it belongs to. A field ends its typing when the keys go
    // elsewhere, and is only raised.
    const bool above = aboveHost();
    const bool keys = mKind != PopupKind::Field && hostActive();
    if (above && !keys) {
        mRaises = 0;
        return;
    }
    if (mRaises >= kMaxRaises && msSince(mRaisedAt) < kRaisesAgainMs) {
        // Left alone for a while, then looked at once more: a popup the host's window covered meanwhile, with
        // nothing changed since, would otherwise stay under it.
        mRecheckAt = mRaisedAt + std::chrono::milliseconds(kRaisesAgainMs);
        return;
    }
    if (mRaises >= kMaxRaises)
        mRaises = 0;
    ++mRaises;
    mRaisedAt = Clock::now();
    bringUp(keys, CurrentTime);
    mRecheckAt = Clock::now() + std::chrono::milliseconds(kRecheckMs);
}

// Whether the popup stands above the host's window: the windows just below the root (the manager's frames) in the
// root's stacking order, bottom first.
bool Popup::aboveHost()
{
    ErrorTrap trap(mDisplay);
    const ::Window own = belowRoot(mDisplay, mWindow);
    const ::Window host = belowRoot(mDisplay, mHostTop);
    if (mKind == PopupKind::Box && host != 0 && mHostFrame != 0 && host != mHostFrame) {
        // The manager framed the host's window anew (the host hid it and showed it again) and may have forgotten
        // that the box belongs to it; told again, it keeps the box above it by itself.
        XSetTransientForHint(mDisplay, mWindow, mHostTop);
    }
    if (host != 0)
        mHostFrame = host;
    // A host's window that does not show covers nothing: while the host hides it (the manager has let it go, and it
    // may lie above every frame, unmapped), raising the popup would only spend its raises.
    XWindowAttributes wa{};
    if (host != 0 && (XGetWindowAttributes(mDisplay, host, &wa) == 0 || wa.map_state != IsViewable))
        return true;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (own == 0 || host == 0 || own == host ||
        XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &n) == 0)
        return true;
    int ownAt = -1, hostAt = -1;
    for (unsigned i = 0; i < n; ++i) {
        if (children[i] == own)
            ownAt = static_cast<int>(i);
        if (children[i] == host)
            hostAt = static_cast<int>(i);
    }
    if (children != nullptr)
        XFree(children);
    return ownAt < 0 || hostAt < 0 || ownAt > hostAt || trap.failed();
}

// Whether the host's window has the keys now (the manager activated it): the focus is in it, or on its frame.
bool Popup::hostActive()
{
    ErrorTrap trap(mDisplay);
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(mDisplay, &focus, &revert);
    for (int depth = 0; depth < 64 && focus != 0 && focus != PointerRoot; ++depth) {
        if (focus == mHostTop)
            return true;
        ::Window root = 0, up = 0, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(mDisplay, focus, &root, &up, &children, &n) == 0)
            return false;
        if (children != nullptr)
            XFree(children);
        if (up == root)
            return focus == belowRoot(mDisplay, mHostTop);
        focus = up;
    }
    return false;
}

// Whether a window manager runs that activates windows on request (EWMH's _NET_ACTIVE_WINDOW).
bool Popup::managerActivates()
{
    if (mManagerActivates >= 0)
        return mManagerActivates == 1;
    ErrorTrap trap(mDisplay);
    const Atom active = XInternAtom(mDisplay, "_NET_ACTIVE_WINDOW", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    mManagerActivates = 0;
    if (XGetWindowProperty(mDisplay, DefaultRootWindow(mDisplay), XInternAtom(mDisplay, "_NET_SUPPORTED", False), 0,
                           1024, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            if (reinterpret_cast<unsigned long*>(data)[i] == active)
                mManagerActivates = 1;
    if (data != nullptr)
        XFree(data);
    return mManagerActivates == 1;
}

// Raises the popup; with the keys, a box is made the active window by the window manager, asked as a pager asks
// (the person's own choice: no focus-stealing rule holds it back), or takes the focus itself where no manager does
// that or a first request did not do it. Nothing is grabbed.
void Popup::bringUp(bool withKeys, unsigned long when)
{
    bool asked = false;
    {
        ErrorTrap trap(mDisplay);
        XRaiseWindow(mDisplay, mWindow);
        if (withKeys && mKind == PopupKind::Box && managerActivates()) {
            XEvent m{};
            m.xclient.type = ClientMessage;
            m.xclient.window = mWindow;
            m.xclient.message_type = XInternAtom(mDisplay, "_NET_ACTIVE_WINDOW", False);
            m.xclient.format = 32;
            m.xclient.data.l[0] = 2;
            m.xclient.data.l[1] = static_cast<long>(when);
            XSendEvent(mDisplay, DefaultRootWindow(mDisplay), False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &m);
            asked = true;
        }
    }
    // The manager's answer comes in its own time: focus set here meanwhile could come back after the person has
    // gone elsewhere.
    if (withKeys && (!asked || mRaises > 1))
        takeFocus();
    XFlush(mDisplay);
}

// A host that closes its plug-in window by hiding it (Ardour does) keeps the editor and may go on idling it: a popup
// of a window nobody can see goes with it, as when the editor is closed. An iconified host keeps its popups.
bool Popup::hostWithdrawn()
{
    // Looked at every kHostCheckMs, at once when the host's windows changed (hidden or shown), and again before a hide
    // is judged long: a look from before the host showed its window again must not close the popup.
    const int changes = mOwner.hostChanges();
    const bool due = mHostGoneAt != Clock::time_point{} && msSince(mHostGoneAt) >= kUnmapGraceMs;
    if (mHostTop == 0 || (msSince(mHostCheckedAt) < kHostCheckMs && changes == mHostChangesChecked && !due))
        return false;
    mHostCheckedAt = Clock::now();
    mHostChangesChecked = changes;
    ErrorTrap trap(mDisplay);
    XWindowAttributes wa{};
    long state = 0;
    const bool exists = XGetWindowAttributes(mDisplay, mHostTop, &wa) != 0;
    const bool iconified = exists && wa.map_state == IsUnmapped && hasWmState(mDisplay, mHostTop, mWmState, &state) &&
                           state == IconicState;
    const bool withdrawn = !exists || (wa.map_state == IsUnmapped && !iconified);
    if (!withdrawn)
        mHostGoneAt = Clock::time_point{};
    else if (mHostGoneAt == Clock::time_point{})
        mHostGoneAt = Clock::now();
    if (mKind != PopupKind::Box)
        followHost(iconified, exists && wa.map_state == IsViewable);
    return mHostGoneAt != Clock::time_point{} && msSince(mHostGoneAt) >= kUnmapGraceMs;
}

// The window manager hides a box with its iconified host; a menu or a field is ours to hide and show again.
void Popup::followHost(bool iconified, bool shown)
{
    if (!mOk || mGone)
        return;
    if (iconified && !mHiddenWithHost) {
        mHiddenWithHost = true;
        if (mKind == PopupKind::Menu)
            XUngrabPointer(mDisplay, CurrentTime);
        XUnmapWindow(mDisplay, mWindow);
        XFlush(mDisplay);
    } else if (shown && mHiddenWithHost) {
        mHiddenWithHost = false;
        mRegrab = mKind == PopupKind::Menu;
        mShownAgainAt = Clock::now();
        XMapRaised(mDisplay, mWindow);
        XFlush(mDisplay);
    }
}

bool Popup::isClose(const XEvent& e) const
{
    return e.type == ClientMessage && e.xclient.window == mWindow && mDelete != 0 &&
           static_cast<Atom>(e.xclient.data.l[0]) == mDelete;
}

void Popup::show(const platform::gdi::Surface& s)
{
    if (mGone || connectionLost(mDisplay))
        return;
    ErrorTrap trap(mDisplay);
    XWindowAttributes wa{};
    if (XGetWindowAttributes(mDisplay, mWindow, &wa) == 0)
        return;
    const int w = std::min(mWidth, s.width());
    const int h = std::min(mHeight, s.height());
    auto* data = static_cast<char*>(std::calloc(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 4));
    XImage* image = XCreateImage(mDisplay, wa.visual, static_cast<unsigned>(wa.depth), ZPixmap, 0, data,
                                 static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
    if (image == nullptr) {
        std::free(data);
        return;
    }
    const PixelFormat format(wa.visual, wa.depth);
    for (int y = 0; y < h; ++y)
        format.putRow(image, 0, y, s.pixels().data() + static_cast<std::size_t>(y) * s.width(), w);
    GC gc = XCreateGC(mDisplay, mWindow, 0, nullptr);
    XPutImage(mDisplay, mWindow, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XFreeGC(mDisplay, gc);
    XDestroyImage(image);
    XFlush(mDisplay);
}

KeySym keyOf(XEvent& e, std::string* text)
{
    char buffer[8] = {};
    KeySym sym = NoSymbol;
    const int n = XLookupString(&e.xkey, buffer, sizeof buffer, &sym, nullptr);
    if (text != nullptr)
        *text = n == 1 && static_cast<unsigned char>(buffer[0]) >= 32 && buffer[0] != 127 ? std::string(1, buffer[0])
                                                                                          : std::string();
    return sym;
}

// The window just below the root that holds `w`: the window manager's frame around it, or `w` itself.
::Window belowRoot(Display* d, ::Window w)
{
    for (int depth = 0; depth < 64 && w != 0; ++depth) {
        ::Window root = 0, up = 0, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, w, &root, &up, &children, &n) == 0)
            return 0;
        if (children != nullptr)
            XFree(children);
        if (up == root || up == 0)
            return w;
        w = up;
    }
    return 0;
}

::Window hostTopLevel(Display* d, ::Window editor)
{
    ErrorTrap trap(d);
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    ::Window w = editor;
    ::Window underRoot = 0;
    for (int depth = 0; depth < 64 && w != 0; ++depth) {
        if (w != editor && hasWmState(d, w, wmState))
            return w;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, w, &root, &parent, &children, &n) == 0)
            break;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == 0) {
            underRoot = w;
            break;
        }
        w = parent;
    }
    return underRoot;
}

void pointerOnRoot(Display* d, int* x, int* y)
{
    ErrorTrap trap(d);
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, x, y, &wx, &wy, &mask);
}

void centreOf(Display* d, ::Window w, int* x, int* y)
{
    ErrorTrap trap(d);
    ::Window child = 0;
    XWindowAttributes wa{};
    if (XGetWindowAttributes(d, w, &wa) == 0)
        return;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), wa.width / 2, wa.height / 2, x, y, &child);
}

} // namespace platform::x11
