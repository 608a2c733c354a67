#include "EditorWindow.h"

#include "Pixels.h"
#include "Popup.h"
#include "XErrorTrap.h"
#include "vst2.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace platform::x11 {

namespace {

// Window ids have their top three bits clear; anything else (a pointer of another window system) is no window.
constexpr std::uintptr_t kXidMask = 0x1FFFFFFF;

// Changed parts are found tile by tile against a copy of what the window last got.
constexpr int kTile = 32;

// Input kept between two reads: far more than a person makes between two idles of the slowest host, so nothing a
// person does is lost, yet a flood from a misbehaving client cannot grow without end.
constexpr std::size_t kMaxPending = 4096;

// A control's modal loop waits this long for the next event on each pass.
constexpr int kTrackingWaitMs = 4;

int bitsOf(unsigned int state)
{
    return ((state & Button1Mask) != 0 ? 1 : 0) | ((state & Button2Mask) != 0 ? 2 : 0) |
           ((state & Button3Mask) != 0 ? 4 : 0) | ((state & ShiftMask) != 0 ? 8 : 0) |
           ((state & ControlMask) != 0 ? 16 : 0) | ((state & Mod1Mask) != 0 ? 32 : 0);
}

int keyModifiersOf(unsigned int state)
{
    return ((state & ShiftMask) != 0 ? MODIFIER_SHIFT : 0) | ((state & Mod1Mask) != 0 ? MODIFIER_ALTERNATE : 0) |
           ((state & ControlMask) != 0 ? MODIFIER_CONTROL : 0);
}

struct KeyName
{
    KeySym sym;
    unsigned char virt;
};

constexpr KeyName kVirtualKeys[] = {
    {XK_BackSpace, VKEY_BACK},
    {XK_Tab, VKEY_TAB},
    {XK_Clear, VKEY_CLEAR},
    {XK_Return, VKEY_RETURN},
    {XK_Pause, VKEY_PAUSE},
    {XK_Escape, VKEY_ESCAPE},
    {XK_space, VKEY_SPACE},
    {XK_End, VKEY_END},
    {XK_Home, VKEY_HOME},
    {XK_Left, VKEY_LEFT},
    {XK_Up, VKEY_UP},
    {XK_Right, VKEY_RIGHT},
    {XK_Down, VKEY_DOWN},
    {XK_Page_Up, VKEY_PAGEUP},
    {XK_Page_Down, VKEY_PAGEDOWN},
    {XK_Select, VKEY_SELECT},
    {XK_Print, VKEY_PRINT},
    {XK_KP_Enter, VKEY_ENTER},
    {XK_Insert, VKEY_INSERT},
    {XK_Delete, VKEY_DELETE},
    {XK_Help, VKEY_HELP},
    {XK_KP_0, VKEY_NUMPAD0},
    {XK_KP_1, VKEY_NUMPAD1},
    {XK_KP_2, VKEY_NUMPAD2},
    {XK_KP_3, VKEY_NUMPAD3},
    {XK_KP_4, VKEY_NUMPAD4},
    {XK_KP_5, VKEY_NUMPAD5},
    {XK_KP_6, VKEY_NUMPAD6},
    {XK_KP_7, VKEY_NUMPAD7},
    {XK_KP_8, VKEY_NUMPAD8},
    {XK_KP_9, VKEY_NUMPAD9},
    {XK_KP_Multiply, VKEY_MULTIPLY},
    {XK_KP_Add, VKEY_ADD},
    {XK_KP_Separator, VKEY_SEPARATOR},
    {XK_KP_Subtract, VKEY_SUBTRACT},
    {XK_KP_Decimal, VKEY_DECIMAL},
    {XK_KP_Divide, VKEY_DIVIDE},
    {XK_F1, VKEY_F1},
    {XK_F2, VKEY_F2},
    {XK_F3, VKEY_F3},
    {XK_F4, VKEY_F4},
    {XK_F5, VKEY_F5},
    {XK_F6, VKEY_F6},
    {XK_F7, VKEY_F7},
    {XK_F8, VKEY_F8},
    {XK_F9, VKEY_F9},
    {XK_F10, VKEY_F10},
    {XK_F11, VKEY_F11},
    {XK_F12, VKEY_F12},
    {XK_Num_Lock, VKEY_NUMLOCK},
    {XK_Scroll_Lock, VKEY_SCROLL},
    {XK_Shift_L, VKEY_SHIFT},
    {XK_Shift_R, VKEY_SHIFT},
    {XK_Control_L, VKEY_CONTROL},
    {XK_Control_R, VKEY_CONTROL},
    {XK_Alt_L, VKEY_ALT},
    {XK_Alt_R, VKEY_ALT},
    {XK_KP_Equal, VKEY_EQUALS},
};

// The library's own name (our code is linked into each plug-in), so a person sees which plug-in speaks.
std::string libraryName()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&libraryName), &info) == 0 || info.dli_fname == nullptr)
        return "editor";
    std::string name = info.dli_fname;
    name = name.substr(name.find_last_of('/') + 1);
    return name.substr(0, name.find('.'));
}

} // namespace

