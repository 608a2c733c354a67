#include "CDmoControls.h"

#include "AEffGUIEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

CColor gDisplayTextColour{0, 255, 255, 0};

} // namespace

void setDisplayTextColour(const CColor& colour)
{
    gDisplayTextColour = colour;
}

CColor displayTextColour()
{
    return gDisplayTextColour;
}

// ---- CDmoOffscreenCanvasSt
// ------------------------------------------------------------------------------------------------

CDmoOffscreenCanvasSt::CDmoOffscreenCanvasSt(ZCanvas* canvas, const CRect& rect, CBitmap* bitmap)
    : mCanvas(canvas), mRect(rect)
{
    CDrawContext* context = canvas != nullptr ? canvas->getContext() : nullptr;
    if (context == nullptr)
        return;
    mOffscreen = bitmap != nullptr ? new COffscreenContext(context, bitmap)
                                   : new COffscreenContext(context->getFrame(), 20, 20, kBlackCColor);
    if (!mOffscreen->isValid()) {
        delete mOffscreen;
        mOffscreen = nullptr;
    }
}

CDmoOffscreenCanvasSt::~CDmoOffscreenCanvasSt()
{
    if (mOffscreen == nullptr)
        return;
    mOffscreen->copyFrom(mCanvas->getContext(), mRect, CPoint(0, 0));
    delete mOffscreen;
    mOffscreen = nullptr;
}

// ---- CDmoControl, CDmoControlGroup
// ----------------------------------------------------------------------------------------

bool CDmoControl::resetToDefault(CDrawContext* context)
{
    setResetting(true);
    const bool done = ZControl::resetToDefault(context);
    setResetting(false);
    return done;
}

CDmoControlGroup::CDmoControlGroup(CControlListener* listener, long tag) : CDmoControl(CRect(0, 0, 0, 0), listener, tag)
{
    setMouseEnabled(false);
}

void CDmoControlGroup::addChild(CControl* control)
{
    if (control != nullptr)
        mChildren.push_back(control);
}

CControl* CDmoControlGroup::getChild(int index) const
{
    return index >= 0 && index < getChildCount() ? mChildren[static_cast<std::size_t>(index)] : nullptr;
}

void CDmoControlGroup::setValue(float value)
{
    mValue = value;
    for (CControl* c : mChildren)
        c->setValue(value);
}

void CDmoControlGroup::drawEnabled(ZCanvas* /*canvas*/)
{
    for (CControl* c : mChildren)
        c->redraw();
}

void CDmoControlGroup::drawDisabled(ZCanvas* /*canvas*/)
{
    for (CControl* c : mChildren)
        c->redraw();
}

void CDmoControlGroup::valueChanged(CDrawContext* context, CControl* child)
{
    if (child == nullptr)
        return;
    if (auto* dmo = dynamic_cast<CDmoControl*>(child); dmo != nullptr && dmo->isResetting())
        setResetting(true);
    setValue(child->getValue());
    notifyListener(context);
    setResetting(false);
}

// ---- CDmoDrawString
// --------------------------------------------------------------------------------------------------------

CDmoDrawString::CDmoDrawString(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap)
    : CDmoControl(size, listener, tag), mFontColour(gDisplayTextColour)
{
    mBitmap = bitmap;
}

void CDmoDrawString::plainToText(float plain, char* text)
{
    if (mDisplay != nullptr)
        mDisplay(plain, text);
}

float CDmoDrawString::toPlain(float normalized)
{
    return mToPlain != nullptr ? mToPlain(normalized, mParamMin, mParamMax) : normalized;
}

void CDmoDrawString::bindParameter(const ZParamInfo& param)
{
    setParamMin(param.min);
    setParamMax(param.max);
    setDisplayFunction(param.display);
    setToPlainFunction(param.toPlainFn);
    setType(param.type);
    setStrings(param.strings);
    std::int32_t n = 0;
    if (param.strings != nullptr)
        while (param.strings[n] != nullptr)
            ++n;
    setStringCount(n);
    setStep(param.step);
}

std::string CDmoDrawString::valueText()
{
    // Display functions write up to 32 bytes; the buffer leaves room to spare.
    char text[256] = {};
    const float v = getValue();
    const bool hasStrings = mStrings != nullptr && mStringCount > 0;
    switch (mType) {
    case 0:
        plainToText(toPlain(v), text);
        break;
    case 1: {
        const float x = v >= 0.5f ? 1.0f : 0.0f;
        if (hasStrings)
            std::snprintf(text, sizeof text, "%s", mStrings[std::min(static_cast<int>(x), mStringCount - 1)]);
        else
            plainToText(x, text);
        break;
    }
    case 2: {
        const int i = listIndexForStep(v, mStep);
        if (hasStrings)
            std::snprintf(text, sizeof text, "%s", mStrings[std::min(i, mStringCount - 1)]);
        else
            plainToText(static_cast<float>(i), text);
        break;
    }
    default:
        break;
    }
    text[sizeof text - 1] = 0;
    return text;
}

