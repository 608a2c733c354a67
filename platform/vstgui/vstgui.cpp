#include "vstgui.h"
#include "AEffGUIEditor.h"
#include "Desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <utility>

using platform::gdi::Surface;
using platform::vstgui::Input;

namespace {

// Registered and looked up from any editor's thread.
std::mutex gBitmapLock;

std::map<long, Surface>& bitmapStore()
{
    static std::map<long, Surface> store;
    return store;
}

HINSTANCE gResourceModule = nullptr;

Surface loadBitmap(long resourceId)
{
    if (gResourceModule != nullptr) {
        const auto* r = platform::desktop().resources().bitmap(gResourceModule, static_cast<int>(resourceId));
        if (r != nullptr) {
            Surface s(r->width, r->height);
            for (int y = 0; y < r->height; ++y)
                for (int x = 0; x < r->width; ++x) {
                    const std::uint32_t p = r->pixels[static_cast<std::size_t>(y * r->width + x)];
                    s.setPixel(x, y, (p >> 24) == 0 ? 0xFFFFFFu : (p & 0xFFFFFFu));
                }
            return s;
        }
    }
    const Surface* s = platform::vstgui::findBitmap(resourceId);
    return s != nullptr ? *s : Surface();
}

RECT toRect(const CRect& r)
{
    return RECT{r.left, r.top, r.right, r.bottom};
}

} // namespace

namespace platform::vstgui {

void setResourceModule(HINSTANCE module)
{
    gResourceModule = module;
}

HINSTANCE resourceModule()
{
    return gResourceModule;
}

void registerBitmap(long resourceId, const gdi::Surface& pixels)
{
    const std::lock_guard hold(gBitmapLock);
    bitmapStore()[resourceId] = pixels;
}

void unregisterBitmap(long resourceId)
{
    const std::lock_guard hold(gBitmapLock);
    bitmapStore().erase(resourceId);
}

const gdi::Surface* findBitmap(long resourceId)
{
    const std::lock_guard hold(gBitmapLock);
    auto it = bitmapStore().find(resourceId);
    return it != bitmapStore().end() ? &it->second : nullptr;
}

} // namespace platform::vstgui

// ---- CBitmap ------------------------------------------------------------------------------------------------------

CBitmap::CBitmap(long resourceId)
    : mResourceId(resourceId), mHandle(platform::gdi::createBitmap(loadBitmap(resourceId)))
{
}

CBitmap::CBitmap(CCoord width, CCoord height) : mHandle(platform::gdi::createBitmap(Surface(width, height))) {}

CBitmap::~CBitmap()
{
    DeleteObject(mHandle);
}

void CBitmap::blit(CDrawContext* context, const CRect& rect, const CPoint& offset, bool transparent)
{
    if (context == nullptr || !isLoaded())
        return;
    HDC src = CreateCompatibleDC(context->getSystemContext());
    HGDIOBJ previous = SelectObject(src, mHandle);
    if (transparent)
        TransparentBlt(context->getSystemContext(), rect.left, rect.top, rect.width(), rect.height(), src, offset.x,
                       offset.y, rect.width(), rect.height(), mTransparent.toColorRef());
    else
        BitBlt(context->getSystemContext(), rect.left, rect.top, rect.width(), rect.height(), src, offset.x, offset.y,
               SRCCOPY);
    SelectObject(src, previous);
    DeleteDC(src);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    blit(context, rect, offset, false);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    blit(context, rect, offset, true);
}

// ---- CDrawContext -------------------------------------------------------------------------------------------------

CDrawContext::CDrawContext(CFrame* frame, void* /*systemContext*/, void* window)
    : mFrame(frame), mWindow(window != nullptr ? window : (frame != nullptr ? frame->getSystemWindow() : nullptr))
{
    mDc = GetDC(static_cast<HWND>(mWindow));
}

