#include "XErrorTrap.h"

#include <poll.h>

#include <cstdlib>
#include <mutex>

// Last: Xlibint.h names the per-display hooks (and defines min and max as macros); Xproto.h the wire form of an
// error.
#include <X11/Xlibint.h>
#include <X11/Xproto.h>

namespace platform::x11 {

namespace {

// A host opens few editors at once; a slot is taken again once its connection is closed.
constexpr int kSlots = 32;
Connection sConnections[kSlots];

void count(Display* display)
{
    if (Connection* c = connectionOf(display))
        c->errors.fetch_add(1, std::memory_order_relaxed);
}

// Both hooks sit on our own connections only, and take every error there: the process's handler (the host's) never
// hears of one, inside a trap or not. Xlib offers an error to the extension hook while it waits for a reply (XSync
// and every call that answers), and turns every other error it reads (inside XPending, XNextEvent) into an event
// through the display's converter for that error code; a converter that answers False drops the error there.
int onError(Display* display, xError* /*error*/, XExtCodes* /*codes*/, int* /*answer*/)
{
    count(display);
    return 1;
}

Bool onWireError(Display* display, XErrorEvent* /*host*/, xError* /*wire*/)
{
    count(display);
    return False;
}

// Every error code the wire can carry: the core's and those of any extension that may answer on our connection.
constexpr int kLastErrorCode = 255;

void hookErrors(Display* display)
{
    if (XExtCodes* codes = XAddExtension(display))
        XESetError(display, codes->extension, onError);
    for (int code = 1; code <= kLastErrorCode; ++code)
        XESetWireToError(display, code, onWireError);
}

// Traps alive on this thread, and in the process (the I/O error handler is ours while any is alive; editors may be
// idled on several threads). Initial-exec: read on a modal task's stack, it must never make the thread's dynamic
// block.
thread_local int tDepth __attribute__((tls_model("initial-exec"))) = 0;
std::mutex sDepthLock;
int sDepth = 0;

#ifdef CORVAN_X11_IO_EXIT_HANDLER
// The I/O error handler in place before ours; a host thread may read it at any moment.
std::atomic<XIOErrorHandler> sPreviousIo{nullptr};
// A handler found in place that leads back here (another library's, which took ours as its previous one) must not
// be followed round for ever.
thread_local bool tForwarding __attribute__((tls_model("initial-exec"))) = false;

int onIoError(Display* display)
{
    if (Connection* c = connectionOf(display)) {
        c->lost.store(true, std::memory_order_release);
        return 0; // then our exit handler, which lets the process go on
    }
    const XIOErrorHandler previous = sPreviousIo.load(std::memory_order_acquire);
    if (previous != nullptr && !tForwarding) {
        tForwarding = true;
        const int answer = previous(display);
        tForwarding = false;
        return answer;
    }
    std::exit(1); // what Xlib itself does with a broken connection that nobody handles
}

// Called by Xlib after the process's I/O error handler; returning leaves the process running with the connection
// dead.
void onIoExit(Display* display, void* /*data*/)
{
    if (Connection* c = connectionOf(display))
        c->lost.store(true, std::memory_order_release);
}

// A host may set its own handler on another thread while ours is in place: it then keeps ours as its previous one
// and puts it back later. A handler of ours found in place is never taken as the previous one, and one the host put
// in place while ours was there is left to it rather than overwritten.
void takeHandler()
{
    const XIOErrorHandler io = XSetIOErrorHandler(onIoError);
    if (io != onIoError)
        sPreviousIo.store(io, std::memory_order_release);
}

void giveHandlerBack()
{
    const XIOErrorHandler io = XSetIOErrorHandler(sPreviousIo.load());
    if (io != onIoError)
        XSetIOErrorHandler(io);
}

// A host that put our handler back after we gave it up, and then unloads the library, would be left calling into
// unmapped code: the host's own goes back in place as the library goes.
struct HandlerAtUnload
{
    ~HandlerAtUnload()
    {
        if (sPreviousIo.load() != nullptr)
            giveHandlerBack();
    }
} sHandlerAtUnload;
#else
// Without a per-connection exit handler Xlib ends the process after any I/O error handler, so an older Xlib keeps
// the host's handler: there the loops only see a broken link when the socket says so.
void takeHandler() {}
void giveHandlerBack() {}
#endif

void enter(int traps)
{
    tDepth += traps;
    const std::lock_guard hold(sDepthLock);
    if (sDepth == 0)
        takeHandler();
    sDepth += traps;
}

void leave(int traps)
{
    tDepth -= traps;
    const std::lock_guard hold(sDepthLock);
    sDepth -= traps;
    if (sDepth == 0)
        giveHandlerBack();
}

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
        if (c.display.load() == nullptr && c.display.compare_exchange_strong(expected, display)) {
            c.errors.store(0);
            c.lost.store(false);
            // Before any request of ours can fail. Xlib frees the hooks with the connection.
            hookErrors(display);
#ifdef CORVAN_X11_IO_EXIT_HANDLER
            XSetIOErrorExitHandler(display, onIoExit, nullptr);
#endif
            return display;
        }
    }
    XCloseDisplay(display);
    return nullptr;
}

void closeConnection(Display* display)
{
    Connection* c = connectionOf(display);
    {
        // A broken link is met while our I/O error handler is in place.
        ErrorTrap trap(display);
    }
    // The hooks go with the connection, so the slot stays ours until Xlib has read the last error.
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
    // Seen on the socket before Xlib meets the broken link, so the host's I/O error handler (which may end the
    // process, as GDK's does) is not asked about a connection of ours.
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        c->lost.store(true);
    return c->lost.load();
}

ErrorTrap::ErrorTrap(Display* display) : mDisplay(display), mConnection(connectionOf(display))
{
    mStart = mConnection != nullptr ? mConnection->errors.load() : 0;
    enter(1);
}

ErrorTrap::~ErrorTrap()
{
    // A broken link is met (and marked) before the host's I/O error handler is back.
    if (mConnection != nullptr && !mConnection->lost.load())
        XSync(mDisplay, False);
    leave(1);
}

int releaseTraps(Display* display)
{
    const int depth = tDepth;
    if (depth == 0)
        return 0;
    if (!connectionLost(display))
        XSync(display, False);
    leave(depth);
    return depth;
}

void retakeTraps(int depth)
{
    if (depth > 0)
        enter(depth);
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
