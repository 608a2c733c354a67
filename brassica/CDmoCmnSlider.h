// The two-handle crossover track: one group that draws the track and both handles and gives a click to the nearer
// handle, and the handles themselves, each bound to one parameter. GUI thread only.
#pragma once

#include "CDmoControls.h"

#include <cstdint>

// Orientation bits shared by the group and its handles.
enum CDmoCmnSliderFlags : std::int32_t {
    kCmnSliderHorizontal = 0x01,
    kCmnSliderGrowsRight = 0x08,
    kCmnSliderGrowsDown = 0x20,
};

// One handle: holds the value of its parameter and runs the drag once the group hands it the click. The frame never
// gives it the mouse, and it draws nothing itself: the group draws it.
class CDmoCmnSlider : public CDmoControl
{
public:
    CDmoCmnSlider(const CRect& size, CControlListener* listener, long tag, std::int32_t flags);
    ~CDmoCmnSlider() override = default;

    virtual void setFlags(std::int32_t flags) { mFlags = flags; }
    std::int32_t getFlags() const { return mFlags; }

    void drawEnabled(ZCanvas* /*canvas*/) override {}
    void drawDisabled(ZCanvas* /*canvas*/) override {}
    // Relative drag over the control's full length (a quarter of the speed with Shift), reporting each change.
    void onMouse(CDrawContext* context, CPoint& where) override;

private:
    std::int32_t mFlags;
};

// The track with two handles. It has tag -1 and no listener: the handles report their own changes.
class CDmoCmnSliderGroup : public CDmoControl
{
public:
    CDmoCmnSliderGroup(const CRect& size, CBitmap* trackBitmap, CBitmap* handleBitmap, std::int32_t flags);
    ~CDmoCmnSliderGroup() override = default;

    void drawEnabled(ZCanvas* canvas) override;
    // Gives the click to the nearer handle (the second on a tie) and lets it run the drag.
    void onMouse(CDrawContext* context, CPoint& where) override;
    // Resets both handles; a Ctrl-click on the track puts both frequencies back.
    bool resetToDefault(CDrawContext* context) override;

    virtual void setFirstHandle(CDmoCmnSlider* handle) { mFirst = handle; }
    virtual void setSecondHandle(CDmoCmnSlider* handle) { mSecond = handle; }
    virtual void setHandleBitmap(CBitmap* bitmap) { mHandleBitmap = bitmap; }
    // The look of the handle being dragged.
    virtual void setActiveHandle(CBitmap* bitmap) { mActiveHandleBitmap = bitmap; }
    virtual void setFlags(std::int32_t flags) { mFlags = flags; }
    // 0 none, 1 first, 2 second.
    virtual void setActive(std::int32_t which) { mActive = which; }
    virtual void drawTrack(COffscreenContext* context, CBitmap* bitmap);
    virtual void drawHandle(COffscreenContext* context, CDmoCmnSlider* handle, CBitmap* bitmap);

    CDmoCmnSlider* getFirstHandle() const { return mFirst; }
    CDmoCmnSlider* getSecondHandle() const { return mSecond; }
    std::int32_t getActive() const { return mActive; }
    std::int32_t getFlags() const { return mFlags; }
    // Where a handle's image sits, in control coordinates.
    CPoint handlePosition(const CDmoCmnSlider* handle) const;
    // The handle a click at this frame position belongs to, or null.
    CDmoCmnSlider* handleAt(const CPoint& where) const;

private:
    // The handle's value as a fraction of the way from the track's start.
    float along(const CDmoCmnSlider* handle) const;

    CDmoCmnSlider* mFirst = nullptr;
    CDmoCmnSlider* mSecond = nullptr;
    CBitmap* mHandleBitmap = nullptr;
    CBitmap* mActiveHandleBitmap = nullptr;
    std::int32_t mFlags;
    std::int32_t mActive = 0;
};