CDrawContext::CDrawContext(CFrame* frame, HDC dc, void* window, bool ownsDc)
    : mFrame(frame), mWindow(window), mDc(dc), mOwnsWindowDc(ownsDc)
{
}

CDrawContext::~CDrawContext()
{
    if (mFont != nullptr)
        DeleteObject(mFont);
    if (mOwnsWindowDc)
        ReleaseDC(static_cast<HWND>(mWindow), mDc);
}

long CDrawContext::getMouseButtons()
{
    return Input::get().buttons();
}

void CDrawContext::getMouseLocation(CPoint& where)
{
    Input::get().refresh();
    where = CPoint(Input::get().x(), Input::get().y());
}

void CDrawContext::setFont(int pixelHeight, bool bold)
{
    HFONT font = CreateFontA(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    SelectObject(mDc, font);
    if (mFont != nullptr)
        DeleteObject(mFont);
    mFont = font;
}

void CDrawContext::setFontId(int id)
{
    static constexpr int kPixelSizes[] = {12, 18, 14, 12, 11, 10, 9, 12};
    setFont(id >= 0 && id < static_cast<int>(std::size(kPixelSizes)) ? kPixelSizes[id] : 12, id == 0);
}

void CDrawContext::moveTo(const CPoint& p)
{
    MoveToEx(mDc, p.x, p.y, nullptr);
}

void CDrawContext::lineTo(const CPoint& p)
{
    HPEN pen = CreatePen(PS_SOLID, mLineWidth, mFrameColor.toColorRef());
    HGDIOBJ old = SelectObject(mDc, pen);
    LineTo(mDc, p.x, p.y);
    SelectObject(mDc, old);
    DeleteObject(pen);
}

void CDrawContext::drawRect(const CRect& r)
{
    HBRUSH brush = CreateSolidBrush(mFrameColor.toColorRef());
    const RECT rr = toRect(r);
    FrameRect(mDc, &rr, brush);
    DeleteObject(brush);
}

void CDrawContext::fillRect(const CRect& r)
{
    HBRUSH brush = CreateSolidBrush(mFillColor.toColorRef());
    const RECT rr = toRect(r);
    FillRect(mDc, &rr, brush);
    DeleteObject(brush);
}

void CDrawContext::drawString(const char* text, const CRect& r, CHoriTxtAlign align)
{
    if (text == nullptr)
        return;
    SetBkMode(mDc, TRANSPARENT);
    SetTextColor(mDc, mFontColor.toColorRef());
    RECT rr = toRect(r);
    const UINT h = align == kLeftText ? DT_LEFT : (align == kRightText ? DT_RIGHT : DT_CENTER);
    DrawTextA(mDc, text, -1, &rr, h | DT_VCENTER | DT_SINGLELINE);
}

void CDrawContext::setClipRect(const CRect& r)
{
    HRGN region = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    SelectClipRgn(mDc, region);
    DeleteObject(region);
}

void CDrawContext::resetClipRect()
{
    SelectClipRgn(mDc, nullptr);
}

// ---- COffscreenContext --------------------------------------------------------------------------------------------

COffscreenContext::COffscreenContext(CDrawContext* parent, CBitmap* background, bool /*drawInBitmap*/)
    : CDrawContext(parent != nullptr ? parent->getFrame() : nullptr, CreateCompatibleDC(nullptr),
                   parent != nullptr ? parent->getWindow() : nullptr, false)
{
    mWidth = background != nullptr ? background->getWidth() : 0;
    mHeight = background != nullptr ? background->getHeight() : 0;
    mBitmap = CreateCompatibleBitmap(mDc, mWidth, mHeight);
    if (mBitmap == nullptr)
        return;
    mPrevious = SelectObject(mDc, mBitmap);
    if (background != nullptr)
        background->draw(this, CRect(0, 0, mWidth, mHeight));
}

COffscreenContext::COffscreenContext(CFrame* frame, CCoord width, CCoord height, const CColor& background)
    : CDrawContext(frame, CreateCompatibleDC(nullptr), frame != nullptr ? frame->getSystemWindow() : nullptr, false),
      mWidth(width), mHeight(height)
{
    mBitmap = CreateCompatibleBitmap(mDc, width, height);
    if (mBitmap == nullptr)
        return;
    mPrevious = SelectObject(mDc, mBitmap);
    setFillColor(background);
    fillRect(CRect(0, 0, width, height));
}

COffscreenContext::~COffscreenContext()
{
    if (mBitmap != nullptr) {
        SelectObject(mDc, mPrevious);
        DeleteObject(mBitmap);
    }
    if (mFont != nullptr) {
        DeleteObject(mFont);
        mFont = nullptr;
    }
    DeleteDC(mDc);
    mDc = nullptr;
}

void COffscreenContext::copyFrom(CDrawContext* dest, const CRect& destRect, const CPoint& srcOffset)
{
    if (dest == nullptr || mBitmap == nullptr)
        return;
    BitBlt(dest->getSystemContext(), destRect.left, destRect.top, destRect.width(), destRect.height(), mDc, srcOffset.x,
           srcOffset.y, SRCCOPY);
}

// ---- CView --------------------------------------------------------------------------------------------------------

CView::CView(const CRect& size) : mSize(size) {}

void CView::draw(CDrawContext* /*context*/)
{
    setDirty(false);
}

void CView::mouse(CDrawContext* /*context*/, CPoint& /*where*/) {}

void CView::update(CDrawContext* context)
{
    if (isDirty()) {
        draw(context);
        setDirty(false);
    }
}

void CView::redraw()
{
    CFrame* frame = getFrame();
    if (frame == nullptr || frame->getSystemWindow() == nullptr)
        return;
    CDrawContext context(frame, nullptr);
    draw(&context);
    setDirty(false);
}

bool CView::attached(CFrame* frame)
{
    mParentFrame = frame;
    return true;
}

bool CView::removed()
{
    mParentFrame = nullptr;
    return true;
}

bool CView::onWheel(CDrawContext* /*context*/, const CPoint& /*where*/, float /*distance*/)
{
    return false;
}

// ---- CControl -----------------------------------------------------------------------------------------------------

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), mListener(listener), mTag(tag)
{
    setBackground(background);
}