void CDmoDrawString::drawEnabled(ZCanvas* canvas)
{
    // Unbound, there is nothing to show, not even the background.
    if (mDisplay == nullptr || mToPlain == nullptr)
        return;
    CDmoOffscreenCanvasSt offscreen(canvas, mSize, mBitmap);
    COffscreenContext* context = offscreen.getContext();
    if (context == nullptr)
        return;
    const CRect local(0, 0, mSize.width(), mSize.height());
    if (mBitmap != nullptr)
        mBitmap->draw(context, CRect(0, 0, mBitmap->getWidth(), mBitmap->getHeight()), CPoint(0, 0));
    const std::string text = valueText();
    context->setFontId(mFont);
    context->setFontColor(mFontColour);
    const CHoriTxtAlign align = mHoriAlign == 0 ? kLeftText : (mHoriAlign == 1 ? kCenterText : kRightText);
    context->drawString(text.c_str(), local, align);
}

void CDmoDrawString::onMouse(CDrawContext* context, CPoint& /*where*/)
{
    notifyListener(context);
}

// ---- CDmoAnimDial
// ------------------------------------------------------------------------------------------------------------

CDmoAnimDial::CDmoAnimDial(const CRect& size, CControlListener* listener, long tag, std::int32_t frameCount,
                           std::int32_t frameHeight, CBitmap* bitmap)
    : ZAnimDial(size, listener, tag, frameCount, frameHeight, bitmap)
{
}

void CDmoAnimDial::bindParameter(const ZParamInfo& param)
{
    setType(param.type);
    mStep = param.step;
}

void CDmoAnimDial::setTransparentColor(const CColor& color)
{
    ZAnimDial::setTransparentColor(color);
    if (mAltBitmap != nullptr)
        mAltBitmap->setTransparentColor(color);
}

int CDmoAnimDial::frameOffset() const
{
    switch (mType) {
    case 1:
        return getValue() >= 0.5f ? mFrameHeight : 0;
    case 2:
        return mFrameHeight * listIndexForStep(getValue(), mStep);
    default:
        return mFrameHeight * static_cast<int>(static_cast<float>(mFrameCount - 1) * getValue());
    }
}

CBitmap* CDmoAnimDial::enabledBitmap() const
{
    return mUseAltBitmap && mAltBitmap != nullptr ? mAltBitmap : mStrip;
}

void CDmoAnimDial::drawFrame(ZCanvas* canvas, CBitmap* bitmap, CBitmap* underlay, const CRect& underlayRect)
{
    canvas->setClip(underlayRect);
    if (underlay != nullptr)
        underlay->draw(canvas->getContext(), underlayRect, CPoint(0, 0));
    canvas->setClip(mSize);
    if (bitmap == nullptr)
        return;
    const CPoint offset(0, frameOffset());
    if (mDrawMode == 1)
        bitmap->drawTransparent(canvas->getContext(), mSize, offset);
    else
        bitmap->draw(canvas->getContext(), mSize, offset);
}

void CDmoAnimDial::drawEnabled(ZCanvas* canvas)
{
    drawFrame(canvas, enabledBitmap(), mUnderlay, mUnderlayRect);
}

void CDmoAnimDial::drawDisabled(ZCanvas* canvas)
{
    drawFrame(canvas, mDisabledBitmap != nullptr ? mDisabledBitmap : enabledBitmap(), mUnderlay, mUnderlayRect);
}

void CDmoAnimDial::onMouse(CDrawContext* context, CPoint& where)
{
    using platform::vstgui::kLButton;
    setUseAltBitmap(true);
    draw(context);
    if (mType == 1) {
        const std::int32_t mode = AEffGUIEditor::getKnobMode();
        auto apply = [&](float v) {
            if (v != getValue()) {
                setValue(v);
                notifyListener(context);
                draw(context);
            }
        };
        if (mode == 0 && where.x != mCentreX)
            apply(where.x < mCentreX ? 0.0f : 1.0f);
        const CPoint start = where;
        while ((context->getMouseButtons() & kLButton) != 0) {
            CPoint p;
            context->getMouseLocation(p);
            if (mode == 0 || mode == 1) {
                if (p.y < mCentreY && p.x != mCentreX)
                    apply(p.x < mCentreX ? 0.0f : 1.0f);
            } else if (mode == 2) {
                const int d = (p.x - start.x) + (start.y - p.y);
                if (d != 0)
                    apply(d < 0 ? 0.0f : 1.0f);
            }
            doIdleStuff();
        }
    } else {
        ZDial::onMouse(context, where);
    }
    setUseAltBitmap(false);
    draw(context);
}