struct EditorWindow::Impl
{
    // What the editor was told of a key it took at its press, by key code: its release goes to the editor alone, as
    // the same key, whatever the modifiers read by then.
    struct TakenKey
    {
        bool taken = false;
        int character = 0;
        int virt = 0;
    };

    Display* display = nullptr;
    Window window = 0;
    Window parent = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    WindowClient* client = nullptr;
    int width = 0;
    int height = 0;
    bool exposed = true;
    std::vector<std::uint32_t> shown; // what the window last got
    std::deque<XEvent> pending;       // input not yet given to the client
    int modalPresses = 0;
    int modalAsks = 0;
    Time lastAsk = CurrentTime;
    // The host's windows watched while a popup of ours waits.
    int watchers = 0;
    Window watchedTop = 0;
    Window watchedFrame = 0;
    int hostChanges = 0;
    Atom activeWindow = 0;
    Atom stacking = 0;
    Atom wmState = 0;
    Atom netWmState = 0;
    std::array<TakenKey, 256> takenKeys{};
    PixelFormat format;

    void put(const std::uint32_t* pixels, int x, int y, int w, int h)
    {
        for (int row = y; row < y + h; ++row) {
            const std::uint32_t* src = pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
            format.putRow(image, x, row, src + x, w);
            std::memcpy(shown.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + x, src + x,
                        static_cast<std::size_t>(w) * sizeof(std::uint32_t));
        }
        XPutImage(display, window, gc, image, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    }

    // Reads what the server has for us; input waits in `pending`.
    void read()
    {
        if (checkLink(display)) {
            window = 0;
            return;
        }
        ErrorTrap trap(display);
        while (!connectionLost(display) && XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            take(e, true);
        }
        if (connectionLost(display))
            window = 0;
    }

    void take(const XEvent& e, bool keepInput)
    {
        // A keyboard layout changed while we are open: keys are read with the new one.
        if (e.type == MappingNotify) {
            XMappingEvent m = e.xmapping;
            XRefreshKeyboardMapping(&m);
            return;
        }
        if (watchers > 0 && noteHost(e))
            return;
        if (e.xany.window != window)
            return;
        if (e.type == Expose || e.type == MapNotify)
            exposed = true;
        else if (e.type == DestroyNotify)
            window = 0;
        // Presses and keys that come while a control tracks a press wait for it to end, as the person made
        // them (the second click of a double click, a key typed during a drag).
        else if (keepInput && (e.type == ButtonPress || e.type == KeyPress || e.type == KeyRelease) &&
                 pending.size() < kMaxPending)
            pending.push_back(e);
    }

    // The manager's frame around the host's window, which it makes anew each time the window is shown.
    void watchFrame()
    {
        const Window frame = belowRoot(display, watchedTop);
        if (frame == watchedFrame)
            return;
        if (watchedFrame != 0 && watchedFrame != watchedTop)
            XSelectInput(display, watchedFrame, NoEventMask);
        watchedFrame = frame;
        // Its restacking: the manager raises the frame, not the window in it.
        if (watchedFrame != 0 && watchedFrame != watchedTop)
            XSelectInput(display, watchedFrame, StructureNotifyMask);
    }

    void watch(Window top)
    {
        ErrorTrap trap(display);
        watchedTop = top;
        activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        stacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
        wmState = XInternAtom(display, "WM_STATE", False);
        netWmState = XInternAtom(display, "_NET_WM_STATE", False);
        XSelectInput(display, top, StructureNotifyMask | FocusChangeMask | PropertyChangeMask | VisibilityChangeMask);
        XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
        watchFrame();
        XFlush(display);
    }

    void unwatch()
    {
        ErrorTrap trap(display);
        if (watchedFrame != 0 && watchedFrame != watchedTop)
            XSelectInput(display, watchedFrame, NoEventMask);
        XSelectInput(display, watchedTop, NoEventMask);
        XSelectInput(display, DefaultRootWindow(display), NoEventMask);
        XFlush(display);
        watchedTop = watchedFrame = 0;
    }

    // An event of the watched windows: counted when it may have put the host above our popup. True when it was
    // one of theirs.
    bool noteHost(const XEvent& e)
    {
        const Window w = e.xany.window;
        if (w == DefaultRootWindow(display)) {
            if (e.type == PropertyNotify && (e.xproperty.atom == activeWindow || e.xproperty.atom == stacking))
                ++hostChanges;
            return true;
        }
        if (w == watchedFrame && w != watchedTop) {
            if (e.type == ConfigureNotify || e.type == MapNotify)
                ++hostChanges;
            return true;
        }
        if (w != watchedTop || w == window)
            return false;
        switch (e.type) {
        case MapNotify:
        case ReparentNotify: {
            ErrorTrap trap(display);
            watchFrame();
            ++hostChanges;
            break;
        }
        case UnmapNotify:
        case ConfigureNotify:
        case VisibilityNotify:
        case FocusIn:
            ++hostChanges;
            break;
        case PropertyNotify:
            if (e.xproperty.atom == wmState || e.xproperty.atom == netWmState)
                ++hostChanges;
            break;
        default:
            break;
        }
        return true;
    }

    // A key the editor did not use goes to the host's window, as if we had not been there: hosts keep their
    // shortcuts (transport, undo) while the pointer is over the editor.
    void forward(XKeyEvent k)
    {
        if (parent == 0 || connectionLost(display))
            return;
        ErrorTrap trap(display);
        k.window = parent;
        k.subwindow = None;
        XEvent e{};
        e.xkey = k;
        XSendEvent(display, parent, True, k.type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
        XFlush(display);
    }
};

EditorWindow::EditorWindow(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

bool EditorWindow::couldBeWindow(std::uintptr_t parent)
{
    return parent != 0 && (parent & ~kXidMask) == 0;
}

std::unique_ptr<EditorWindow> EditorWindow::open(std::uintptr_t parent, int width, int height, WindowClient* client)
{
    if (!couldBeWindow(parent) || width <= 0 || height <= 0)
        return nullptr;
    Display* display = openConnection();
    if (display == nullptr)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->client = client;
    impl->width = width;
    impl->height = height;
    bool ok = false;
    {
        ErrorTrap trap(display);
        XWindowAttributes pa{};
        const Window host = static_cast<Window>(parent);
        const bool known = XGetWindowAttributes(display, host, &pa) != 0 && !trap.failed();
        // The editor takes the host window's visual, our menus and boxes the screen's own.
        const Visual* refused = nullptr;
        int refusedDepth = 0;
        if (known) {
            const int screen = XScreenNumberOfScreen(pa.screen);
            if (!drawsTrueColour(pa.visual)) {
                refused = pa.visual;
                refusedDepth = pa.depth;
            } else if (!drawsTrueColour(DefaultVisual(display, screen))) {
                refused = DefaultVisual(display, screen);
                refusedDepth = DefaultDepth(display, screen);
            }
        }
        if (refused != nullptr)
            std::fprintf(stderr,
                         "%s: the editor does not open: the X screen is %d-bit %s, and it draws only in TrueColor or "
                         "DirectColor\n",
                         libraryName().c_str(), refusedDepth, visualClassName(refused->c_class));
        if (known && refused == nullptr) {
            impl->parent = host;
            XSetWindowAttributes a{};
            a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                           KeyReleaseMask | StructureNotifyMask;
            a.border_pixel = 0;
            // The window shows a plain colour of ours, never whatever was on the screen, until the first picture.
            a.background_pixel = PixelFormat(pa.visual, pa.depth).toX(kBackground);
            impl->window = XCreateWindow(display, host, 0, 0, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                         CWEventMask | CWBackPixel | CWBorderPixel, &a);
            XWindowAttributes wa{};
            if (!trap.failed() && impl->window != 0 && XGetWindowAttributes(display, impl->window, &wa) != 0) {
                Visual* visual = wa.visual;
                impl->format = PixelFormat(visual, wa.depth);
                auto* data = static_cast<char*>(std::calloc(static_cast<std::size_t>(width) * height, 4));
                impl->image = XCreateImage(display, visual, static_cast<unsigned>(wa.depth), ZPixmap, 0, data,
                                           static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
                if (impl->image == nullptr)
                    std::free(data);
                else if (impl->image->bytes_per_line * height > static_cast<long long>(width) * height * 4) {
                    // Wider rows than we allocated (more than 32 bits a pixel): nothing we can show.
                    XDestroyImage(impl->image);
                    impl->image = nullptr;
                }
                if (impl->image != nullptr) {
                    impl->gc = XCreateGC(display, impl->window, 0, nullptr);
                    // The editor has one size.
                    XSizeHints* hints = XAllocSizeHints();
                    hints->flags = PSize | PMinSize | PMaxSize;
                    hints->width = hints->min_width = hints->max_width = width;
                    hints->height = hints->min_height = hints->max_height = height;
                    XSetWMNormalHints(display, impl->window, hints);
                    XFree(hints);
                    XMapWindow(display, impl->window);
                    impl->shown.assign(static_cast<std::size_t>(width) * height, 0);
                    ok = !trap.failed();
                }
            }
        }
    }
    if (!ok) {
        EditorWindow failed(std::move(impl));
        return nullptr; // the destructor frees what was made
    }
    return std::unique_ptr<EditorWindow>(new EditorWindow(std::move(impl)));
}

EditorWindow::~EditorWindow()
{
    if (!mImpl || mImpl->display == nullptr)
        return;
    Display* display = mImpl->display;
    {
        ErrorTrap trap(display);
        if (mImpl->image != nullptr)
            XDestroyImage(mImpl->image); // frees the pixels too
        if (mImpl->gc != nullptr)
            XFreeGC(display, mImpl->gc);
        // The host may have destroyed its window, and ours with it, already.
        if (mImpl->window != 0)
            XDestroyWindow(display, mImpl->window);
    }
    closeConnection(display);
}

std::uintptr_t EditorWindow::window() const
{
    return static_cast<std::uintptr_t>(mImpl->window);
}

std::uintptr_t EditorWindow::parent() const
{
    return static_cast<std::uintptr_t>(mImpl->parent);
}

void EditorWindow::invalidate()
{
    mImpl->exposed = true;
}

void* EditorWindow::display() const
{
    return mImpl->display;
}

bool EditorWindow::closed() const
{
    return mEnding || mImpl->window == 0 || connectionLost(mImpl->display);
}

void EditorWindow::serveDuringModal(const void* xevent)
{
    const XEvent& e = *static_cast<const XEvent*>(xevent);
    mImpl->take(e, false);
    if (e.xany.window == mImpl->window && e.type == ButtonPress)
        ++mImpl->modalPresses;
    if (e.xany.window == mImpl->window && (e.type == ButtonPress || e.type == KeyPress)) {
        ++mImpl->modalAsks;
        mImpl->lastAsk = e.type == ButtonPress ? e.xbutton.time : e.xkey.time;
    }
    if (e.xany.window == mImpl->window && e.type == Expose && e.xexpose.count == 0)
        repaint();
}

int EditorWindow::pressesWhileModal() const
{
    return mImpl->modalPresses;
}

int EditorWindow::asksWhileModal() const
{
    return mImpl->modalAsks;
}

unsigned long EditorWindow::lastAskTime() const
{
    return mImpl->lastAsk;
}

void EditorWindow::ask()
{
    ++mImpl->modalAsks;
    mImpl->lastAsk = CurrentTime;
}

void EditorWindow::watchHost(std::uintptr_t top, bool on)
{
    Impl& m = *mImpl;
    if (top == 0 || connectionLost(m.display))
        return;
    if (on && m.watchers++ == 0)
        m.watch(static_cast<Window>(top));
    else if (!on && m.watchers > 0 && --m.watchers == 0)
        m.unwatch();
}

int EditorWindow::hostChanges() const
{
    return mImpl->hostChanges;
}

void EditorWindow::repaint()
{
    if (!closed())
        mImpl->client->repaint();
}

void EditorWindow::pump()
{
    mImpl->read();
    std::deque<XEvent>& pending = mImpl->pending;
    // The client runs without our error handler: it may call the host, and the host its own X code.
    while (!pending.empty() && !closed() && !mTracking) {
        XEvent e = pending.front();
        pending.pop_front();
        if (e.type == ButtonPress) {
            const XButtonEvent& b = e.xbutton;
            const int mods = bitsOf(b.state) & ~7;
            if (b.button >= 4 && b.button <= 7) {
                // Wheel up and right turn values up.
                const float distance = (b.button == 4 || b.button == 7) ? 1.0f : -1.0f;
                mImpl->client->wheel(b.x, b.y, distance, mods);
            } else if (b.button <= 3) {
                // No focus is taken: the host keeps its keys, and brings ours through its key calls.
                const int button = b.button == 1 ? 1 : (b.button == 2 ? 2 : 4);
                mImpl->client->press(b.x, b.y, button | mods);
            }
        } else {
            XKeyEvent& k = e.xkey;
            const bool down = e.type == KeyPress;
            const Impl::TakenKey press = mImpl->takenKeys[k.keycode & 0xFF];
            int virt = press.virt;
            int character = press.character;
            if (down || !press.taken) {
                char text[8] = {};
                KeySym sym = NoSymbol;
                const int n = XLookupString(&k, text, sizeof text, &sym, nullptr);
                virt = 0;
                for (const KeyName& kn : kVirtualKeys)
                    if (kn.sym == sym)
                        virt = kn.virt;
                character = 0;
                if (virt == 0 && n == 1 && static_cast<unsigned char>(text[0]) >= 32)
                    character = static_cast<unsigned char>(text[0]);
                // Letters come lower case, as the host's key calls give them; Shift is in the modifiers.
                if (character >= 'A' && character <= 'Z')
                    character += 'a' - 'A';
            }
            const bool used =
                (virt != 0 || character != 0) && mImpl->client->key(down, character, virt, keyModifiersOf(k.state));
            mImpl->takenKeys[k.keycode & 0xFF] = down ? Impl::TakenKey{used, character, virt} : Impl::TakenKey{};
            // The host gets a key's release only when it got its press.
            if (!used && !(!down && press.taken))
                mImpl->forward(k);
        }
    }
}

void EditorWindow::read()
{
    mImpl->read();
}

void EditorWindow::trackingPass(bool wait)
{
    Display* display = mImpl->display;
    if (connectionLost(display)) {
        mImpl->window = 0;
        return;
    }
    if (wait) {
        ErrorTrap trap(display);
        XFlush(display);
        if (XPending(display) == 0) {
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            if (::poll(&p, 1, kTrackingWaitMs) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0 && !checkLink(display))
                XSync(display, False); // the broken link is found and marked lost
        }
    }
    pump();
}

void EditorWindow::present(const std::uint32_t* pixels, int width, int height)
{
    Impl& m = *mImpl;
    if (closed() || m.image == nullptr || pixels == nullptr || width != m.width || height != m.height)
        return;
    ErrorTrap trap(m.display);
    if (m.exposed) {
        m.exposed = false;
        m.put(pixels, 0, 0, width, height);
        XFlush(m.display);
        return;
    }
    // Runs of changed tiles in each band of rows go out as one rectangle.
    for (int ty = 0; ty < height; ty += kTile) {
        const int th = std::min(kTile, height - ty);
        int runStart = -1;
        for (int tx = 0; tx <= width; tx += kTile) {
            bool changed = false;
            if (tx < width) {
                const int tw = std::min(kTile, width - tx);
                for (int row = ty; row < ty + th && !changed; ++row) {
                    const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + tx;
                    changed = std::memcmp(pixels + at, m.shown.data() + at, static_cast<std::size_t>(tw) * 4) != 0;
                }
            }
            if (changed && runStart < 0)
                runStart = tx;
            if (!changed && runStart >= 0) {
                m.put(pixels, runStart, ty, std::min(tx, width) - runStart, th);
                runStart = -1;
            }
        }
    }
    XFlush(m.display);
}

int EditorWindow::pointer(int* x, int* y)
{
    Impl& m = *mImpl;
    if (closed())
        return 0;
    ErrorTrap trap(m.display);
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (XQueryPointer(m.display, m.window, &root, &child, &rx, &ry, &wx, &wy, &mask) == 0 && mask == 0)
        return 0; // on another screen: nothing held that we can see
    if (trap.failed())
        return 0;
    *x = wx;
    *y = wy;
    return bitsOf(mask);
}

} // namespace platform::x11