CControl::~CControl()
{
    if (mBackground != nullptr)
        mBackground->forget();
}

void CControl::draw(CDrawContext* context)
{
    if (mBackground != nullptr)
        mBackground->draw(context, mSize);
    setDirty(false);
}

bool CControl::isDirty() const
{
    return mValue != mOldValue || CView::isDirty();
}

void CControl::setDirty(bool dirty)
{
    CView::setDirty(dirty);
    if (!dirty)
        mOldValue = mValue;
}

void CControl::bounceValue()
{
    mValue = std::clamp(mValue, mMin, mMax);
}

bool CControl::checkDefaultValue(CDrawContext* context, long buttons)
{
    if (buttons != (platform::vstgui::kLButton | platform::vstgui::kControl))
        return false;
    setValue(getDefaultValue());
    if (mListener != nullptr)
        mListener->valueChanged(context, this);
    setDirty();
    return true;
}

void CControl::setBackground(CBitmap* background)
{
    if (background != nullptr)
        background->remember();
    if (mBackground != nullptr)
        mBackground->forget();
    mBackground = background;
}

void CControl::doIdleStuff()
{
    if (CFrame* frame = getFrame())
        frame->doIdleStuff();
    else
        Input::get().step();
}

// ---- CFrame -------------------------------------------------------------------------------------------------------

