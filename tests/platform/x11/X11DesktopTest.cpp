// The editors as citizens of a desktop with a window manager (openbox, reparenting, as users run), through the
// built libraries: the host keeps its keys, our boxes and menus take nothing from other applications, every modal
// loop of ours has a way out, the desktop's chooser is waited for without freezing the editor, and a host thread's
// own X errors stay the host's. The person's gestures come from a connection of their own while the host idles.
#include "Desktop.h"
#include "Surface.h"
#include "VstLoader.h"

#include "EditorHost.h"
#include "TestHost.h"
#include "XServer.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using corvan::host::Plugin;
using namespace xtest;
namespace fs = std::filesystem;

const auto* const gServer = ::testing::AddGlobalTestEnvironment(new XServer("1280x1024x24", XServer::Wm::Openbox));

// A host under the window manager: a managed top-level window with the editor in a child of it.
OpenEditor openManagedEditor(const std::string& library)
{
    return openEditor(library, -1, 0, 0, true);
}

// A point of the editor on the screen (the window manager's frame moves the host's window).
void toScreen(HostWindow& host, int x, int y, int* sx, int* sy)
{
    Window child = 0;
    XTranslateCoordinates(host.display(), host.window(), DefaultRootWindow(host.display()), x, y, sx, sy, &child);
}

// Every window on the screen with this title, at any depth (the window manager's frames hold the clients).
void findTitled(Display* d, Window w, const std::string& title, std::vector<Window>* out)
{
    char* name = nullptr;
    if (XFetchName(d, w, &name) != 0 && name != nullptr) {
        if (title == name)
            out->push_back(w);
        XFree(name);
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n) == 0)
        return;
    for (unsigned i = 0; i < n; ++i)
        findTitled(d, children[i], title, out);
    if (children != nullptr)
        XFree(children);
}

