// The VST 2 editor with a CFrame window: the editor rectangle, the update flag, the knob mode shared by all editors,
// and the idle pass that a modal mouse loop runs through doIdleStuff.
#pragma once

#include "AudioEffectX.h"
#include "vstgui.h"

#include <atomic>

class AEffGUIEditor : public AEffEditor
{
public:
    // Registers itself as the effect's editor (the effect then owns it and reports an editor to the host).
    explicit AEffGUIEditor(AudioEffect* owner);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    // Stores the parent window and marks the editor for an update.
    bool open(void* ptr) override;
    void close() override;
    // GUI thread: runs a pending update, then lets the frame redraw what changed.
    void idle() override;
    virtual void update() {}
    // Any thread: only sets the update flag.
    virtual void postUpdate() { mUpdateFlag.store(true, std::memory_order_release); }
    VstInt32 onKeyDown(VstKeyCode& keyCode) override;
    VstInt32 onKeyUp(VstKeyCode& keyCode) override;
    bool setKnobMode(VstInt32 mode) override;
    bool onWheel(float distance) override;
    // Any thread: a parameter changed.
    virtual void setParameter(VstInt32 index, float value);
    void draw(ERect* rect) override;
    // Inside a modal mouse loop: one pass of the host's and the editor's idle.
    virtual void doIdleStuff();

    static VstInt32 getKnobMode() { return sKnobMode; }
    CFrame* getFrame() const { return frame; }
    bool updatePending() const { return mUpdateFlag.load(std::memory_order_acquire); }

protected:
    ERect rect{};
    CFrame* frame = nullptr;
    std::atomic<bool> mUpdateFlag{false};
    bool mInIdle = false;

private:
    static inline VstInt32 sKnobMode = 0;
};