namespace {

// The frame's window on the desktop: a child of the host's window when that is a desktop window, else a window of
// its own, so that menus and dialogs can name it as their owner.
HWND createFrameWindow(void* parentWindow, const CRect& size)
{
    auto& d = platform::desktop();
    platform::Window w;
    w.text = "editor";
    w.rect = RECT{0, 0, size.width(), size.height()};
    w.visible = true;
    auto* parent = static_cast<HWND>(parentWindow);
    platform::Window* p = parent != nullptr ? d.window(parent) : nullptr;
    w.parent = p != nullptr ? parent : nullptr;
    HWND handle = d.createWindow(std::move(w));
    if (p != nullptr)
        p->children.push_back(handle);
    return handle;
}

} // namespace

CFrame::CFrame(const CRect& size, void* parentWindow, AEffGUIEditor* editor)
    : CView(size), mParentWindow(parentWindow), mWindow(createFrameWindow(parentWindow, size)), mEditor(editor),
      mSurface(size.width(), size.height())
{
    mParentFrame = this;
    platform::gdi::attachWindowSurface(static_cast<HWND>(mWindow), &mSurface);
}

CFrame::~CFrame()
{
    removeAll(true);
    if (mBackground != nullptr)
        mBackground->forget();
    platform::gdi::detachWindowSurface(static_cast<HWND>(mWindow));
    platform::desktop().destroyWindow(static_cast<HWND>(mWindow));
}

void CFrame::draw(CDrawContext* context)
{
    CDrawContext own(this, nullptr);
    CDrawContext* ctx = context != nullptr ? context : &own;
    if (mBackground != nullptr)
        mBackground->draw(ctx, CRect(0, 0, mSize.width(), mSize.height()));
    for (CView* v : mViews) {
        v->draw(ctx);
        v->setDirty(false);
    }
}

void CFrame::mouse(CDrawContext* context, CPoint& where)
{
    // The view's loop runs until the release: the press is one gesture for the host, up to a popup it opens.
    AudioEffectX* effect = mEditor != nullptr ? mEditor->gestureEffect() : nullptr;
    if (effect != nullptr)
        effect->beginGesture();
    struct PressGesture
    {
        CFrame& frame;
        AudioEffectX* outer;
        ~PressGesture()
        {
            frame.endPressGesture();
            frame.mPressGesture = outer;
        }
    } press{*this, std::exchange(mPressGesture, effect)};
    for (auto it = mViews.rbegin(); it != mViews.rend(); ++it) {
        CView* v = *it;
        if (v->getMouseEnabled() && v->getViewSize().pointInside(where)) {
            v->mouse(context, where);
            return;
        }
    }
}

void CFrame::endPressGesture()
{
    if (AudioEffectX* effect = std::exchange(mPressGesture, nullptr))
        effect->endGesture();
}

void CFrame::idle()
{
    CDrawContext context(this, nullptr);
    for (CView* v : mViews)
        v->update(&context);
}

void CFrame::doIdleStuff()
{
    Input::get().step();
    if (mEditor != nullptr)
        mEditor->doIdleStuff();
}

bool CFrame::addView(CView* view)
{
    if (view == nullptr || isChild(view))
        return false;
    mViews.push_back(view);
    view->attached(this);
    view->setDirty(true);
    return true;
}

bool CFrame::removeView(CView* view, bool destroy)
{
    auto it = std::find(mViews.begin(), mViews.end(), view);
    if (it == mViews.end())
        return false;
    mViews.erase(it);
    view->removed();
    if (destroy)
        delete view;
    return true;
}

void CFrame::removeAll(bool destroy)
{
    std::vector<CView*> views;
    views.swap(mViews);
    for (CView* v : views) {
        v->removed();
        if (destroy)
            delete v;
    }
}

bool CFrame::isChild(CView* view) const
{
    return std::find(mViews.begin(), mViews.end(), view) != mViews.end();
}

CView* CFrame::getView(int index) const
{
    return index >= 0 && index < getNbViews() ? mViews[static_cast<std::size_t>(index)] : nullptr;
}

