// Internal to the editors on screen: a piece of the editor's code run on a stack of its own, so that a modal loop
// inside it (a menu, a box, a chooser) can give the thread back to the host between two of its passes and go on at
// the host's next idle. The host's windows never wait on a popup of ours, and the editor's code that opened the
// popup still reads as one call that returns the answer. Everything stays on the host's GUI thread: hosts expect
// the editor's calls to them (automation, idle, the time) on that thread.
#pragma once

#include <cstddef>
#include <functional>

#include <ucontext.h>

namespace platform::x11 {

class ModalTask
{
public:
    ModalTask();
    ~ModalTask();
    ModalTask(const ModalTask&) = delete;
    ModalTask& operator=(const ModalTask&) = delete;

    // Runs `body` on the task's stack until it ends or waits; true when it ended. Only while the task is idle. May be
    // called from inside another task: each task waits on its own stack, and a wait goes back to whoever started
    // or resumed that task.
    bool start(std::function<void()> body);
    // Lets a waiting task go on until it ends or waits again; true when it ended.
    bool resume();
    bool waiting() const { return mState == State::Waiting; }
    bool running() const { return mState == State::Running; }
    // The task that runs on this thread now (the innermost one), or null.
    static ModalTask* current();
    // Inside a task: gives the thread back to whoever started or resumed it, until the next resume. The caller
    // holds nothing of the process's state across it (its X error trap is released meanwhile).
    void yield();

private:
    enum class State { Idle, Running, Waiting };
    static void entry(unsigned int high, unsigned int low);
    bool enter();

    State mState = State::Idle;
    std::function<void()> mBody;
    void* mStack = nullptr;
    std::size_t mStackBytes = 0;
    ucontext_t mHost{};
    ucontext_t mOwn{};
    // Where the stack that started or resumed the task lies, for the address sanitizer's view of the switch.
    const void* mHostStackBottom = nullptr;
    std::size_t mHostStackBytes = 0;
};

} // namespace platform::x11
