// An X server of the test program's own: Xvfb picks a free display number itself and tells it through a pipe;
// DISPLAY names it for the tests, and it is stopped by its process id when the program ends.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class XServer : public ::testing::Environment
{
public:
    explicit XServer(std::string screen) : mScreen(std::move(screen)) {}

    void SetUp() override
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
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
            return;
        sName = ":" + number;
        ::setenv("DISPLAY", sName.c_str(), 1);
    }

    void TearDown() override
    {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
        ::unsetenv("DISPLAY");
    }

    static bool running() { return !sName.empty(); }

private:
    std::string mScreen;
    pid_t mPid = -1;
    static inline std::string sName;
};