void CFrame::setBackground(CBitmap* background)
{
    if (background != nullptr)
        background->remember();
    if (mBackground != nullptr)
        mBackground->forget();
    mBackground = background;
}

std::uint32_t CFrame::getTicks() const
{
    return Input::get().now();
}

CView* CFrame::playMouse(std::vector<platform::vstgui::MouseStep> script)
{
    if (script.empty())
        return nullptr;
    Input& input = Input::get();
    input.setScript(std::move(script));
    CPoint where(input.x(), input.y());
    CView* hit = nullptr;
    for (auto it = mViews.rbegin(); it != mViews.rend(); ++it) {
        if ((*it)->getMouseEnabled() && (*it)->getViewSize().pointInside(where)) {
            hit = *it;
            break;
        }
    }
    if (hit != nullptr) {
        EditGesture gesture(mEditor != nullptr ? mEditor->gestureEffect() : nullptr);
        CDrawContext context(this, nullptr);
        hit->mouse(&context, where);
    }
    input.clear();
    return hit;
}

bool CFrame::wheel(const CPoint& where, float distance)
{
    for (auto it = mViews.rbegin(); it != mViews.rend(); ++it) {
        if ((*it)->getViewSize().pointInside(where)) {
            EditGesture gesture(mEditor != nullptr ? mEditor->gestureEffect() : nullptr);
            CDrawContext context(this, nullptr);
            return (*it)->onWheel(&context, where, distance);
        }
    }
    return false;
}

// ---- CKnob, CAnimKnob -----------------------------------------------------------------------------------------------

CKnob::CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* handle,
             const CPoint& offset)
    : CControl(size, listener, tag, background), mHandle(handle), mOffset(offset)
{
}

void CKnob::draw(CDrawContext* context)
{
    if (mBackground != nullptr)
        mBackground->draw(context, mSize, mOffset);
    drawHandle(context);
    setDirty(false);
}

void CKnob::drawHandle(CDrawContext* context)
{
    const double a = (mStartAngle + getValue() * mRangeAngle) * std::numbers::pi / 180.0;
    const CCoord cx = (mSize.left + mSize.right) / 2, cy = (mSize.top + mSize.bottom) / 2;
    const double r = std::min(mSize.width(), mSize.height()) / 2.0 - 2.0;
    context->moveTo(CPoint(cx, cy));
    context->lineTo(CPoint(cx - static_cast<CCoord>(std::lround(r * std::sin(a))),
                           cy + static_cast<CCoord>(std::lround(r * std::cos(a)))));
}

// Angles run clockwise from straight down; the value follows the sweep from its start.
float CKnob::valueFromPoint(const CPoint& where) const
{
    const double dx = where.x - (mSize.left + mSize.right) / 2.0;
    const double dy = where.y - (mSize.top + mSize.bottom) / 2.0;
    double a = std::atan2(-dx, dy) * 180.0 / std::numbers::pi;
    if (a < 0)
        a += 360.0;
    return static_cast<float>((a - mStartAngle) / mRangeAngle);
}

