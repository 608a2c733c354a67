// What the person does with the mouse, headless. Every control's modal mouse loop polls the buttons and the position
// and lets the host idle on every pass; each idle pass moves the script one step on, lets the step's time pass on
// the desktop's clock and holds the step's modifier keys on the desktop. When the script runs out the buttons read
// as released (and the modifiers let go), so no loop can hang. The clock and the keys themselves are the desktop's
// (GetTickCount, GetKeyState); the calls here only forward to it.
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

// The pointer of a window on screen, read live while a control's loop tracks a press there.
class LivePointer
{
public:
    virtual ~LivePointer() = default;
    // Held buttons and modifiers (MouseBits) now, and the position in frame coordinates.
    virtual int read(int* x, int* y) = 0;
    // One pass of the loop: the window's own events are read, and a short wait keeps the loop from spinning.
    virtual void pass() = 0;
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

    // The desktop's clock in milliseconds (GetTickCount). A driven clock moves only when told or by the script's
    // steps; the real one is monotonic time.
    std::uint32_t now() const;
    void useRealClock(bool on);
    void setTime(std::uint32_t ms);
    void advance(std::uint32_t ms);

    // The desktop's modifier keys (GetKeyState).
    void setKeys(bool shift, bool control, bool alt);
    bool shiftDown() const;
    bool controlDown() const;
    bool altDown() const;

    // A new script; the first step is the state at the press.
    void setScript(std::vector<MouseStep> steps);
    bool scriptActive() const { return !mSteps.empty(); }
    // The current step's buttons and modifiers; 0 once the script has run out.
    int buttons();
    int x() const;
    int y() const;
    // One idle pass: the next step becomes current and its time passes.
    void step();
    // Steps consumed since the script was set (a test can see how long a loop ran).
    int stepsTaken() const { return mTaken; }
    void clear();

    // While a press on a window on screen is tracked, the buttons, position and modifiers are the live ones of
    // that window's pointer instead of the script's; the press's position is current at the start. Each thread
    // tracks its own press: a host may run each editor on a thread of its own.
    void setLive(LivePointer* live, int x = 0, int y = 0);
    bool live() const;
    // The live pointer and position as they stand, to put aside while code that waits (a popup's handler) is not
    // running and back when it runs again.
    struct LiveState
    {
        LivePointer* live = nullptr;
        int x = 0;
        int y = 0;
    };
    LiveState liveState() const;
    void setLiveState(const LiveState& s);
    // Reads the live position now (a loop may ask where the mouse is before it asks for the buttons).
    void refresh();

private:
    void applyFront();

    std::deque<MouseStep> mSteps;
    int mX = 0;
    int mY = 0;
    int mTaken = 0;
    int mPollsWithoutStep = 0;
    bool mHeldModifiers = false; // the script holds modifier keys on the desktop
};

// Builds a drag: press at `from`, then `steps` moves in equal parts to `to`, all with the given buttons; the
// release follows when the script runs out.
std::vector<MouseStep> dragScript(int fromX, int fromY, int toX, int toY, int steps, int buttons = kLButton);

} // namespace platform::vstgui
