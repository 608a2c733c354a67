// A helper program the plug-in starts (the desktop's file chooser): spawned without a shell from a fixed argument
// list, with no standard input of the host's, its standard output read through a pipe. Spawned, not forked: the
// host is large and has many threads. Waited for without blocking, so the caller can serve its window meanwhile.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class ChildProcess
{
public:
    // `program` is a full path; `args` the argument list, the program's name first. Null when it cannot start.
    static std::unique_ptr<ChildProcess> start(const std::string& program, const std::vector<std::string>& args);
    // Stops the program if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Its output's reading end, to wait on; -1 once the output has ended.
    int outputFd() const { return mOut; }
    // Reads what the output has now, without waiting.
    void readAvailable();
    // What it has written so far.
    const std::string& output() const { return mOutput; }
    // True once it has exited (then `exitStatus` is its exit code, or -1 when a signal ended it or the status is
    // lost: a host that ignores SIGCHLD, or reaps every child itself, leaves none to read); never waits.
    bool exited();
    int exitStatus() const { return mStatus; }
    // Ends it (asked first, then forced) and reaps it, within a short bounded time.
    void stop();

private:
    ChildProcess(int pid, int out) : mPid(pid), mOut(out) {}
    void closeOutput();

    int mPid;
    int mOut;
    bool mExited = false;
    int mStatus = -1;
    std::string mOutput;
};

} // namespace platform
