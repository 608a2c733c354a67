// Internal to the X11 layer: a window of ours beside the editor's (a menu, a text field, a box or dialog), and the
// wait that every modal loop of ours runs on the editor's connection.
//
// A modal loop is modal to its host only: a box or dialog is a managed window, transient for the host's top-level
// client window, that the window manager may move, and nothing is grabbed; only a menu holds the pointer while it
// is open, and lets go if it cannot keep it. While a loop runs the editor's window keeps its picture, and every loop
// ends, as cancelled, when its window is destroyed or unmapped by someone else, when the editor's window goes, or
// when the connection to the server is lost. No wait on the server is without a limit.
//
// While it waits, a popup stays above the host's window whatever the host or the window manager raises: a window
// manager forgets that a box belongs to a window the host hid and showed again, and puts that window above it. The
// host's window, its frame and the desktop's active window are watched (event selection on our own connection), a
// popup found under the host's window is raised again, and when the host's window was activated the keys come to
// the box or menu over it, as a toolkit's modal dialog takes them. A click or a key in the editor brings its box up
// with the keys. A host's window that does not show covers nothing: a popup whose host hides its window for less
// than a grace time stays, and is raised above it when it shows again; a longer hide ends the loop.
#pragma once

#include "EditorWindow.h"
#include "Surface.h"

#include <poll.h>

#include <chrono>
#include <string>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace platform::x11 {

enum class PopupKind {
    Menu,  // at the pointer, holds the pointer and takes the keys while open
    Field, // at the pointer, takes the keys while text is typed
    Box,   // a managed window transient for the host's window: message boxes, dialogs, our chooser
};

// What a wait in a modal loop came back with.
enum class Wake {
    Event,   // an event of the popup's window (or its close box) is in hand
    Timeout, // the time asked for passed
    Other,   // one of the extra descriptors is ready
    Ended,   // the loop must end as cancelled
};

// Waits on the editor's connection (and any extra descriptors) for up to `timeoutMs` (never for ever), serving the
// editor's window meanwhile: its exposures are repainted. An event of `window` comes back in `e`. Inside the
// editor's modal task the wait is the host's: the thread goes back to it, and the wait goes on at its next idle.
Wake waitModal(EditorWindow& owner, ::Window window, XEvent* e, int timeoutMs, pollfd* extra = nullptr,
               int extraCount = 0);

class Popup
{
public:
    // Shown at (x, y) in root coordinates, kept on the screen; `ok()` tells whether it showed (and, for a menu,
    // holds the pointer).
    Popup(EditorWindow& owner, PopupKind kind, int x, int y, int w, int h, const std::string& title = {});
    ~Popup();
    Popup(const Popup&) = delete;
    Popup& operator=(const Popup&) = delete;

    bool ok() const { return mOk; }
    void show(const platform::gdi::Surface& s);
    ::Window window() const { return mWindow; }
    // The next event of this window, up to `timeoutMs` (-1: as long as the loop lasts).
    Wake next(XEvent* e, int timeoutMs = -1);
    // The window manager's close box.
    bool isClose(const XEvent& e) const;
    // A menu takes the pointer again (after a submenu had it); false when it cannot.
    bool holdPointer();

private:
    void takeFocus();
    // Keeps the popup above the host's window: after the host or the window manager raised, showed or activated
    // it, and (a box) after a click or a key in the editor, which brings the box up with the keys.
    void keepAbove();
    bool aboveHost();
    bool hostActive();
    bool managerActivates();
    void bringUp(bool withKeys, unsigned long when);
    // True once the host's top-level has been withdrawn (closed or hidden, not iconified) for the grace time. A menu
    // or field (no window manager hides those) is hidden meanwhile while the host is iconified, and shows again,
    // with the keys (and a menu with the pointer), when it is restored.
    bool hostWithdrawn();
    void followHost(bool iconified, bool shown);

    EditorWindow& mOwner;
    Display* mDisplay;
    PopupKind mKind;
    ::Window mWindow = 0;
    Atom mDelete = 0;
    Atom mWmState = 0;
    int mWidth;
    int mHeight;
    bool mOk = false;
    bool mMapped = false;
    bool mGone = false;
    bool mFocusPending = false;
    bool mHiddenWithHost = false; // a menu or field we hid with its iconified host
    bool mRegrab = false;         // a menu shown again takes the pointer back
    std::chrono::steady_clock::time_point mShownAgainAt{};
    std::chrono::steady_clock::time_point mUnmappedAt{};
    ::Window mHostTop = 0;
    std::chrono::steady_clock::time_point mHostCheckedAt{};
    int mHostChangesChecked = 0;
    std::chrono::steady_clock::time_point mHostGoneAt{};
    int mSeenHostChanges = 0;
    int mSeenAsks = 0;
    int mRaises = 0; // in a row, without the popup found above its host since
    std::chrono::steady_clock::time_point mRaisedAt{};
    std::chrono::steady_clock::time_point mRecheckAt{};
    bool mWatching = false;
    int mManagerActivates = -1; // not known yet
    ::Window mHostFrame = 0;    // the window just below the root that holds the host's window, when last looked
    ::Window mSavedFocus = 0;
    int mSavedRevert = RevertToParent;
};

// The key of a key event, and its text (one printable character, else empty).
KeySym keyOf(XEvent& e, std::string* text = nullptr);

// The host's top-level client window above the editor: the first ancestor with WM_STATE (under a reparenting window
// manager the window just below the root is the manager's frame); without a window manager, the ancestor just
// below the root.
::Window hostTopLevel(Display* d, ::Window editor);

// The window just below the root that holds `w`: the window manager's frame around it, or `w` itself; 0 when it
// is gone.
::Window belowRoot(Display* d, ::Window w);

// The pointer, and the editor window's centre, in root coordinates.
void pointerOnRoot(Display* d, int* x, int* y);
void centreOf(Display* d, ::Window w, int* x, int* y);

} // namespace platform::x11