void CKnob::mouse(CDrawContext* context, CPoint& where)
{
    if (checkDefaultValue(context, context->getMouseButtons())) {
        redraw();
        return;
    }
    const VstInt32 mode = AEffGUIEditor::getKnobMode();
    CPoint start = where;
    float startValue = getValue();
    float lastAngleValue = valueFromPoint(where);
    bool fine = (context->getMouseButtons() & platform::vstgui::kShift) != 0;
    while ((context->getMouseButtons() & platform::vstgui::kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        const bool shift = (context->getMouseButtons() & platform::vstgui::kShift) != 0;
        if (shift != fine) {
            fine = shift;
            start = p;
            startValue = getValue();
        }
        const float scale = fine ? 1.0f / mZoomFactor : 1.0f;
        float v = getValue();
        if (mode == 2) {
            v = startValue + static_cast<float>((p.x - start.x) - (p.y - start.y)) / 200.0f * scale;
        } else if (mode == 1 || fine) {
            const float now = valueFromPoint(p);
            v = getValue() + (now - lastAngleValue) * scale;
            lastAngleValue = now;
        } else {
            v = valueFromPoint(p);
            lastAngleValue = v;
        }
        v = std::clamp(v, getMin(), getMax());
        if (v != getValue()) {
            setValue(v);
            if (mListener != nullptr)
                mListener->valueChanged(context, this);
            setDirty();
        }
        doIdleStuff();
    }
}

bool CKnob::onWheel(CDrawContext* context, const CPoint& /*where*/, float distance)
{
    setValue(std::clamp(getValue() + distance * 0.1f, getMin(), getMax()));
    if (mListener != nullptr)
        mListener->valueChanged(context, this);
    setDirty();
    return true;
}

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
                     CBitmap* background, const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset), mSubPixmaps(subPixmaps),
      mHeightOfOneImage(heightOfOneImage)
{
}

void CAnimKnob::draw(CDrawContext* context)
{
    if (mBackground != nullptr && mSubPixmaps > 0) {
        const long frame =
            std::clamp(static_cast<long>(getValue() * static_cast<float>(mSubPixmaps - 1) + 0.5f), 0L, mSubPixmaps - 1);
        mBackground->draw(context, mSize,
                          CPoint(mOffset.x, mOffset.y + static_cast<CCoord>(frame) * mHeightOfOneImage));
    }
    setDirty(false);
}

// ---- CParamDisplay, CTextEdit, COptionMenu --------------------------------------------------------------------------

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, long style)
    : CControl(size, nullptr, 0, background), mStyle(style)
{
}

std::string CParamDisplay::text() const
{
    char buffer[256] = {};
    if (mConvert != nullptr)
        mConvert(getValue(), buffer);
    else
        std::snprintf(buffer, sizeof buffer, "%2.2f", static_cast<double>(getValue()));
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

void CParamDisplay::drawText(CDrawContext* context, const char* text)
{
    if (mBackground != nullptr) {
        mBackground->draw(context, mSize);
    } else {
        context->setFillColor(mBackColor);
        context->fillRect(mSize);
    }
    context->setFont(mFontSize);
    context->setFontColor(mFontColor);
    context->drawString(text, mSize, mAlign);
}

void CParamDisplay::draw(CDrawContext* context)
{
    drawText(context, text().c_str());
    setDirty(false);
}

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text, CBitmap* background,
                     long style)
    : CParamDisplay(size, background, style)
{
    mListener = listener;
    mTag = tag;
    setText(text);
}

void CTextEdit::draw(CDrawContext* context)
{
    drawText(context, mText.c_str());
    setDirty(false);
}

void CTextEdit::mouse(CDrawContext* context, CPoint& /*where*/)
{
    auto& ui = platform::desktop().ui();
    ui.record("text field \"" + mText + "\"");
    const auto typed = ui.typeText(mText);
    if (!typed || !typed->accepted)
        return;
    setText(typed->text.c_str());
    if (mListener != nullptr)
        mListener->valueChanged(context, this);
    setDirty();
}

void CTextEdit::setText(const char* text)
{
    mText = text != nullptr ? std::string(text).substr(0, 255) : std::string();
    setDirty();
}

void CTextEdit::getText(char* text) const
{
    if (text != nullptr)
        std::snprintf(text, 256, "%s", mText.c_str());
}

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                         CBitmap* /*backgroundWhenClick*/, long style)
    : CParamDisplay(size, background, style)
{
    mListener = listener;
    mTag = tag;
    mDefault = 0.0f;
}

void COptionMenu::draw(CDrawContext* context)
{
    const long i = getCurrent();
    drawText(context, i >= 0 && i < getNbEntries() ? mEntries[static_cast<std::size_t>(i)].c_str() : "");
    setDirty(false);
}

