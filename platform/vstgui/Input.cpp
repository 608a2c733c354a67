#include "Input.h"

#include <chrono>

namespace platform::vstgui {

namespace {

// A loop that polls without ever letting the host idle would spin for ever on a held button; after this many polls
// the buttons read as released.
constexpr int kMaxPollsWithoutStep = 10000;

} // namespace

Input& Input::get()
{
    static Input input;
    return input;
}

std::uint32_t Input::now() const
{
    if (!mRealClock)
        return mTime;
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Input::setKeys(bool shift, bool control, bool alt)
{
    mShift = shift;
    mControl = control;
    mAlt = alt;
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
    }
}

int Input::buttons()
{
    if (mSteps.empty())
        return 0;
    if (++mPollsWithoutStep > kMaxPollsWithoutStep) {
        mSteps.clear();
        return 0;
    }
    return mSteps.front().buttons;
}

void Input::step()
{
    mPollsWithoutStep = 0;
    if (mSteps.empty())
        return;
    mSteps.pop_front();
    ++mTaken;
    if (!mSteps.empty()) {
        mTime += mSteps.front().ms;
        applyFront();
    }
}

void Input::clear()
{
    mSteps.clear();
    mPollsWithoutStep = 0;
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