// Waits (at most kWindowWait: a box can take seconds to show on a loaded machine) for a window with this title; 0
// when none came.
Window waitForTitled(Display* d, const std::string& title)
{
    for (const auto end = std::chrono::steady_clock::now() + kWindowWait; std::chrono::steady_clock::now() < end;) {
        std::vector<Window> found;
        findTitled(d, DefaultRootWindow(d), title, &found);
        for (Window w : found) {
            XWindowAttributes wa{};
            if (XGetWindowAttributes(d, w, &wa) != 0 && wa.map_state == IsViewable)
                return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// Waits (at most kWindowWait) until no window has this title: a box that someone else took away is gone once its
// loop has ended, at one of the host's idles.
void waitUntilNoneTitled(Display* d, const std::string& title)
{
    for (const auto end = std::chrono::steady_clock::now() + kWindowWait; std::chrono::steady_clock::now() < end;) {
        std::vector<Window> found;
        findTitled(d, DefaultRootWindow(d), title, &found);
        if (found.empty())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The override-redirect windows that show (our menus and text fields).
std::vector<Window> popups(Display* d)
{
    std::vector<Window> out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes wa{};
        if (XGetWindowAttributes(d, children[i], &wa) != 0 && wa.override_redirect && wa.map_state == IsViewable &&
            wa.width > 20)
            out.push_back(children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return out;
}

Window waitForPopup(Display* d)
{
    for (const auto end = std::chrono::steady_clock::now() + kWindowWait; std::chrono::steady_clock::now() < end;) {
        if (auto p = popups(d); !p.empty())
            return p.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// Waits (at most kWindowWait) until the window shows.
bool waitUntilViewable(Display* d, Window w)
{
    for (const auto end = std::chrono::steady_clock::now() + kWindowWait; std::chrono::steady_clock::now() < end;) {
        XWindowAttributes wa{};
        if (XGetWindowAttributes(d, w, &wa) != 0 && wa.map_state == IsViewable)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Moves the pointer to a point of the editor, where the window manager has put the host's window by now (it may still
// place a window it has just mapped, or move it once more after it shows). The point counts only once the pointer is
// in the editor's window there: a pointer's place relative to a window holds wherever the window is, shown or not, and
// a press where the window is not goes to whatever is under it.
void pointAt(Display* d, HostWindow& host, int x, int y)
{
    for (const auto end = std::chrono::steady_clock::now() + kWindowWait; std::chrono::steady_clock::now() < end;) {
        int sx = 0, sy = 0;
        toScreen(host, x, y, &sx, &sy);
        moveTo(d, sx, sy);
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = -1, wy = -1;
        unsigned mask = 0;
        // The child under the pointer is the editor's window only when the pointer is in the host's window, the host's
        // window shows and nothing covers it there.
        if (XQueryPointer(d, host.window(), &root, &child, &rx, &ry, &wx, &wy, &mask) != 0 && wx == x && wy == y &&
            child != 0)
            return;
    }
    // Where everything was, to tell a window that never showed from one the window manager kept elsewhere.
    int sx = 0, sy = 0;
    toScreen(host, x, y, &sx, &sy);
    Window root = 0, under = 0, parent = 0, *children = nullptr;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0, n = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &under, &rx, &ry, &wx, &wy, &mask);
    XQueryTree(d, host.topLevel(), &root, &parent, &children, &n);
    if (children != nullptr)
        XFree(children);
    XWindowAttributes top{}, frame{}, inner{};
    XGetWindowAttributes(d, host.topLevel(), &top);
    XGetWindowAttributes(d, parent, &frame);
    XGetWindowAttributes(d, host.window(), &inner);
    ADD_FAILURE() << "the pointer never reached (" << x << ", " << y << ") of the editor: it is at (" << rx << ", "
                  << ry << ") over window " << under << ", the point is at (" << sx << ", " << sy
                  << ") on the screen; the host's window " << top.width << "x" << top.height << " at (" << top.x << ", "
                  << top.y << ") state " << top.map_state << " in window " << parent << " " << frame.width << "x"
                  << frame.height << " at (" << frame.x << ", " << frame.y << ") state " << frame.map_state
                  << "; the editor's parent " << inner.width << "x" << inner.height << " state " << inner.map_state;
}

// A click at a point of the editor, where it is when the person clicks.
void clickAt(Display* d, HostWindow& host, int x, int y)
{
    pointAt(d, host, x, y);
    button(d, 1, true);
    button(d, 1, false);
}

// Waits (at most kWindowWait) until the window holds the keys.
bool waitForFocus(Display* d, Window w)
{
    for (const auto end = std::chrono::steady_clock::now() + kWindowWait; std::chrono::steady_clock::now() < end;) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        if (w != 0 && focus == w)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Window transientFor(Display* d, Window w)
{
    Window owner = 0;
    return XGetTransientForHint(d, w, &owner) != 0 ? owner : 0;
}

// Another application: a managed window of its own that counts the presses and keys it gets.
class OtherClient
{
public:
    OtherClient()
    {
        mDisplay = connect();
        XSetWindowAttributes a{};
        a.background_pixel = 0x445566;
        a.event_mask = ButtonPressMask | KeyPressMask | StructureNotifyMask;
        mWindow = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), 700, 500, 200, 150, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
        XStoreName(mDisplay, mWindow, "Other");
        XMapRaised(mDisplay, mWindow);
        XSync(mDisplay, False);
        for (int i = 0; i < 300 && !mMapped; ++i) {
            read();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~OtherClient()
    {
        XDestroyWindow(mDisplay, mWindow);
        XCloseDisplay(mDisplay);
    }
    Display* display() const { return mDisplay; }
    Window window() const { return mWindow; }
    void read()
    {
        while (XPending(mDisplay) > 0) {
            XEvent e;
            XNextEvent(mDisplay, &e);
            presses += e.type == ButtonPress ? 1 : 0;
            keys += e.type == KeyPress ? 1 : 0;
            mMapped = mMapped || e.type == MapNotify;
        }
    }
    int presses = 0;
    int keys = 0;

private:
    Display* mDisplay = nullptr;
    Window mWindow = 0;
    bool mMapped = false;
};

// Quillon's Bypass switched off, and the host's record of automation emptied: its index, -1 without one.
int bypassOff(OpenEditor& e)
{
    for (int i = 0; i < e.plugin->numParams(); ++i)
        if (e.plugin->paramName(i) == "Bypass S") {
            e.plugin->setParameter(i, 0.0f);
            e.plugin->host().automated.clear();
            return i;
        }
    return -1;
}

class X11Desktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(XServer::require());
        platform::desktop().driveClock(1000);
        // These tests read back what the editors showed on screen.
        platform::desktop().setScreenRecords(true);
    }
};

// Space (the transport's key in most hosts) pressed with the pointer over the editor, before and after a click on a
// control: the host gets every press, whichever editor it is.
TEST_F(X11Desktop, TheHostGetsEverySpaceOverEachEditorBeforeAndAfterAClickOnAControl)
{
    struct Case
    {
        const char* library;
        int x, y; // a control
    };
    const Case cases[] = {
        {"OstrandStripline", 232, 160},
        {"Larkspur", 232, 80},
        {"Brassica", 88, 418},
        {"Quillon", 401, 124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        OpenEditor e = openManagedEditor(c.library);
        ASSERT_TRUE(e.plugin && e.host);
        int sx = 0, sy = 0;
        toScreen(*e.host, c.x, c.y, &sx, &sy);
        const int rescues = play([&] { e.idle(); },
                                 [&](Display* d) {
                                     moveTo(d, sx, sy);
                                     key(d, XK_space, true);
                                     key(d, XK_space, false);
                                     button(d, 1, true);
                                     button(d, 1, false);
                                     pause(d, 100);
                                     key(d, XK_space, true);
                                     key(d, XK_space, false);
                                     pause(d, 100);
                                 });
        EXPECT_EQ(rescues, 0);
        EXPECT_EQ(e.host->keyPresses(XK_space), 2);
        e.plugin->dispatch(effEditClose);
    }
}

// A host that forwards keys: Quillon's own keys are used (and answered 1), any other is answered 0, so the host
// handles it.
TEST_F(X11Desktop, QuillonsKeysStillWorkThroughTheHostsKeyCallsAndOthersAreLeftToTheHost)
{
    OpenEditor e = openManagedEditor("Quillon");
    ASSERT_TRUE(e.plugin && e.host);
    const int bypass = bypassOff(e);
    ASSERT_GE(bypass, 0);
    EXPECT_EQ(e.plugin->dispatch(effEditKeyDown, 0, VKEY_TAB), 1);
    EXPECT_FLOAT_EQ(e.plugin->getParameter(bypass), 1.0f);
    EXPECT_EQ(e.plugin->dispatch(effEditKeyDown, 0, VKEY_SPACE), 0);
    EXPECT_EQ(e.plugin->dispatch(effEditKeyDown, '9', 0), 0);
    EXPECT_EQ(e.plugin->dispatch(effEditKeyUp, 0, VKEY_SPACE), 0);
    e.plugin->dispatch(effEditClose);
}

// A host that forwards keys hears of a key's release as it heard of its press: Quillon answers 1 to the release of
// each key whose press it used (whatever the modifiers read by then), and 0 to a release whose press it never had.
TEST_F(X11Desktop, QuillonKeepsTheReleaseOfEveryKeyWhosePressItTookThroughTheHostsKeyCalls)
{
    OpenEditor e = openManagedEditor("Quillon");
    ASSERT_TRUE(e.plugin && e.host);
    struct Call
    {
        VstInt32 opcode;
        int character;
        int virt;
        float modifiers;
        long answer;
    };
    const Call calls[] = {
        {effEditKeyDown, 0, VKEY_TAB, 0, 1},   {effEditKeyUp, 0, VKEY_TAB, 0, 1},
        {effEditKeyDown, '1', 0, 0, 1},        {effEditKeyUp, '1', 0, MODIFIER_SHIFT, 1},
        {effEditKeyUp, '1', 0, 0, 0},          {effEditKeyUp, '3', 0, 0, 0},
        {effEditKeyDown, 'a', 0, 0, 0},        {effEditKeyUp, 'a', 0, 0, 0},
        {effEditKeyDown, 0, VKEY_SPACE, 0, 0}, {effEditKeyUp, 0, VKEY_SPACE, 0, 0},
    };
    for (const Call& c : calls)
        EXPECT_EQ(e.plugin->dispatch(c.opcode, c.character, c.virt, nullptr, c.modifiers), c.answer)
            << (c.opcode == effEditKeyDown ? "down " : "up ") << c.character << "/" << c.virt;
    e.plugin->dispatch(effEditClose);
}

// Keys over Quillon's window: the host gets neither the press nor the release of Tab and 1, which Quillon uses, and
// both of any other key; a key pressed while the pointer was elsewhere (the host had its press) and let go over the
// editor still brings the host its release.
TEST_F(X11Desktop, OverQuillonsWindowTheHostGetsAKeysReleaseExactlyWhenItGotItsPress)
{
    OpenEditor e = openManagedEditor("Quillon");
    ASSERT_TRUE(e.plugin && e.host);
    const int bypass = bypassOff(e);
    ASSERT_GE(bypass, 0);
    int sx = 0, sy = 0;
    toScreen(*e.host, e.width / 2, e.height - 5, &sx, &sy);
    const int rescues = play([&] { e.idle(); },
                             [&](Display* d) {
                                 moveTo(d, sx, sy);
                                 for (KeySym k : {XK_Tab, XK_1, XK_a}) {
                                     key(d, k, true);
                                     key(d, k, false);
                                 }
                                 moveTo(d, 1200, 1000); // outside the host: its focused window has the key
                                 key(d, XK_Tab, true);
                                 moveTo(d, sx, sy);
                                 key(d, XK_Tab, false);
                                 pause(d, 100);
                             });
    EXPECT_EQ(rescues, 0);
    const auto& sent = e.plugin->host().automated;
    ASSERT_EQ(sent.size(), 2u) << "Tab and 1 reached Quillon once each";
    EXPECT_EQ(sent[0], std::make_pair(bypass, 1.0f));
    EXPECT_EQ(e.host->keyPresses(XK_Tab), 1);
    EXPECT_EQ(e.host->keyReleases(XK_Tab), 1);
    EXPECT_EQ(e.host->keyPresses(XK_1), 0);
    EXPECT_EQ(e.host->keyReleases(XK_1), 0);
    EXPECT_EQ(e.host->keyPresses(XK_a), 1);
    EXPECT_EQ(e.host->keyReleases(XK_a), 1);
    e.plugin->dispatch(effEditClose);
}

// With the About box open, another application can take the pointer and the keyboard, and gets its clicks and keys;
// the box is transient for the host's own top-level window (not the window manager's frame) and managed (movable).
TEST_F(X11Desktop, WhileTheAboutBoxIsOpenOtherApplicationsKeepThePointerAndTheKeys)
{
    OpenEditor e = openManagedEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    OtherClient other;
    int pointerGrab = -1, keyboardGrab = -1;
    Window box = 0, owner = 0, boxParent = 0;
    const int rescues =
        play([&] { e.idle(); },
             [&](Display* d) {
                 clickAt(d, *e.host, 20, 10); // About
                 box = waitForTitled(d, "About");
                 if (box == 0)
                     return;
                 owner = transientFor(d, box);
                 Window root = 0, *children = nullptr;
                 unsigned n = 0;
                 XQueryTree(d, box, &root, &boxParent, &children, &n);
                 if (children != nullptr)
                     XFree(children);
                 Display* o = other.display();
                 pointerGrab = XGrabPointer(o, other.window(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                            None, None, CurrentTime);
                 keyboardGrab = XGrabKeyboard(o, other.window(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
                 XUngrabKeyboard(o, CurrentTime);
                 XUngrabPointer(o, CurrentTime);
                 XSync(o, False);
                 int ox = 0, oy = 0;
                 Window child = 0;
                 XTranslateCoordinates(o, other.window(), DefaultRootWindow(o), 100, 75, &ox, &oy, &child);
                 click(d, ox, oy);
                 XSetInputFocus(o, other.window(), RevertToParent, CurrentTime);
                 XSync(o, False);
                 pause(d, 100);
                 key(d, XK_a, true);
                 key(d, XK_a, false);
                 pause(d, 100);
                 // The person closes the box with the window manager's close button.
                 XEvent close{};
                 close.xclient.type = ClientMessage;
                 close.xclient.window = box;
                 close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
                 close.xclient.format = 32;
                 close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
                 close.xclient.data.l[1] = CurrentTime;
                 XSendEvent(d, box, False, NoEventMask, &close);
                 pause(d, 200);
             });
    other.read();
    ASSERT_NE(box, 0u) << "the About box showed";
    EXPECT_EQ(rescues, 0) << "the close box ended the About box";
    EXPECT_EQ(pointerGrab, GrabSuccess);
    EXPECT_EQ(keyboardGrab, GrabSuccess);
    EXPECT_EQ(other.presses, 1);
    EXPECT_EQ(other.keys, 1);
    EXPECT_EQ(owner, e.host->topLevel()) << "transient for the host's client window";
    EXPECT_NE(boxParent, DefaultRootWindow(e.host->display())) << "the window manager manages (frames) the box";
    e.plugin->dispatch(effEditClose);
}

// The host iconified and restored while the About box is open: the box comes back with it and still takes Esc.
TEST_F(X11Desktop, TheAboutBoxSurvivesTheHostBeingIconifiedAndRestoredAndStillTakesEsc)
{
    OpenEditor e = openManagedEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    Window box = 0;
    bool boxBack = false;
    const int rescues = play([&] { e.idle(); },
                             [&](Display* d) {
                                 clickAt(d, *e.host, 20, 10); // About
                                 box = waitForTitled(d, "About");
                                 if (box == 0)
                                     return;
                                 Display* h = e.host->display();
                                 XIconifyWindow(h, e.host->topLevel(), DefaultScreen(h));
                                 XSync(h, False);
                                 pause(d, 600);
                                 XMapRaised(h, e.host->topLevel()); // restored, as a task bar does
                                 XSync(h, False);
                                 boxBack = waitForTitled(d, "About") == box;
                                 pause(d, 300);
                                 key(d, XK_Escape, true);
                                 key(d, XK_Escape, false);
                                 pause(d, 300);
                             });
    ASSERT_NE(box, 0u);
    EXPECT_TRUE(boxBack) << "the box shows again with its host";
    EXPECT_EQ(rescues, 0) << "the person's one Esc closed the box";
    e.plugin->dispatch(effEditClose);
}

// The host iconified and restored while Stripline's menu or Quillon's typing field is open: neither stays on the
// screen over the iconified host, both come back with it, and take the keys again (Esc closes them, nothing changes).
TEST_F(X11Desktop, MenusAndFieldsHideWithTheIconifiedHostAndComeBackWithTheirKeys)
{
    struct Case
    {
        const char* library;
        const char* what;
        int x, y;
        int clicks; // two: a double click opens the typing field
        const char* param;
    };
    const Case cases[] = {
        {"OstrandStripline", "menu", 100, 355, 1, "Type"},
        {"Quillon", "typing field", 401, 124, 2, "PitDetec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " " + c.what);
        OpenEditor e = openManagedEditor(c.library);
        ASSERT_TRUE(e.plugin && e.host);
        int param = -1;
        for (int i = 0; i < e.plugin->numParams(); ++i)
            if (e.plugin->paramName(i) == c.param)
                param = i;
        ASSERT_GE(param, 0);
        const std::string before = e.plugin->paramDisplay(param);
        Window popup = 0;
        bool hidden = false, stayedHidden = false, back = false, gone = false;
        const int rescues =
            play([&] { e.idle(); },
                 [&](Display* d) {
                     waitUntilViewable(d, e.host->window());
                     pointAt(d, *e.host, c.x, c.y);
                     for (int i = 0; i < c.clicks; ++i) {
                         button(d, 1, true);
                         button(d, 1, false);
                     }
                     popup = waitForPopup(d);
                     if (popup == 0)
                         return;
                     pause(d, 200);
                     Display* h = e.host->display();
                     XIconifyWindow(h, e.host->topLevel(), DefaultScreen(h));
                     XSync(h, False);
                     for (const auto end = std::chrono::steady_clock::now() + kWindowWait;
                          !hidden && std::chrono::steady_clock::now() < end;) {
                         pause(d, 10);
                         XWindowAttributes wa{};
                         hidden = XGetWindowAttributes(d, popup, &wa) != 0 && wa.map_state != IsViewable;
                     }
                     pause(d, 1000);
                     XWindowAttributes wa{};
                     stayedHidden = XGetWindowAttributes(d, popup, &wa) != 0 && wa.map_state != IsViewable;
                     XMapRaised(h, e.host->topLevel()); // restored, as a task bar does
                     XSync(h, False);
                     for (const auto end = std::chrono::steady_clock::now() + kWindowWait;
                          !back && std::chrono::steady_clock::now() < end;) {
                         pause(d, 10);
                         Window focus = 0;
                         int revert = 0;
                         XGetInputFocus(d, &focus, &revert);
                         back =
                             XGetWindowAttributes(d, popup, &wa) != 0 && wa.map_state == IsViewable && focus == popup;
                     }
                     pause(d, 500);
                     key(d, XK_Escape, true);
                     key(d, XK_Escape, false);
                     for (const auto end = std::chrono::steady_clock::now() + kWindowWait;
                          !gone && std::chrono::steady_clock::now() < end;) {
                         pause(d, 10);
                         gone = XGetWindowAttributes(d, popup, &wa) == 0 || wa.map_state != IsViewable;
                     }
                 });
        ASSERT_NE(popup, 0u);
        EXPECT_TRUE(hidden) << "it went with the iconified host";
        EXPECT_TRUE(stayedHidden) << "and stayed away while the host was iconified";
        EXPECT_TRUE(back) << "it came back with the host, holding the keys";
        EXPECT_TRUE(gone) << "Esc closed it";
        EXPECT_EQ(rescues, 0);
        EXPECT_EQ(e.plugin->paramDisplay(param), before);
        e.plugin->dispatch(effEditClose);
    }
}

// A host that closes its plug-in window by hiding it (withdrawn, as Ardour does) and goes on idling the editor: the
// box goes with the window, and the editor's About opens again once the window is back.
TEST_F(X11Desktop, TheAboutBoxGoesWhenTheHostHidesItsWindowAndOpensAgainAfterwards)
{
    OpenEditor e = openManagedEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    Window box = 0, again = 0;
    bool gone = false, shownAgain = false;
    const int rescues = play([&] { e.idle(); },
                             [&](Display* d) {
                                 clickAt(d, *e.host, 20, 10); // About
                                 box = waitForTitled(d, "About");
                                 if (box == 0)
                                     return;
                                 Display* h = e.host->display();
                                 XWithdrawWindow(h, e.host->topLevel(), DefaultScreen(h));
                                 XSync(h, False);
                                 for (const auto end = std::chrono::steady_clock::now() + kWindowWait;
                                      !gone && std::chrono::steady_clock::now() < end;) {
                                     pause(d, 10);
                                     XWindowAttributes wa{};
                                     gone = XGetWindowAttributes(d, box, &wa) == 0 || wa.map_state != IsViewable;
                                 }
                                 XMapRaised(h, e.host->topLevel());
                                 XSync(h, False);
                                 // The window manager maps it again in its own time (long on a loaded machine),
                                 // perhaps elsewhere: the person clicks once the editor shows, where it shows.
                                 shownAgain = waitUntilViewable(d, e.host->window());
                                 pause(d, 300);
                                 clickAt(d, *e.host, 20, 10); // About
                                 again = waitForTitled(d, "About");
                                 // Esc once the box holds the keys (at the editor's idle after it shows).
                                 waitForFocus(d, again);
                                 key(d, XK_Escape, true);
                                 key(d, XK_Escape, false);
                                 pause(d, 300);
                             });
    ASSERT_NE(box, 0u);
    EXPECT_TRUE(gone) << "the box went with the host's window";
    EXPECT_TRUE(shownAgain) << "the host's window shows again";
    EXPECT_NE(again, 0u) << "About opens again once the window is back";
    EXPECT_EQ(rescues, 0) << "the person's one Esc closed the second box";
    e.plugin->dispatch(effEditClose);
}

// The window just below the root that holds `w` (the window manager's frame around a managed window).
Window frameOf(Display* d, Window w)
{
    for (int depth = 0; depth < 64 && w != 0; ++depth) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, w, &root, &parent, &children, &n) == 0)
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == root)
            return w;
        w = parent;
    }
    return 0;
}

// Whether `upper` shows above `lower` in the root's stacking order (bottom first), frames compared.
bool stackedAbove(Display* d, Window upper, Window lower)
{
    const Window a = frameOf(d, upper), b = frameOf(d, lower);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (a == 0 || b == 0 || XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n) == 0)
        return false;
    int at = -1, bt = -1;
    for (unsigned i = 0; i < n; ++i) {
        at = children[i] == a ? static_cast<int>(i) : at;
        bt = children[i] == b ? static_cast<int>(i) : bt;
    }
    if (children != nullptr)
        XFree(children);
    return at > bt && bt >= 0;
}

// Whether `upper` comes after `lower` in the window manager's list of its clients, bottom first
// (_NET_CLIENT_LIST_STACKING).
bool listedAbove(Display* d, Window upper, Window lower)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int at = -1, bt = -1;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False), 0, 4096, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32)
        for (unsigned long i = 0; i < count; ++i) {
            const Window w = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[i]);
            at = w == upper ? static_cast<int>(i) : at;
            bt = w == lower ? static_cast<int>(i) : bt;
        }
    if (data != nullptr)
        XFree(data);
    return at > bt && bt >= 0;
}

Window activeWindow(Display* d)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = 0;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1)
        active = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
    if (data != nullptr)
        XFree(data);
    return active;
}

// The host asks the window manager to activate its window, as an application does (source 1).
void activate(Display* h, Window top)
{
    XEvent m{};
    m.xclient.type = ClientMessage;
    m.xclient.window = top;
    m.xclient.message_type = XInternAtom(h, "_NET_ACTIVE_WINDOW", False);
    m.xclient.format = 32;
    m.xclient.data.l[0] = 1;
    m.xclient.data.l[1] = CurrentTime;
    XSendEvent(h, DefaultRootWindow(h), False, SubstructureRedirectMask | SubstructureNotifyMask, &m);
}

bool hasKeys(Display* d, Window w)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    return w != 0 && focus == w;
}

// What hosts do to show an editor's window again while its box or menu waits.
struct HostShows
{
    const char* what;
    void (*show)(Display*, Window);
};
const HostShows kHostShows[] = {
    {"hides its window and shows it again, raised and activated",
     [](Display* h, Window top) {
         XWithdrawWindow(h, top, DefaultScreen(h));
         XMapRaised(h, top);
         activate(h, top);
     }},
    {"raises its window and activates it",
     [](Display* h, Window top) {
         XRaiseWindow(h, top);
         activate(h, top);
     }},
};

// A click at a point of another application's window, once the pointer is over that window there: under load the
// window manager may have placed it where the host's window or the box covers it, so it is raised first, as the
// person would bring it up before clicking it.
void clickOther(Display* d, OtherClient& other, int x, int y)
{
    XRaiseWindow(other.display(), other.window());
    XSync(other.display(), False);
    for (const auto end = std::chrono::steady_clock::now() + kWindowWait; std::chrono::steady_clock::now() < end;) {
        int sx = 0, sy = 0;
        Window child = 0;
        XTranslateCoordinates(d, other.window(), DefaultRootWindow(d), x, y, &sx, &sy, &child);
        moveTo(d, sx, sy);
        // The deepest window under the pointer.
        Window under = DefaultRootWindow(d);
        for (int depth = 0; depth < 16; ++depth) {
            int cx = 0, cy = 0;
            Window next = 0;
            if (XTranslateCoordinates(d, DefaultRootWindow(d), under, sx, sy, &cx, &cy, &next) == 0 || next == 0)
                break;
            under = next;
        }
        if (under == other.window())
            break;
    }
    button(d, 1, true);
    button(d, 1, false);
}

// Each library's About box waits while the host shows its window again: the box shows above it again, with the
// keys. Then another application takes the keys, and the person comes back to the editor beside the box, with a
// click or with a key the host passes on through its key call: the box comes up with the keys again. Esc closes it.
TEST_F(X11Desktop, ABoxThatWaitsStaysAboveItsEditorAndAClickOrAKeyInTheEditorBringsItUpWithTheKeys)
{
    struct Case
    {
        const HostShows& shows;
        bool byKey; // the person comes back with a key, not a click
    };
    const Case cases[] = {{kHostShows[0], false}, {kHostShows[1], true}};
    OtherClient other;
    for (const char* library : {"OstrandStripline", "Larkspur", "Brassica", "Quillon"})
        for (const Case& c : cases) {
            const HostShows& shows = c.shows;
            SCOPED_TRACE(std::string(library) + ": the host " + shows.what + (c.byKey ? "; a key" : "; a click"));
            std::atomic<bool> keyCall{false};
            OpenEditor e = openManagedEditor(library);
            ASSERT_TRUE(e.plugin && e.host);
            const Window top = e.host->topLevel();
            Window box = 0;
            bool reshown = false, aboveAgain = false, keysAgain = false, othersKeys = false, upWithKeys = false,
                 closed = false;
            const int rescues = play(
                [&] {
                    e.idle();
                    if (keyCall.exchange(false)) {
                        e.plugin->dispatch(effEditKeyDown, 'x', 0, nullptr, 0.0f);
                        e.plugin->dispatch(effEditKeyUp, 'x', 0, nullptr, 0.0f);
                    }
                },
                [&](Display* d) {
                    clickAt(d, *e.host, 40, 12); // About
                    box = waitForTitled(d, "About");
                    if (box == 0 || !waitForFocus(d, box))
                        return;
                    Display* h = e.host->display();
                    shows.show(h, top);
                    XSync(h, False);
                    // The manager has done what the host asked once the host's window shows and was activated
                    // (the activation may go on to the box).
                    reshown = waitUntil([&] {
                        XWindowAttributes wa{};
                        const Window active = activeWindow(d);
                        return XGetWindowAttributes(d, top, &wa) != 0 && wa.map_state == IsViewable &&
                               (active == top || active == box);
                    });
                    waitUntil([&] { return hasKeys(d, box) && stackedAbove(d, box, top); });
                    aboveAgain = stackedAbove(d, box, top);
                    keysAgain = hasKeys(d, box);
                    // The person clicks another application, which the manager gives the keys (after whatever it
                    // was asked before), and comes back to the editor beside the box.
                    clickOther(d, other, 100, 75);
                    othersKeys = waitForFocus(d, other.window());
                    if (c.byKey)
                        keyCall = true;
                    else
                        clickAt(d, *e.host, 4, 4);
                    upWithKeys = waitUntil([&] { return hasKeys(d, box) && stackedAbove(d, box, top); });
                    key(d, XK_Escape, true);
                    key(d, XK_Escape, false);
                    closed = waitUntil([&] {
                        XWindowAttributes wa{};
                        return XGetWindowAttributes(d, box, &wa) == 0 || wa.map_state != IsViewable;
                    });
                });
            ASSERT_NE(box, 0u) << "the About box showed";
            EXPECT_TRUE(reshown) << "the host's window showed again";
            EXPECT_TRUE(aboveAgain) << "the box shows above the editor again";
            EXPECT_TRUE(keysAgain) << "with the keys";
            EXPECT_TRUE(othersKeys);
            EXPECT_TRUE(upWithKeys) << "the person's way back brought the box up with the keys";
            EXPECT_TRUE(closed) << "Esc closed the box";
            EXPECT_EQ(rescues, 0);
            e.plugin->dispatch(effEditClose);
        }
}

// The host hides its window for a while and shows it again, raised and activated, while the About box waits, round
// after round with hides from well under the box's grace to well over it: each time the box ends above the host's
// window or gone, never under it. A short hide keeps the box, a long one closes it.
TEST_F(X11Desktop, ABoxEndsAboveItsEditorOrGoneWhateverHowLongTheHostHidesItsWindow)
{
    const int hidesMs[] = {50, 100, 150, 200, 250, 300, 350, 400, 450, 500};
    constexpr int kRounds = 2;
    for (const char* library : {"OstrandStripline", "Quillon"}) {
        SCOPED_TRACE(library);
        OpenEditor e = openManagedEditor(library);
        ASSERT_TRUE(e.plugin && e.host);
        const Window top = e.host->topLevel();
        std::string outcomes; // per hide: A above, G gone, U under
        int shortKept = 0, longGone = 0;
        bool opened = true;
        const int rescues =
            play([&] { e.idle(); },
                 [&](Display* d) {
                     Window box = 0;
                     Display* h = e.host->display();
                     for (int round = 0; round < kRounds && opened; ++round)
                         for (const int hideMs : hidesMs) {
                             if (box == 0) {
                                 clickAt(d, *e.host, 40, 12); // About
                                 box = waitForTitled(d, "About");
                                 if (box == 0 || !waitForFocus(d, box)) {
                                     opened = false;
                                     return;
                                 }
                             }
                             XWithdrawWindow(h, top, DefaultScreen(h));
                             XSync(h, False);
                             pause(d, hideMs);
                             XMapRaised(h, top);
                             activate(h, top);
                             XSync(h, False);
                             const auto gone = [&] {
                                 XWindowAttributes wa{};
                                 return XGetWindowAttributes(d, box, &wa) == 0 || wa.map_state != IsViewable;
                             };
                             // Above in the server's stacking and in the manager's own list.
                             const auto above = [&] { return stackedAbove(d, box, top) && listedAbove(d, box, top); };
                             // The manager has done what the host asked once the window shows and was activated
                             // (the activation may go on to the box); it frames the window anew and stacks it in
                             // steps, and the box is raised again at the editor's idle.
                             waitUntil([&] {
                                 XWindowAttributes wa{};
                                 const Window active = activeWindow(d);
                                 return XGetWindowAttributes(d, top, &wa) != 0 && wa.map_state == IsViewable &&
                                        (active == top || active == box);
                             });
                             // Where it settles: a box the window manager puts under for a moment is raised at
                             // the editor's next idle, one left under stays there.
                             const auto settled = [&] { return gone() || above(); };
                             waitUntil(settled);
                             pause(d, 150);
                             const char outcome = !waitUntil(settled) ? 'U' : (gone() ? 'G' : 'A');
                             outcomes += outcome;
                             shortKept += hideMs <= 100 && outcome == 'A' ? 1 : 0;
                             longGone += hideMs >= 500 && outcome == 'G' ? 1 : 0;
                             if (outcome == 'G') {
                                 box = 0;
                                 waitUntilNoneTitled(d, "About");
                             }
                         }
                     if (box != 0) {
                         waitForFocus(d, box);
                         key(d, XK_Escape, true);
                         key(d, XK_Escape, false);
                     }
                 });
        ASSERT_TRUE(opened) << "the About box showed, with the keys";
        EXPECT_EQ(outcomes.find('U'), std::string::npos) << "hides of 50 to 500 ms, in order: " << outcomes;
        // Load may stretch a hide as the editor sees it: the shortest and the longest count in at least one round.
        EXPECT_GT(shortKept, 0) << "a short hide keeps the box: " << outcomes;
        EXPECT_GT(longGone, 0) << "a long one closes it: " << outcomes;
        EXPECT_EQ(rescues, 0);
        e.plugin->dispatch(effEditClose);
    }
}

// The host's window kept above every other window (the manager's "above" state) for a while, then let back among
// the others, while the window manager has forgotten which window the About box belongs to (its hint taken away):
// the box, raised in vain a few times in a row and then left alone, is looked at once more when that pause ends, and
// ends above the host's window.
TEST_F(X11Desktop, ABoxThatTheHostKeptCoveringEndsAboveItsEditorOnceTheHostStops)
{
    OpenEditor e = openManagedEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    const Window top = e.host->topLevel();
    Window box = 0;
    bool covered = false, above = false;
    const int rescues =
        play([&] { e.idle(); },
             [&](Display* d) {
                 clickAt(d, *e.host, 40, 12); // About
                 box = waitForTitled(d, "About");
                 if (box == 0 || !waitForFocus(d, box))
                     return;
                 XDeleteProperty(d, box, XA_WM_TRANSIENT_FOR);
                 XSync(d, False);
                 Display* h = e.host->display();
                 const auto keepAbove = [&](long on) {
                     XEvent m{};
                     m.xclient.type = ClientMessage;
                     m.xclient.window = top;
                     m.xclient.message_type = XInternAtom(h, "_NET_WM_STATE", False);
                     m.xclient.format = 32;
                     m.xclient.data.l[0] = on;
                     m.xclient.data.l[1] = static_cast<long>(XInternAtom(h, "_NET_WM_STATE_ABOVE", False));
                     m.xclient.data.l[3] = 1;
                     XSendEvent(h, DefaultRootWindow(h), False, SubstructureRedirectMask | SubstructureNotifyMask, &m);
                 };
                 keepAbove(1);
                 XSync(h, False);
                 covered = waitUntil([&] { return stackedAbove(d, top, box); });
                 pause(d, 1000);
                 // Back among the others, on top of them.
                 keepAbove(0);
                 XRaiseWindow(h, top);
                 XSync(h, False);
                 above = waitUntil([&] { return stackedAbove(d, box, top) && listedAbove(d, box, top); });
                 waitForFocus(d, box);
                 key(d, XK_Escape, true);
                 key(d, XK_Escape, false);
             });
    ASSERT_NE(box, 0u) << "the About box showed";
    EXPECT_TRUE(covered) << "the host's window covered the box";
    EXPECT_TRUE(above) << "the box ends above the host's window";
    EXPECT_EQ(rescues, 0);
    e.plugin->dispatch(effEditClose);
}

// Stripline's Type menu open while the host shows its window again: the menu shows above it again, keeps the keys,
// and Esc closes it.
TEST_F(X11Desktop, AMenuThatWaitsStaysAboveItsEditorWithTheKeys)
{
    for (const HostShows& shows : kHostShows) {
        SCOPED_TRACE(std::string("the host ") + shows.what);
        OpenEditor e = openManagedEditor("OstrandStripline");
        ASSERT_TRUE(e.plugin && e.host);
        const Window top = e.host->topLevel();
        Window menu = 0;
        bool aboveAgain = false, gone = false;
        const int rescues = play([&] { e.idle(); },
                                 [&](Display* d) {
                                     clickAt(d, *e.host, 100, 355); // the Type menu
                                     menu = waitForPopup(d);
                                     if (menu == 0 || !waitForFocus(d, menu))
                                         return;
                                     Display* h = e.host->display();
                                     XEvent ev;
                                     while (XCheckTypedWindowEvent(h, top, FocusIn, &ev))
                                         continue;
                                     shows.show(h, top);
                                     XSync(h, False);
                                     // The manager has given the host's window the keys, and the menu took them
                                     // back.
                                     bool hostFocused = false;
                                     aboveAgain = waitUntil([&] {
                                         hostFocused = hostFocused || XCheckTypedWindowEvent(h, top, FocusIn, &ev);
                                         XWindowAttributes wa{};
                                         return hostFocused && XGetWindowAttributes(d, top, &wa) != 0 &&
                                                wa.map_state == IsViewable && hasKeys(d, menu) &&
                                                stackedAbove(d, menu, top);
                                     });
                                     key(d, XK_Escape, true);
                                     key(d, XK_Escape, false);
                                     gone = waitUntil([&] {
                                         XWindowAttributes wa{};
                                         return XGetWindowAttributes(d, menu, &wa) == 0 || wa.map_state != IsViewable;
                                     });
                                 });
        ASSERT_NE(menu, 0u) << "the menu showed";
        EXPECT_TRUE(aboveAgain) << "the menu shows above the editor again, with the keys";
        EXPECT_TRUE(gone) << "Esc closed it";
        EXPECT_EQ(rescues, 0);
        e.plugin->dispatch(effEditClose);
    }
}

// Another client destroys an open menu, then an open box; then it kills the box's connection. Each time the host's
// idle call comes back by itself, and the host carries on.
TEST_F(X11Desktop, MenusAndBoxesThatAnotherClientTakesAwayEndAndTheHostCarriesOn)
{
    OpenEditor e = openManagedEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    Window menu = 0;
    int rescues = play([&] { e.idle(); },
                       [&](Display* d) {
                           clickAt(d, *e.host, 100, 355); // the Type menu
                           menu = waitForPopup(d);
                           if (menu != 0)
                               XDestroyWindow(d, menu);
                           pause(d, 300);
                       });
    EXPECT_NE(menu, 0u);
    EXPECT_EQ(rescues, 0) << "the destroyed menu ended its loop";

    // The box destroyed, unmapped (withdrawn) and its whole connection killed, as xkill does, by someone else.
    struct Taking
    {
        const char* what;
        void (*take)(Display*, Window);
        int settleMs;
    };
    const Taking takings[] = {
        {"the destroyed box ended its loop", [](Display* d, Window w) { XDestroyWindow(d, w); }, 300},
        {"the unmapped box ended its loop", [](Display* d, Window w) { XUnmapWindow(d, w); }, 600},
        {"the lost connection ended the loop", [](Display* d, Window w) { XKillClient(d, w); }, 300},
    };
    for (const Taking& t : takings) {
        Window box = 0;
        rescues = play([&] { e.idle(); },
                       [&](Display* d) {
                           waitUntilNoneTitled(d, "About");
                           clickAt(d, *e.host, 20, 10); // About
                           box = waitForTitled(d, "About");
                           if (box != 0)
                               t.take(d, box);
                           pause(d, t.settleMs);
                       });
        EXPECT_NE(box, 0u) << t.what;
        EXPECT_EQ(rescues, 0) << t.what;
    }
    for (int i = 0; i < 5; ++i)
        e.idle();
    e.plugin->dispatch(effEditClose);
    // And opens again, whole, on a connection of its own.
    EXPECT_EQ(e.plugin->dispatch(effEditOpen, 0, 0, e.host->handle()), 1);
    for (int i = 0; i < 5; ++i)
        e.idle();
    EXPECT_EQ(e.host->windows(), 2);
    const platform::gdi::Surface* memory = memoryPicture(e.width, e.height);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(differingPixels(e.host->grab(), *memory), 0);
    e.plugin->dispatch(effEditClose);
}

// The host takes its window away while our box is open (it closes the editor's window under it): the box's loop ends
// and the host's idle comes back; closing the editor then is harmless.
TEST_F(X11Desktop, ABoxEndsWhenTheHostTakesTheEditorsWindowAway)
{
    OpenEditor e = openManagedEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    Window box = 0;
    const int rescues = play([&] { e.idle(); },
                             [&](Display* d) {
                                 clickAt(d, *e.host, 20, 10); // About
                                 box = waitForTitled(d, "About");
                                 XDestroySubwindows(e.host->display(), e.host->window());
                                 XSync(e.host->display(), False);
                                 pause(d, 300);
                             });
    EXPECT_NE(box, 0u);
    EXPECT_EQ(rescues, 0);
    std::vector<Window> left;
    findTitled(e.host->display(), DefaultRootWindow(e.host->display()), "About", &left);
    EXPECT_TRUE(left.empty()) << "the box went with the editor's window";
    e.idle();
    e.plugin->dispatch(effEditClose);
}

// Stand-ins for the desktop's chooser: one that sleeps a while, one that leaves a child of its own holding its
// output, one that answers. Meanwhile the editor keeps its picture; its answer is taken as soon as the chooser
// ends; the chooser is attached, modal, to the host's window; the host's working folder never changes.
TEST_F(X11Desktop, TheDesktopsChooserIsWaitedForWithTheEditorAliveAndTheHostsFolderKept)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("x11-chooser-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "broken.QVM") << "not a scene file";
    struct Case
    {
        const char* name;
        std::string body; // after the arguments are written down
        bool importError; // the answer was read (a broken file: Import Error shows)
        int atMostMs;     // the host is back within this time
    };
    const Case cases[] = {
        {"sleeps, then is cancelled", "sleep 1\nexit 1\n", false, 6000},
        {"leaves a child holding its output",
         "sleep 30 &\nprintf '%s\\n' '" + (dir / "scenes" / "broken.QVM").string() + "'\nexit 0\n", true, 6000},
        {"answers", "printf '%s\\n' '" + (dir / "scenes" / "broken.QVM").string() + "'\n", true, 6000},
    };
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    const fs::path working = fs::current_path();
    OpenEditor e = openManagedEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    play([&] { e.idle(); }, [&](Display* d) { clickAt(d, *e.host, 38, 45); }); // the file panel
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream script(dir / "zenity");
            script << "#!/bin/sh\ntrap \"touch '" << (dir / "ended").string() << "'\" EXIT\n"
                   << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (dir / "args").string() << "'\n"
                   << c.body;
        }
        fs::permissions(dir / "zenity", fs::perms::owner_all);
        fs::remove(dir / "args");
        fs::remove(dir / "ended");
        ::setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
        const auto errorsBefore =
            std::count_if(platform::desktop().ui().transcript().begin(), platform::desktop().ui().transcript().end(),
                          [](const std::string& line) { return line.find("Import Error") != std::string::npos; });
        bool repainted = false;
        std::chrono::steady_clock::time_point answeredAt{};
        const auto start = std::chrono::steady_clock::now();
        play([&] { e.idle(); },
             [&](Display* d) {
                 clickAt(d, *e.host, 39, 77); // Import
                 for (int i = 0; i < 500 && !fs::exists(dir / "args"); ++i)
                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 // While the chooser is up, the editor's window is uncovered: the editor repaints it.
                 XUnmapSubwindows(d, e.host->window());
                 XMapSubwindows(d, e.host->window());
                 XSync(d, False);
                 pause(d, 300);
                 if (std::string(c.name) == "sleeps, then is cancelled") {
                     // Before the host thread is back: the chooser still runs.
                     Display* h = connect();
                     XImage* image = XGetImage(h, e.host->window(), 0, 0, static_cast<unsigned>(e.width),
                                               static_cast<unsigned>(e.height), AllPlanes, ZPixmap);
                     const platform::gdi::Surface* memory = memoryPicture(e.width, e.height);
                     if (image != nullptr && memory != nullptr) {
                         int differing = 0;
                         for (int y = 0; y < e.height; ++y)
                             for (int x = 0; x < e.width; ++x)
                                 differing += (XGetPixel(image, x, y) & 0xFFFFFF) != memory->pixel(x, y) ? 1 : 0;
                         repainted = differing == 0;
                     }
                     if (image != nullptr)
                         XDestroyImage(image);
                     XCloseDisplay(h);
                 }
                 // The host is not held while the chooser runs: the person waits for it to end.
                 for (int i = 0; i < 2000 && !fs::exists(dir / "ended"); ++i)
                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 pause(d, 200);
                 if (c.importError) {
                     if (Window box = waitForTitled(d, "Import Error"); box != 0) {
                         answeredAt = std::chrono::steady_clock::now();
                         XSetInputFocus(d, box, RevertToParent, CurrentTime);
                         key(d, XK_Return, true);
                         key(d, XK_Return, false);
                     }
                 }
             });
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                (c.importError ? answeredAt : std::chrono::steady_clock::now()) - start)
                                .count();
        ::setenv("PATH", path.c_str(), 1);
        std::vector<std::string> args;
        {
            std::ifstream in(dir / "args");
            for (std::string line; std::getline(in, line);)
                args.push_back(line);
        }
        EXPECT_NE(std::find(args.begin(), args.end(), "--modal"), args.end()) << ::testing::PrintToString(args);
        EXPECT_NE(std::find(args.begin(), args.end(), "--attach=" + std::to_string(e.host->topLevel())), args.end())
            << ::testing::PrintToString(args);
        if (std::string(c.name) == "sleeps, then is cancelled") {
            EXPECT_TRUE(repainted) << "the editor repainted while the chooser ran";
        }
        const auto errorsAfter =
            std::count_if(platform::desktop().ui().transcript().begin(), platform::desktop().ui().transcript().end(),
                          [](const std::string& line) { return line.find("Import Error") != std::string::npos; });
        EXPECT_EQ(errorsAfter > errorsBefore, c.importError);
        EXPECT_LT(tookMs, c.atMostMs);
        EXPECT_TRUE(fs::equivalent(fs::current_path(), working)) << "the host's working folder is unchanged";
    }
    e.plugin->dispatch(effEditClose);
    fs::remove_all(dir);
}

