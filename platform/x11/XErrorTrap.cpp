#include "XErrorTrap.h"

#include <poll.h>

#include <cstdlib>

namespace platform::x11 {

namespace {

// A host opens few editors at once; a slot is taken again once its connection is closed.
constexpr int kSlots = 32;
Connection sConnections[kSlots];

// The handlers in place before the outermost trap; a host thread may read them at any moment.
std::atomic<XErrorHandler> sPreviousError{nullptr};
std::atomic<XIOErrorHandler> sPreviousIo{nullptr};
int sDepth = 0; // traps alive on the editors' thread

int onError(Display* display, XErrorEvent* event)
{
    if (Connection* c = connectionOf(display)) {
        c->errors.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    const XErrorHandler previous = sPreviousError.load(std::memory_order_acquire);
    return previous != nullptr ? previous(display, event) : 0;
}

#ifdef CORVAN_X11_IO_EXIT_HANDLER
int onIoError(Display* display)
{
    if (Connection* c = connectionOf(display)) {
        c->lost.store(true, std::memory_order_release);
        return 0;
    }
    const XIOErrorHandler previous = sPreviousIo.load(std::memory_order_acquire);
    if (previous != nullptr)
        return previous(display);
    std::exit(1); // what Xlib itself does with a broken connection that nobody handles
}

// Called by Xlib after the I/O error handler; returning leaves the process running with the connection dead.
void onIoExit(Display* display, void* /*data*/)
{
    if (Connection* c = connectionOf(display))
        c->lost.store(true, std::memory_order_release);
}
#endif

} // namespace

Connection* connectionOf(Display* display)
{
    if (display == nullptr)
        return nullptr;
    for (Connection& c : sConnections)
        if (c.display.load(std::memory_order_acquire) == display)
            return &c;
    return nullptr;
}

Display* openConnection()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    for (Connection& c : sConnections) {
        Display* expected = nullptr;
        if (c.display.load() == nullptr) {
            c.errors.store(0);
            c.lost.store(false);
            if (c.display.compare_exchange_strong(expected, display)) {
#ifdef CORVAN_X11_IO_EXIT_HANDLER
                XSetIOErrorExitHandler(display, onIoExit, nullptr);
#endif
                return display;
            }
        }
    }
    XCloseDisplay(display);
    return nullptr;
}

void closeConnection(Display* display)
{
    Connection* c = connectionOf(display);
    {
        // Every error of ours is in before the host's handler is back; closing itself asks nothing that can fail.
        ErrorTrap trap(display);
    }
    XCloseDisplay(display);
    if (c != nullptr)
        c->display.store(nullptr, std::memory_order_release);
}

bool connectionLost(Display* display)
{
    Connection* c = connectionOf(display);
    return c == nullptr || c->lost.load(std::memory_order_acquire);
}

bool checkLink(Display* display)
{
    Connection* c = connectionOf(display);
    if (c == nullptr || c->lost.load())
        return true;
#ifndef CORVAN_X11_IO_EXIT_HANDLER
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        c->lost.store(true);
#endif
    return c->lost.load();
}

namespace {

// Xlib's handlers belong to the process, and a host may trap errors on another thread while a trap of ours is
// alive (Ardour runs editors on a thread of their own beside GTK's): it then saves our handler as its own previous
// one and puts it back after we gave ours back. So a handler of ours found in place is never taken as the previous
// one (it would hand every foreign error to itself, for ever), and a handler the host put in place while ours was
// alive is left to it rather than overwritten.
void takeHandlers()
{
    const XErrorHandler error = XSetErrorHandler(onError);
    if (error != onError)
        sPreviousError.store(error, std::memory_order_release);
#ifdef CORVAN_X11_IO_EXIT_HANDLER
    // Without a per-connection exit handler Xlib ends the process after any I/O error handler, so an older
    // Xlib keeps the host's handler: there the loops only see a broken link when the socket says so.
    const XIOErrorHandler io = XSetIOErrorHandler(onIoError);
    if (io != onIoError)
        sPreviousIo.store(io, std::memory_order_release);
#endif
}

void giveHandlersBack()
{
    const XErrorHandler error = XSetErrorHandler(sPreviousError.load());
    if (error != onError)
        XSetErrorHandler(error);
#ifdef CORVAN_X11_IO_EXIT_HANDLER
    const XIOErrorHandler io = XSetIOErrorHandler(sPreviousIo.load());
    if (io != onIoError)
        XSetIOErrorHandler(io);
#endif
}

// A host that put our handler back after we gave ours up, and then unloads the library, would be left calling into
// unmapped code: the host's own go back in place as the library goes.
struct HandlersAtUnload
{
    ~HandlersAtUnload()
    {
        if (sPreviousError.load() != nullptr)
            giveHandlersBack();
    }
} sHandlersAtUnload;

} // namespace

ErrorTrap::ErrorTrap(Display* display) : mDisplay(display), mConnection(connectionOf(display))
{
    mStart = mConnection != nullptr ? mConnection->errors.load() : 0;
    if (sDepth++ == 0)
        takeHandlers();
}

ErrorTrap::~ErrorTrap()
{
    if (mConnection != nullptr && !mConnection->lost.load())
        XSync(mDisplay, False);
    if (--sDepth == 0)
        giveHandlersBack();
}

int releaseTraps(Display* display)
{
    const int depth = sDepth;
    if (depth == 0)
        return 0;
    if (!connectionLost(display))
        XSync(display, False);
    sDepth = 0;
    giveHandlersBack();
    return depth;
}

void retakeTraps(int depth)
{
    if (depth <= 0)
        return;
    if (sDepth == 0)
        takeHandlers();
    sDepth += depth;
}

bool ErrorTrap::failed()
{
    if (mConnection == nullptr)
        return true;
    if (!mConnection->lost.load())
        XSync(mDisplay, False);
    return mConnection->lost.load() || mConnection->errors.load() != mStart;
}

} // namespace platform::x11
