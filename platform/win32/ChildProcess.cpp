#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace platform {

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program, const std::vector<std::string>& args)
{
    if (program.empty() || args.empty())
        return nullptr;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return nullptr;
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The host's standard input is not the helper's to read; its output comes to us, and nothing else of the
    // host's is inherited: a host's pipe, file or socket left open in the helper would outlive the host's own
    // closing of it (a peer that waits for the end of a connection would wait on the chooser). Closed in the child
    // only: the host's descriptors keep their flags.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The host may block or ignore signals; the helper starts with the defaults.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (failed != 0) {
        ::close(fds[0]);
        return nullptr;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, fds[0]));
}

ChildProcess::~ChildProcess()
{
    stop();
    closeOutput();
}

void ChildProcess::closeOutput()
{
    if (mOut >= 0)
        ::close(mOut);
    mOut = -1;
}

void ChildProcess::readAvailable()
{
    char buffer[512];
    while (mOut >= 0) {
        const ssize_t n = ::read(mOut, buffer, sizeof buffer);
        if (n > 0) {
            mOutput.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            closeOutput();
        return;
    }
}

bool ChildProcess::exited()
{
    if (mExited)
        return true;
    int status = 0;
    const pid_t r = ::waitpid(mPid, &status, WNOHANG);
    if (r == mPid) {
        mExited = true;
        mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (r < 0 && errno == ECHILD) {
        mExited = true; // reaped by someone else (a host that reaps every child)
    }
    return mExited;
}

void ChildProcess::stop()
{
    if (exited())
        return;
    ::kill(mPid, SIGTERM);
    for (int i = 0; i < 50 && !exited(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!exited()) {
        ::kill(mPid, SIGKILL);
        for (int i = 0; i < 100 && !exited(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace platform