void COptionMenu::mouse(CDrawContext* context, CPoint& where)
{
    mLastResult = -1;
    HMENU menu = CreatePopupMenu();
    for (long i = 0; i < getNbEntries(); ++i)
        AppendMenuA(menu, MF_STRING | (isChecked(i) ? MF_CHECKED : MF_UNCHECKED), static_cast<UINT_PTR>(i + 1),
                    mEntries[static_cast<std::size_t>(i)].c_str());
    auto* window = static_cast<HWND>(context != nullptr ? context->getWindow() : nullptr);
    POINT at{where.x, where.y};
    ClientToScreen(window, &at);
    const BOOL command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.x, at.y,
                                        0, window, nullptr);
    DestroyMenu(menu);
    if (command <= 0 || command > getNbEntries())
        return;
    mLastResult = command - 1;
    setValue(static_cast<float>(mLastResult));
    if (mListener != nullptr)
        mListener->valueChanged(context, this);
    setDirty();
}

bool COptionMenu::addEntry(const char* text, long index)
{
    const std::string t = text != nullptr ? text : "";
    if (index < 0 || index >= getNbEntries()) {
        mEntries.push_back(t);
        mChecked.push_back(false);
    } else {
        mEntries.insert(mEntries.begin() + index, t);
        mChecked.insert(mChecked.begin() + index, false);
    }
    mMax = static_cast<float>(std::max<long>(0, getNbEntries() - 1));
    return true;
}

bool COptionMenu::removeAllEntry()
{
    mEntries.clear();
    mChecked.clear();
    return true;
}

bool COptionMenu::checkEntry(long index, bool checked)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    mChecked[static_cast<std::size_t>(index)] = checked;
    return true;
}

bool COptionMenu::isChecked(long index) const
{
    return index >= 0 && index < getNbEntries() && mChecked[static_cast<std::size_t>(index)];
}

bool COptionMenu::setCurrent(long index)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    setValue(static_cast<float>(index));
    return true;
}

long COptionMenu::getCurrent() const
{
    return static_cast<long>(getValue());
}

bool COptionMenu::getEntry(long index, char* text) const
{
    if (text == nullptr || index < 0 || index >= getNbEntries())
        return false;
    std::snprintf(text, 256, "%s", mEntries[static_cast<std::size_t>(index)].c_str());
    return true;
}

// ---- sliders and switches ------------------------------------------------------------------------------------------

CSlider::CSlider(const CRect& size, CControlListener* listener, long tag, CCoord minPos, CCoord maxPos, CBitmap* handle,
                 CBitmap* background, const CPoint& offset, long style)
    : CControl(size, listener, tag, background), mMinPos(minPos), mMaxPos(maxPos), mHandle(handle), mOffset(offset),
      mStyle(style)
{
    if (mHandle != nullptr)
        mHandle->remember();
}

CSlider::~CSlider()
{
    if (mHandle != nullptr)
        mHandle->forget();
}

bool CSlider::inverted() const
{
    return horizontal() ? (mStyle & kRight) != 0 : (mStyle & kBottom) != 0;
}

CCoord CSlider::handlePosition(float value) const
{
    const float v = inverted() ? 1.0f - value : value;
    return mMinPos + static_cast<CCoord>(std::lround(v * static_cast<float>(mMaxPos - mMinPos)));
}

void CSlider::draw(CDrawContext* context)
{
    if (mBackground != nullptr)
        mBackground->draw(context, mSize, mOffset);
    if (mHandle != nullptr) {
        const CCoord p = handlePosition(getValue());
        CRect r = horizontal() ? CRect(p, mSize.top, p + mHandle->getWidth(), mSize.top + mHandle->getHeight())
                               : CRect(mSize.left, p, mSize.left + mHandle->getWidth(), p + mHandle->getHeight());
        mHandle->drawTransparent(context, r);
    }
    setDirty(false);
}

