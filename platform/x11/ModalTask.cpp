#include "ModalTask.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define CORVAN_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVAN_ASAN_FIBERS 1
#endif
#endif
#ifdef CORVAN_ASAN_FIBERS
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace platform::x11 {

namespace {

// Room for the deepest thing an editor does inside a popup (a chooser listing a folder, text drawn through
// FreeType), with the sanitizers' larger frames; pages are only committed when touched.
constexpr std::size_t kStackBytes = 8u << 20;

// Initial-exec: the word sits in the thread's static block, so reading it never goes through __tls_get_addr, which
// would allocate the thread's dynamic block on first use (possibly on a task's stack, where the sanitizers' record
// of it goes wrong).
thread_local ModalTask* tCurrent __attribute__((tls_model("initial-exec"))) = nullptr;

} // namespace

ModalTask::ModalTask()
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* p =
        ::mmap(nullptr, kStackBytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return;
    // A guard page below the stack: an overflow faults instead of writing over other memory.
    ::mprotect(p, page, PROT_NONE);
    mStack = p;
    mStackBytes = kStackBytes + page;
}

ModalTask::~ModalTask()
{
    // A task still waiting here is abandoned: its frames are never run again, so nothing of it is touched.
    if (mStack == nullptr)
        return;
#ifdef CORVAN_ASAN_FIBERS
    // The sanitizer's marks of the frames that ran here outlive the mapping; whatever is mapped here next (another
    // task's stack, a library the host loads) must not inherit them.
    __asan_unpoison_memory_region(mStack, mStackBytes);
#endif
    ::munmap(mStack, mStackBytes);
}

ModalTask* ModalTask::current()
{
    return tCurrent;
}

bool ModalTask::start(std::function<void()> body)
{
    // Started from inside another task (a host that idles this editor inside another editor's callback), this task
    // still runs on its own stack: its waits give the thread back to that task's code, never the other task's.
    if (mState != State::Idle || mStack == nullptr) {
        // No stack of its own: the body runs on the caller's, and its loops wait there.
        body();
        return true;
    }
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    mBody = std::move(body);
    if (::getcontext(&mOwn) != 0) {
        auto run = std::move(mBody);
        run();
        return true;
    }
#ifdef CORVAN_ASAN_FIBERS
    // The last task's entry frame never returned (it left by setcontext), so the sanitizer still marks its locals
    // as out of scope; the sanitizer clears only smaller stacks than ours on a switch.
    constexpr std::size_t kEntryFrames = 64u << 10;
    __asan_unpoison_memory_region(static_cast<char*>(mStack) + mStackBytes - kEntryFrames, kEntryFrames);
#endif
    mOwn.uc_stack.ss_sp = static_cast<char*>(mStack) + page;
    mOwn.uc_stack.ss_size = mStackBytes - page;
    mOwn.uc_link = nullptr;
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    makecontext(&mOwn, reinterpret_cast<void (*)()>(&ModalTask::entry), 2, static_cast<unsigned int>(self >> 32),
                static_cast<unsigned int>(self & 0xFFFFFFFFu));
    return enter();
}

bool ModalTask::resume()
{
    if (mState != State::Waiting)
        return mState == State::Idle;
    return enter();
}

bool ModalTask::enter()
{
    ModalTask* outer = tCurrent;
    tCurrent = this;
    mState = State::Running;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
#ifdef CORVAN_ASAN_FIBERS
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, static_cast<char*>(mStack) + page, mStackBytes - page);
#else
    (void)page;
#endif
    ::swapcontext(&mHost, &mOwn);
#ifdef CORVAN_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
    tCurrent = outer;
    return mState == State::Idle;
}

void ModalTask::entry(unsigned int high, unsigned int low)
{
    auto* task = reinterpret_cast<ModalTask*>((static_cast<std::uintptr_t>(high) << 32) | low);
#ifdef CORVAN_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(nullptr, &task->mHostStackBottom, &task->mHostStackBytes);
#endif
    {
        auto body = std::move(task->mBody);
        task->mBody = nullptr;
        try {
            body();
        } catch (...) {
            // Nothing may leave the editor's code by another way than its return.
        }
    }
    task->mState = State::Idle;
#ifdef CORVAN_ASAN_FIBERS
    // Null: this stack's frames are done, the sanitizer may forget them.
    __sanitizer_start_switch_fiber(nullptr, task->mHostStackBottom, task->mHostStackBytes);
#endif
    ::setcontext(&task->mHost);
    std::abort(); // setcontext does not return
}

void ModalTask::yield()
{
    if (tCurrent != this || mState != State::Running)
        return;
    mState = State::Waiting;
#ifdef CORVAN_ASAN_FIBERS
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, mHostStackBottom, mHostStackBytes);
#endif
    ::swapcontext(&mOwn, &mHost);
#ifdef CORVAN_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(fake, &mHostStackBottom, &mHostStackBytes);
#endif
    mState = State::Running;
}

} // namespace platform::x11
