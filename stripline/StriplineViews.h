// The channel strip editor's small views: a text label, a text menu with its own font and text rectangle, and a
// segmented meter drawn from a lit and an unlit bitmap. GUI thread only.
#pragma once

#include "gui/ZMatrixMenu.h"

#include <cstdint>
#include <string>
#include <vector>

// The default text colour of these views.
inline constexpr CColor kDisplayTextColour{0, 255, 213, 0};

class CStriplineString : public ZControl
{
public:
    CStriplineString(const CRect& size, long tag, CBitmap* bitmap);
    ~CStriplineString() override = default;

    // None of the setters redraws; the caller marks the control dirty.
    virtual void setText(const char* text) { mText = text != nullptr ? text : ""; }
    virtual void setTextRect(const CRect& r) { mTextRect = r; }
    virtual void setHoriAlign(std::int32_t align) { mHoriAlign = align; }
    virtual void setFont(std::int32_t font) { mFont = font; }
    virtual void setFontColor(const CColor& colour) { mFontColour = colour; }

    void drawEnabled(ZCanvas* canvas) override;

    const std::string& getText() const { return mText; }
    const CRect& getTextRect() const { return mTextRect; }

private:
    std::string mText;
    CRect mTextRect;
    std::int32_t mHoriAlign = kRightText;
    std::int32_t mFont = 6;
    CColor mFontColour = kDisplayTextColour;
};

class CStriplineMatrixMenu : public ZTextMatrixMenu
{
public:
    CStriplineMatrixMenu(void* owner, const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap,
                         CBitmap* pressedBitmap, std::int32_t impArgument, std::int32_t drawMode);
    ~CStriplineMatrixMenu() override = default;

    virtual void setFillColor(CColor colour) { mFillColour = colour; }
    virtual void setTextRect(const CRect& r) { mTextRect = r; }
    virtual void setHoriAlign(std::int32_t align) { mHoriAlign = align; }
    virtual void setFont(std::int32_t font) { mFont = font; }
    virtual void setFontColor(CColor colour) { mFontColour = colour; }

    void drawEnabled(ZCanvas* canvas) override;
    // A Ctrl+click pops the menu up like a plain click.
    bool resetToDefault(CDrawContext* /*context*/) override { return false; }

    const CRect& getTextRect() const { return mTextRect; }

private:
    // Only drawn when the menu has no bitmap; black until set.
    CColor mFillColour = kBlackCColor;
    CRect mTextRect;
    std::int32_t mHoriAlign = kRightText;
    std::int32_t mFont = 6;
    CColor mFontColour = kDisplayTextColour;
};

class CStriplineMeter : public ZControl
{
public:
    enum LayoutFlags : std::int32_t {
        kHorizontal = 1,
        kFromRight = 8,
        kFromBottom = 32,
    };

    CStriplineMeter(const CRect& size, CBitmap* filmstrip, std::int32_t segmentCount, std::int32_t frameHeight,
                    std::int32_t layoutFlags);
    ~CStriplineMeter() override = default;

    virtual void setLevelBits(std::int32_t bits);
    virtual void setSegmentCount(std::int32_t n) { mSegmentCount = n; }
    virtual void setFrameHeight(std::int32_t h) { mFrameHeight = h; }
    virtual void setLayoutFlags(std::int32_t flags) { mLayoutFlags = flags; }
    virtual void setPeakBitmap(CBitmap* b) { mPeak = b; }
    virtual void setLitBitmap(CBitmap* b) { mLit = b; }
    virtual void setUnlitBitmap(CBitmap* b) { mUnlit = b; }
    // Call after changing the count, the flags or the size.
    virtual void buildLayout();

    // The core pushes the number of lit segments as the bit pattern of an integer; it is taken as such.
    void setValue(float value) override;
    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override;

    std::int32_t getLevelBits() const { return mLevelBits; }
    // The unlit part at level i and where that part sits in the unlit bitmap.
    const std::vector<CRect>& regions() const { return mRegions; }
    const std::vector<CPoint>& offsets() const { return mOffsets; }

private:
    std::int32_t mLevelBits = 0;
    std::int32_t mFrameHeight;
    std::int32_t mSegmentCount;
    std::int32_t mLayoutFlags;
    CBitmap* mPeak = nullptr;
    CBitmap* mLit = nullptr;
    CBitmap* mUnlit = nullptr;
    std::vector<CPoint> mOffsets;
    std::vector<CRect> mRegions;
};
