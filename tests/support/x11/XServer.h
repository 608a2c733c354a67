// An X server of the test program's own: Xvfb picks a free display number itself and tells it through a pipe;
// DISPLAY names it for the tests, and it is stopped by its process id when the program ends. With a window manager
// asked for, openbox (a reparenting one, as on a user's desktop) runs on it too, started and stopped by its pid.
// A test that needs the server fails, never skips, when it could not start: call XServer::require() first.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

class XServer : public ::testing::Environment
{
public:
    enum class Wm { Bare, Openbox };
    explicit XServer(std::string screen, Wm wm = Wm::Bare) : mScreen(std::move(screen)), mWm(wm) {}

    void SetUp() override
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return fail("no pipe");
        mPid = ::fork();
        if (mPid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // The server goes with the test, even when the test is killed.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", mScreen.c_str(), "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            return fail("Xvfb did not start (is the xvfb package installed?)");
        const std::string name = ":" + number;
        ::setenv("DISPLAY", name.c_str(), 1);
        if (mWm == Wm::Openbox && !startOpenbox())
            return;
        sName = name;
    }

    void TearDown() override
    {
        for (pid_t* pid : {&mWmPid, &mPid})
            if (*pid > 0) {
                ::kill(*pid, SIGTERM);
                ::waitpid(*pid, nullptr, 0);
                *pid = -1;
            }
        ::unsetenv("DISPLAY");
    }

    static bool running() { return !sName.empty(); }
    // Fails the calling test (it does not skip) when the server is not there, and says why.
    static ::testing::AssertionResult require()
    {
        if (running())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no X server for this test: " << sError;
    }

private:
    void fail(const std::string& why) { sError = why; }

    // Started with our own display and stopped by its pid; ready once it frames a window. A server just started may
    // turn its first connections away, so a manager that gave up at once is started again.
    bool startOpenbox()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            mWmPid = ::fork();
            if (mWmPid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGTERM);
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int status = 0;
            for (int i = 0; i < 100; ++i) {
                if (::waitpid(mWmPid, &status, WNOHANG) == mWmPid) {
                    mWmPid = -1;
                    break;
                }
                if (managerUp() && manages())
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (mWmPid > 0) {
                fail("openbox did not take the screen within 10 s");
                return false;
            }
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
                fail("openbox could not be started (is the openbox package installed?)");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        fail("openbox gave up five times");
        return false;
    }

    static bool managerUp()
    {
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr)
            return false;
        const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        const bool up = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &n,
                                           &after, &data) == Success &&
                        n == 1;
        if (data != nullptr)
            XFree(data);
        XCloseDisplay(d);
        return up;
    }

    // A window of ours is framed (reparented) by the manager: it is ready for the tests' windows.
    static bool manages()
    {
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr)
            return false;
        const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(d, probe);
        bool framed = false;
        for (int i = 0; i < 100 && !framed; ++i) {
            XSync(d, False);
            Window root = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            if (XQueryTree(d, probe, &root, &parent, &children, &n) != 0)
                framed = parent != root;
            if (children != nullptr)
                XFree(children);
            if (!framed)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XDestroyWindow(d, probe);
        XCloseDisplay(d);
        return framed;
    }

    std::string mScreen;
    Wm mWm;
    pid_t mPid = -1;
    pid_t mWmPid = -1;
    static inline std::string sName;
    static inline std::string sError = "the X server was not started";
};
