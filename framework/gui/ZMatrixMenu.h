// The matrix menu: a control that pops up a Win32 menu laid out in columns and reports the chosen item. Item i
// carries the command id 20000 + i. GUI thread only; the popup runs modally.
#pragma once

#include "ZControl.h"

#include <cstdint>

// The menu behind a matrix menu control.
class ZMatrixMenuImp
{
public:
    static constexpr UINT kFirstCommand = 20000;

    virtual void select(float index) = 0;
    // index -1 appends after the last item.
    virtual bool appendItem(const char* text, std::int32_t index) = 0;
    virtual bool unusedPair(std::int32_t a, std::int32_t b) = 0;
    // Copies the selected item's text (at most 255 characters) when a buffer is given; the selection, -1 for none.
    virtual std::int32_t getSelection(char* text) = 0;
    virtual bool setSelection(std::int32_t index) = 0;
    // At most 255 characters and the terminator.
    virtual bool getItemText(std::int32_t index, char* text) = 0;
    virtual void setItemText(std::int32_t index, const char* text) = 0;
    virtual void removeItem(std::int32_t index) = 0;
    virtual void removeAllItems() = 0;
    virtual std::int32_t getItemCount() = 0;
    virtual std::int32_t unusedLookup(std::int32_t a) = 0;
    virtual void checkItem(std::int32_t index, bool checked) = 0;
    virtual void checkOnly(std::int32_t index) = 0;
    virtual bool isItemChecked(std::int32_t index) = 0;
    virtual void unusedNotify(std::int32_t a) = 0;
    virtual void takeFocus(std::int32_t a) = 0;
    virtual void looseFocus(std::int32_t a) = 0;
    virtual std::int32_t track(CDrawContext* context, const CPoint& where) = 0;
    virtual void setColumns(std::int32_t n) = 0;
    virtual std::int32_t getColumns() = 0;
    // By command id 20000 + index, not by position.
    virtual void enableItem(std::int32_t index) = 0;
    virtual void disableItem(std::int32_t index) = 0;
    // 1 top-left, 2 bottom-left, 3 top-right, 4 bottom-right of the rectangle; else at the mouse.
    virtual void setCorner(std::int32_t corner) = 0;
    // True when an item was chosen (the selection follows it); a dismissed menu keeps the selection.
    virtual bool popup(CDrawContext* context, const CPoint& where) = 0;
    // The new selection, or 0 when the menu was dismissed.
    virtual std::int32_t popupIndex(CDrawContext* context, const CPoint& where) = 0;
    virtual CPoint getPopupPoint(const CPoint& where) = 0;

protected:
    ~ZMatrixMenuImp() = default;
};

class ZWinMatrixMenuImp final : public ZMatrixMenuImp
{
public:
    ZWinMatrixMenuImp(void* owner, CControlListener* listener, const CRect& rect, std::int32_t a = 0,
                      std::int32_t b = 0, std::int32_t c = 0);
    ~ZWinMatrixMenuImp();
    ZWinMatrixMenuImp(const ZWinMatrixMenuImp&) = delete;
    ZWinMatrixMenuImp& operator=(const ZWinMatrixMenuImp&) = delete;

    void select(float index) override;
    bool appendItem(const char* text, std::int32_t index) override;
    bool unusedPair(std::int32_t, std::int32_t) override { return false; }
    std::int32_t getSelection(char* text) override;
    bool setSelection(std::int32_t index) override;
    bool getItemText(std::int32_t index, char* text) override;
    void setItemText(std::int32_t index, const char* text) override;
    void removeItem(std::int32_t index) override;
    void removeAllItems() override;
    std::int32_t getItemCount() override;
    std::int32_t unusedLookup(std::int32_t) override { return -1; }
    void checkItem(std::int32_t index, bool checked) override;
    void checkOnly(std::int32_t index) override;
    bool isItemChecked(std::int32_t index) override;
    void unusedNotify(std::int32_t) override {}
    void takeFocus(std::int32_t) override {}
    void looseFocus(std::int32_t) override {}
    std::int32_t track(CDrawContext* context, const CPoint& where) override { return popupIndex(context, where); }
    void setColumns(std::int32_t n) override { mColumns = n; }
    std::int32_t getColumns() override { return mColumns; }
    void enableItem(std::int32_t index) override;
    void disableItem(std::int32_t index) override;
    void setCorner(std::int32_t corner) override { mCorner = corner; }
    bool popup(CDrawContext* context, const CPoint& where) override;
    std::int32_t popupIndex(CDrawContext* context, const CPoint& where) override;
    CPoint getPopupPoint(const CPoint& where) override;

