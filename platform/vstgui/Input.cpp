#include "Input.h"

#include "Desktop.h"

namespace platform::vstgui {

namespace {

// A loop that polls without ever letting the host idle would spin for ever on a held button; after this many polls
// the buttons read as released.
constexpr int kMaxPollsWithoutStep = 10000;

// The press tracked on this thread, with its position as last read. Initial-exec, as the modal task's word: read on
// a task's stack, it must never make the thread's dynamic block.
thread_local Input::LiveState tLive __attribute__((tls_model("initial-exec")));

} // namespace

Input& Input::get()
{
    static Input input;
    return input;
}

std::uint32_t Input::now() const
{
    return GetTickCount();
}

void Input::useRealClock(bool on)
{
    if (on)
        platform::desktop().useRealClock();
    else
        platform::desktop().driveClock(GetTickCount());
}

void Input::setTime(std::uint32_t ms)
{
    platform::desktop().driveClock(ms);
}

void Input::advance(std::uint32_t ms)
{
    if (platform::desktop().clockDriven())
        platform::desktop().advanceClock(ms);
}

void Input::setKeys(bool shift, bool control, bool alt)
{
    platform::desktop().setModifierKeys((shift ? kShift : 0) | (control ? kControl : 0) | (alt ? kAlt : 0));
}

bool Input::shiftDown() const
{
    return GetKeyState(VK_SHIFT) < 0;
}

bool Input::controlDown() const
{
    return GetKeyState(VK_CONTROL) < 0;
}

bool Input::altDown() const
{
    return GetKeyState(VK_MENU) < 0;
}

void Input::setScript(std::vector<MouseStep> steps)
{
    mSteps.assign(steps.begin(), steps.end());
    mTaken = 0;
    mPollsWithoutStep = 0;
    applyFront();
}

void Input::applyFront()
{
    if (!mSteps.empty()) {
        mX = mSteps.front().x;
        mY = mSteps.front().y;
        platform::desktop().setModifierKeys(static_cast<unsigned>(mSteps.front().buttons));
        mHeldModifiers = true;
    } else if (mHeldModifiers) {
        platform::desktop().setModifierKeys(0);
        mHeldModifiers = false;
    }
}

int Input::x() const
{
    return tLive.live != nullptr ? tLive.x : mX;
}

int Input::y() const
{
    return tLive.live != nullptr ? tLive.y : mY;
}

bool Input::live() const
{
    return tLive.live != nullptr;
}

Input::LiveState Input::liveState() const
{
    return tLive;
}

void Input::setLiveState(const LiveState& s)
{
    tLive.live = s.live;
    if (s.live != nullptr) {
        tLive.x = s.x;
        tLive.y = s.y;
    }
}

void Input::setLive(LivePointer* live, int x, int y)
{
    tLive.live = live;
    if (live != nullptr) {
        tLive.x = x;
        tLive.y = y;
    } else {
        platform::desktop().setModifierKeys(0);
    }
}

void Input::refresh()
{
    if (tLive.live != nullptr)
        buttons();
}

int Input::buttons()
{
    if (tLive.live != nullptr) {
        const int bits = tLive.live->read(&tLive.x, &tLive.y);
        // The held modifier keys are the desktop's while the loop runs, for GetKeyState.
        platform::desktop().setModifierKeys(static_cast<unsigned>(bits & (kShift | kControl | kAlt)));
        return bits;
    }
    if (mSteps.empty())
        return 0;
    if (++mPollsWithoutStep > kMaxPollsWithoutStep) {
        clear();
        return 0;
    }
    return mSteps.front().buttons;
}

void Input::step()
{
    if (tLive.live != nullptr) {
        tLive.live->pass();
        return;
    }
    mPollsWithoutStep = 0;
    if (mSteps.empty())
        return;
    mSteps.pop_front();
    ++mTaken;
    if (!mSteps.empty())
        advance(mSteps.front().ms);
    applyFront();
}

void Input::clear()
{
    mSteps.clear();
    mPollsWithoutStep = 0;
    applyFront();
}

std::vector<MouseStep> dragScript(int fromX, int fromY, int toX, int toY, int steps, int buttons)
{
    std::vector<MouseStep> script;
    script.push_back(MouseStep{fromX, fromY, buttons, 0});
    for (int i = 1; i <= steps; ++i) {
        const int x = fromX + (toX - fromX) * i / steps;
        const int y = fromY + (toY - fromY) * i / steps;
        script.push_back(MouseStep{x, y, buttons, 10});
    }
    return script;
}

} // namespace platform::vstgui
