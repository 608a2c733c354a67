// The VST 2 editor with a CFrame window: the editor rectangle, the update flag, the knob mode shared by all editors,
// and the idle pass that a modal mouse loop runs through doIdleStuff.
#pragma once

#include "AudioEffectX.h"
#include "vstgui.h"

#include <atomic>
#include <memory>

class AEffGUIEditorScreen;

class AEffGUIEditor : public AEffEditor
{
public:
    // Registers itself as the effect's editor (the effect then owns it and reports an editor to the host).
    explicit AEffGUIEditor(AudioEffect* owner);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    // Stores the parent window and marks the editor for an update. When the parent is a window on the X display,
    // the editor also shows itself on screen in a child window of it; otherwise it stays in memory.
    bool open(void* ptr) override;
    void close() override;
    // GUI thread: the host closes the editor or the plug-in, so the editor's loops end; with `finish`, a menu, box
    // or chooser still open is taken away and its handler run to the end.
    void unwind(bool finish) override;
    // GUI thread: reads the screen's input (or lets an open menu, box or chooser take a pass), runs a pending
    // update, lets the frame redraw what changed and copies that to the screen.
    void idle() override;
    virtual void update() {}
    // Any thread: only sets the update flag.
    virtual void postUpdate() { mUpdateFlag.store(true, std::memory_order_release); }
    VstInt32 onKeyDown(VstKeyCode& keyCode) override;
    void keyPressArrives() override;
    VstInt32 onKeyUp(VstKeyCode& keyCode) override;
    bool setKnobMode(VstInt32 mode) override;
    bool onWheel(float distance) override;
    // Any thread: a parameter changed.
    virtual void setParameter(VstInt32 index, float value);
    void draw(ERect* rect) override;
    // Inside a modal mouse loop, GUI thread: on screen the host gets its thread back until its next idle, which
    // runs the editor's idle and goes on with the loop; in memory the editor's idle runs here. Never calls the
    // host's audioMasterIdle, inside which hosts may wait for their audio.
    virtual void doIdleStuff();

    // The effect whose parameters the person's gestures on the frame change (null for an effect without host edits).
    AudioEffectX* gestureEffect() const { return dynamic_cast<AudioEffectX*>(effect); }

    static VstInt32 getKnobMode() { return sKnobMode; }
    CFrame* getFrame() const { return frame; }
    bool updatePending() const { return mUpdateFlag.load(std::memory_order_acquire); }
    // The editor's window on the X display, 0 when it shows in memory only.
    std::uintptr_t screenWindow() const;
    // The last open was given a window of the display but could not show in it.
    bool windowFailed() const override { return mWindowFailed; }

protected:
    ERect rect{};
    CFrame* frame = nullptr;
    std::atomic<bool> mUpdateFlag{false};
    bool mInIdle = false;

private:
    static inline VstInt32 sKnobMode = 0;
    std::unique_ptr<AEffGUIEditorScreen> mScreen;
    // The frame on screen has not been drawn whole yet: Linux hosts never ask for a draw.
    bool mScreenDrawPending = false;
    bool mWindowFailed = false;
};