    HMENU getMenu() const { return mMenu; }

private:
    void* mOwner;
    HMENU mMenu;
    std::int32_t mColumns = 0;
    std::int32_t mSelection = -1;
    CRect mRect;
    std::int32_t mCorner = 0;
};

class ZMatrixMenu : public ZControl
{
public:
    ZMatrixMenu(void* owner, const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap,
                CBitmap* pressedBitmap, std::int32_t impArgument, std::int32_t drawMode, std::int32_t frameCount);
    ~ZMatrixMenu() override;

    // Selects and checks the item of the value's list index; the menu follows the parameter.
    void setValue(float value) override;
    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override;
    // Pops the menu up; a choice is reported to the listener, the value is left to the editor's update.
    void onMouse(CDrawContext* context, CPoint& where) override;
    void bindParameter(const ZParamInfo& param) override { mStep = param.step; }
    int getIntegerValue() const override;
    virtual void takeFocus() { mImp->takeFocus(0); }
    virtual void looseFocus() { mImp->looseFocus(0); }

    virtual bool appendItem(const char* text, std::int32_t index = -1) { return mImp->appendItem(text, index); }
    virtual bool unusedPair(std::int32_t a, std::int32_t b) { return mImp->unusedPair(a, b); }
    virtual std::int32_t getSelection(char* text = nullptr) const { return mImp->getSelection(text); }
    virtual bool setSelection(std::int32_t index) { return mImp->setSelection(index); }
    virtual bool getItemText(std::int32_t index, char* text) { return mImp->getItemText(index, text); }
    virtual void setItemText(std::int32_t index, const char* text) { mImp->setItemText(index, text); }
    virtual void removeItem(std::int32_t index) { mImp->removeItem(index); }
    virtual void removeAllItems() { mImp->removeAllItems(); }
    virtual std::int32_t getItemCount() { return mImp->getItemCount(); }
    virtual std::int32_t unusedLookup(std::int32_t a) { return mImp->unusedLookup(a); }
    virtual void checkItem(std::int32_t index, bool checked) { mImp->checkItem(index, checked); }
    virtual void checkOnly(std::int32_t index) { mImp->checkOnly(index); }
    virtual bool isItemChecked(std::int32_t index) { return mImp->isItemChecked(index); }
    virtual void setColumns(std::int32_t n) { mImp->setColumns(n); }
    virtual std::int32_t getColumns() { return mImp->getColumns(); }
    virtual void enableItem(std::int32_t index) { mImp->enableItem(index); }
    virtual void disableItem(std::int32_t index) { mImp->disableItem(index); }
    virtual void setCorner(std::int32_t corner) { mImp->setCorner(corner); }
    virtual void setPopupWhenDisabled(bool on) { mPopupWhenDisabled = on; }
    virtual void setDrawMode(std::int32_t mode) { mDrawMode = mode; }

    ZWinMatrixMenuImp* getImp() const { return mImp; }
    bool isPressed() const { return mPressed; }

protected:
    void drawLook(ZCanvas* canvas, CBitmap* bitmap, int frame);

    ZWinMatrixMenuImp* mImp;
    CBitmap* mPressedBitmap;
    bool mPressed = false;
    std::int32_t mDrawMode;
    std::int32_t mFrameCount;
    std::int32_t mFrameHeight;
    bool mPopupWhenDisabled = true;
    float mStep = 0.0f;
    std::int16_t mItemCount = 1;
};

// Shows the selected item's text, with the colours and font the draw context holds.
class ZTextMatrixMenu : public ZMatrixMenu
{
public:
    ZTextMatrixMenu(void* owner, const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap,
                    CBitmap* pressedBitmap, std::int32_t impArgument, std::int32_t drawMode);
    void drawEnabled(ZCanvas* canvas) override;
};