void CSlider::mouse(CDrawContext* context, CPoint& /*where*/)
{
    if (checkDefaultValue(context, context->getMouseButtons())) {
        redraw();
        return;
    }
    const CCoord half = mHandle != nullptr ? (horizontal() ? mHandle->getWidth() : mHandle->getHeight()) / 2 : 0;
    const CCoord range = std::max<CCoord>(1, mMaxPos - mMinPos);
    while ((context->getMouseButtons() & platform::vstgui::kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        const CCoord pos = (horizontal() ? p.x : p.y) - half;
        float v = static_cast<float>(pos - mMinPos) / static_cast<float>(range);
        if (inverted())
            v = 1.0f - v;
        v = std::clamp(v, getMin(), getMax());
        if (v != getValue()) {
            setValue(v);
            if (mListener != nullptr)
                mListener->valueChanged(context, this);
            setDirty();
        }
        doIdleStuff();
    }
}

CHorizontalSlider::CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, CCoord minPos,
                                     CCoord maxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                                     long style)
    : CSlider(size, listener, tag, minPos, maxPos, handle, background, offset, style | kHorizontal)
{
}

CVerticalSlider::CVerticalSlider(const CRect& size, CControlListener* listener, long tag, CCoord minPos, CCoord maxPos,
                                 CBitmap* handle, CBitmap* background, const CPoint& offset, long style)
    : CSlider(size, listener, tag, minPos, maxPos, handle, background, offset, style & ~kHorizontal)
{
}

CSwitchBase::CSwitchBase(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                         CCoord heightOfOneImage, long maxPositions, CBitmap* background, const CPoint& offset,
                         bool vertical)
    : CControl(size, listener, tag, background), mSubPixmaps(subPixmaps), mHeightOfOneImage(heightOfOneImage),
      mMaxPositions(maxPositions), mOffset(offset), mVertical(vertical)
{
}

void CSwitchBase::draw(CDrawContext* context)
{
    if (mBackground != nullptr && mSubPixmaps > 0) {
        const long last = std::max(1L, mMaxPositions) - 1;
        const long frame =
            std::clamp(static_cast<long>(getValue() * static_cast<float>(last) + 0.5f), 0L, mSubPixmaps - 1);
        mBackground->draw(context, mSize,
                          CPoint(mOffset.x, mOffset.y + static_cast<CCoord>(frame) * mHeightOfOneImage));
    }
    setDirty(false);
}

void CSwitchBase::mouse(CDrawContext* context, CPoint& /*where*/)
{
    if (checkDefaultValue(context, context->getMouseButtons())) {
        redraw();
        return;
    }
    if (mMaxPositions <= 1)
        return;
    while ((context->getMouseButtons() & platform::vstgui::kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        const CCoord extent = mVertical ? mSize.height() : mSize.width();
        const CCoord offset = mVertical ? p.y - mSize.top : p.x - mSize.left;
        const long pos =
            std::clamp(static_cast<long>(offset) * mMaxPositions / std::max<CCoord>(1, extent), 0L, mMaxPositions - 1);
        const float v = static_cast<float>(pos) / static_cast<float>(mMaxPositions - 1);
        if (v != getValue()) {
            setValue(v);
            if (mListener != nullptr)
                mListener->valueChanged(context, this);
            setDirty();
        }
        doIdleStuff();
    }
}

CVerticalSwitch::CVerticalSwitch(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                                 CCoord heightOfOneImage, long maxPositions, CBitmap* background, const CPoint& offset)
    : CSwitchBase(size, listener, tag, subPixmaps, heightOfOneImage, maxPositions, background, offset, true)
{
}

CHorizontalSwitch::CHorizontalSwitch(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                                     CCoord heightOfOneImage, long maxPositions, CBitmap* background,
                                     const CPoint& offset)
    : CSwitchBase(size, listener, tag, subPixmaps, heightOfOneImage, maxPositions, background, offset, false)
{
}
