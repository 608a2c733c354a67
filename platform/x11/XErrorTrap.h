// Internal to the X11 layer.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// X errors caused by our own requests (a host window that vanished, a foreign id) are counted here instead of
// reaching the host's handler, whose default ends the process. The handler is ours only while one of our calls
// runs: every trap syncs before it gives the host's handler back, so no late error of ours reaches it.
inline int sErrors = 0;
inline int sTrapDepth = 0;
inline XErrorHandler sHostHandler = nullptr;

inline int countError(Display* /*display*/, XErrorEvent* /*event*/)
{
    ++sErrors;
    return 0;
}

class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : mDisplay(display), mStart(sErrors)
    {
        if (sTrapDepth++ == 0)
            sHostHandler = XSetErrorHandler(countError);
    }
    ~ErrorTrap()
    {
        if (mDisplay != nullptr)
            XSync(mDisplay, False);
        if (--sTrapDepth == 0)
            XSetErrorHandler(sHostHandler);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    bool failed()
    {
        XSync(mDisplay, False);
        return sErrors != mStart;
    }

private:
    Display* mDisplay;
    int mStart;
};

} // namespace platform::x11
