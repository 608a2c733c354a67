// What the person does, headless: the clock, the modifier keys and a scripted mouse. Every control's modal mouse
// loop polls the buttons and the position and lets the host idle on every pass; each idle pass moves the script
// one step on. When the script runs out the buttons read as released, so no loop can hang.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace platform::vstgui {

// Mouse button and modifier bits as the draw context reports them.
enum MouseBits : int {
    kLButton = 1,
    kMButton = 2,
    kRButton = 4,
    kShift = 8,
    kControl = 16,
    kAlt = 32,
    kApple = 64,
};

struct MouseStep
{
    int x = 0;
    int y = 0;
    int buttons = 0;       // MouseBits
    std::uint32_t ms = 10; // time that passes before this step is read
};

class Input
{
public:
    // The process's input.
    static Input& get();

    // Milliseconds. A scripted clock (the default under tests) moves only when told or by the script's steps; the
    // real clock is monotonic time.
    std::uint32_t now() const;
    void useRealClock(bool on) { mRealClock = on; }
    void setTime(std::uint32_t ms) { mTime = ms; }
    void advance(std::uint32_t ms) { mTime += ms; }

    // Modifier keys held now (for key-state queries), independent of the mouse script.
    void setKeys(bool shift, bool control, bool alt);
    bool shiftDown() const { return mShift; }
    bool controlDown() const { return mControl; }
    bool altDown() const { return mAlt; }

    // A new script; the first step is the state at the press.
    void setScript(std::vector<MouseStep> steps);
    bool scriptActive() const { return !mSteps.empty(); }
    // The current step's buttons and modifiers; 0 once the script has run out.
    int buttons();
    int x() const { return mX; }
    int y() const { return mY; }
    // One idle pass: the next step becomes current and its time passes.
    void step();
    // Steps consumed since the script was set (a test can see how long a loop ran).
    int stepsTaken() const { return mTaken; }
    void clear();

private:
    void applyFront();

    std::deque<MouseStep> mSteps;
    int mX = 0;
    int mY = 0;
    int mTaken = 0;
    int mPollsWithoutStep = 0;
    std::uint32_t mTime = 1000;
    bool mRealClock = false;
    bool mShift = false;
    bool mControl = false;
    bool mAlt = false;
};

// Builds a drag: press at `from`, then `steps` moves in equal parts to `to`, all with the given buttons; the
// release follows when the script runs out.
std::vector<MouseStep> dragScript(int fromX, int fromY, int toX, int toY, int steps, int buttons = kLButton);

} // namespace platform::vstgui
