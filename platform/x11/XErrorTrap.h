// Internal to the X11 layer: the editor's own display connections, and the trap that keeps their errors away from
// the host.
#pragma once

#include <X11/Xlib.h>

#include <atomic>

namespace platform::x11 {

// A display connection of ours. Its errors are counted here; once its link to the server is gone it is marked lost
// and nothing waits on it any more (Xlib answers calls on a lost connection at once, but a wait for an event never
// returns).
struct Connection
{
    std::atomic<Display*> display{nullptr};
    std::atomic<int> errors{0};
    std::atomic<bool> lost{false};
};

// Opens a connection of ours on the default display and registers it; null when there is none.
Display* openConnection();
// Closes and unregisters one.
void closeConnection(Display* display);
// Ours, or null for a display that is not (the host's, another library's).
Connection* connectionOf(Display* display);
// The connection can no longer reach the server.
bool connectionLost(Display* display);
// Looks whether the server has hung up before Xlib is asked anything: any Xlib call that meets the broken link asks
// the process's I/O error handler (the host's, which may end the process), and with an Xlib too old for a
// per-connection exit handler Xlib ends the process itself; so the link is marked lost here first.
// Returns whether it is lost.
bool checkLink(Display* display);

// Every X error on a connection of ours is counted on it by hooks of that connection, never by the process's
// handler, which is the host's: we neither read nor set it, so a host thread trapping its own errors meanwhile sees
// all of them and none of ours. A trap answers whether an error came in since it was set; an error with no trap
// alive is dropped.
// A lost link only marks the connection lost (the host goes on). Xlib has no per-connection hook that comes before
// the process's I/O error handler, and Xlib's own and the toolkits' end the process; so while a trap is alive
// (anywhere in the process) the I/O error handler is ours, and hands every other connection's failure to the one
// it found. Every trap syncs before it gives that one back.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // An error of this connection since the trap was set (or the connection is lost).
    bool failed();

private:
    Display* mDisplay;
    Connection* mConnection;
    int mStart;
};

// Code of ours that gives the thread back to the host while traps of its own are alive (a popup's loop waiting for
// the host's next idle) hands the host its I/O error handler meanwhile: `releaseTraps` (after the errors of
// `display` are in) answers how many traps of this thread it put aside, `retakeTraps` sets them up again.
int releaseTraps(Display* display);
void retakeTraps(int depth);

} // namespace platform::x11
