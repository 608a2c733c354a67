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
// Looks whether the server has hung up before Xlib is asked anything: with an Xlib too old for a per-connection exit
// handler, any Xlib call that meets the broken link ends the process, so the link is marked lost here first.
// Returns whether it is lost.
bool checkLink(Display* display);

// While one of our calls runs, X errors and a lost link on our connections are ours: errors are counted on their
// own connection, a lost link only marks it lost (the host goes on). Every other display's errors and failures go
// to the handlers that were in place, so a host thread making X calls at the same time sees all of its own. The
// handlers are ours only while a trap is alive: every trap syncs before it gives the previous ones back.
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
// the host's next idle) hands the host its handlers meanwhile: `releaseTraps` (after the errors of `display` are
// in) answers how many traps it put aside, `retakeTraps` sets them up again.
int releaseTraps(Display* display);
void retakeTraps(int depth);

} // namespace platform::x11