// A host thread makes X errors on its own connection all the while the editor opens and closes: the host's handler
// sees every one, and every open shows the editor.
TEST_F(X11Desktop, AHostThreadsOwnXErrorsStayTheHostsWhileTheEditorOpensAndCloses)
{
    std::string error;
    auto plugin = Plugin::load(corvan::test::pluginPath("OstrandStripline"), &error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->start(44100.0f, 256);
    HostWindow host(800, 600, 0, 0, true);
    ASSERT_TRUE(host.mapped());
    static std::atomic<int> seen{0};
    static Display* hostThreadDisplay = nullptr;
    static std::atomic<int> foreign{0};
    hostThreadDisplay = connect();
    ASSERT_NE(hostThreadDisplay, nullptr);
    const XErrorHandler previous = XSetErrorHandler([](Display* d, XErrorEvent*) {
        if (d == hostThreadDisplay)
            ++seen;
        else
            ++foreign;
        return 0;
    });
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    std::thread hostThread([&] {
        while (!stop) {
            XMapWindow(hostThreadDisplay, 0x1fffff0); // names no window
            XSync(hostThreadDisplay, False);
            ++made;
        }
    });
    int shown = 0;
    constexpr int kOpens = 48;
    for (int i = 0; i < kOpens; ++i) {
        EXPECT_EQ(plugin->dispatch(effEditOpen, 0, 0, host.handle()), 1);
        plugin->dispatch(effEditIdle);
        shown += host.windows() == 2 ? 1 : 0;
        plugin->dispatch(effEditClose);
    }
    stop = true;
    hostThread.join();
    XSetErrorHandler(previous);
    XCloseDisplay(hostThreadDisplay);
    EXPECT_EQ(shown, kOpens);
    EXPECT_GT(made.load(), 0);
    EXPECT_EQ(seen.load(), made.load()) << "the host's handler saw every error of its own connection";
    EXPECT_EQ(foreign.load(), 0) << "and none of ours";
}

// Two editors open: a box goes to the editor that asked, not to the newest one.
TEST_F(X11Desktop, WithTwoEditorsOpenABoxGoesToTheEditorThatAsked)
{
    OpenEditor first = openManagedEditor("OstrandStripline");
    OpenEditor second = openManagedEditor("OstrandStripline");
    ASSERT_TRUE(first.plugin && first.host && second.plugin && second.host);
    ASSERT_NE(first.host->topLevel(), second.host->topLevel());
    Window owner = 0;
    play(
        [&] {
            first.idle();
            second.idle();
        },
        [&](Display* d) {
            // The newer editor's window is raised above the first; the first one's About stays in view at the left.
            XRaiseWindow(first.host->display(), first.host->topLevel());
            XSync(first.host->display(), False);
            pause(d, 200);
            clickAt(d, *first.host, 20, 10); // About
            if (Window box = waitForTitled(d, "About"); box != 0)
                owner = transientFor(d, box);
        });
    EXPECT_EQ(owner, first.host->topLevel());
    first.plugin->dispatch(effEditClose);
    second.plugin->dispatch(effEditClose);
}

} // namespace
