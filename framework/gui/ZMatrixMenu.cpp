/*
 * Implements popup menu controls over a Win32 popup menu. The imp gives each item the command id
 * kFirstCommand plus its index, breaks items into columns, keeps one checked selection and shows
 * the menu at the click point or at a corner of the control. ZMatrixMenu draws a bitmap, or the
 * filmstrip frame of the current selection. On a click it pops the menu and notifies the listener
 * only when an item is chosen. ZTextMatrixMenu draws the selected item's text instead.
 */
#include "ZMatrixMenu.h"

#include <algorithm>
#include <cstring>

namespace {

// The size of the text buffers that callers pass to getItemText and getSelection.
constexpr int kTextBuffer = 256;

} // namespace

// ---- ZWinMatrixMenuImp
// ------------------------------------------------------------------------------------------------------

ZWinMatrixMenuImp::ZWinMatrixMenuImp(void* owner, CControlListener* /*listener*/, const CRect& rect, std::int32_t,
                                     std::int32_t, std::int32_t)
    : mOwner(owner), mMenu(CreatePopupMenu()), mRect(rect)
{
}

ZWinMatrixMenuImp::~ZWinMatrixMenuImp()
{
    DestroyMenu(mMenu);
}

void ZWinMatrixMenuImp::select(float index)
{
    // The float is truncated, so 2.7 selects item 2. checkOnly leaves only that item checked.
    const auto i = static_cast<std::int32_t>(index);
    checkOnly(i);
    mSelection = i;
}

bool ZWinMatrixMenuImp::appendItem(const char* text, std::int32_t index)
{
    // An index of -1 appends at the end. With 4 columns, items 4 and 8 start new columns with a
    // bar before them. popup turns the command id back into this index.
    if (index == -1)
        index = getItemCount();
    UINT flags = MF_STRING;
    // A new column before every multiple of the column length; the first has no bar before it.
    if (mColumns > 0 && index % mColumns == 0)
        flags |= index < mColumns ? MF_MENUBREAK : MF_MENUBARBREAK;
    return AppendMenuA(mMenu, flags, kFirstCommand + static_cast<UINT>(index), text) != FALSE;
}

std::int32_t ZWinMatrixMenuImp::getSelection(char* text)
{
    // Text is copied only while something is selected. The index is returned as stored.
    if (mSelection >= 0 && text != nullptr)
        getItemText(mSelection, text);
    return mSelection;
}

bool ZWinMatrixMenuImp::setSelection(std::int32_t index)
{
    // Only the stored index changes; the check marks stay, unlike in select.
    mSelection = index;
    return true;
}

bool ZWinMatrixMenuImp::getItemText(std::int32_t index, char* text)
{
    if (text == nullptr)
        return true;
    // A null buffer returns the length without its terminator, and one more byte is added for it.
    // A 300-character item is cut to 255 characters plus the terminator.
    const int length = GetMenuStringA(mMenu, static_cast<UINT>(index), nullptr, 0, MF_BYPOSITION);
    text[0] = 0;
    // The caller's buffer holds 256 bytes; a longer item text is cut rather than written past it.
    GetMenuStringA(mMenu, static_cast<UINT>(index), text, std::min(std::max(length, 0) + 1, kTextBuffer),
                   MF_BYPOSITION);
    return true;
}

void ZWinMatrixMenuImp::setItemText(std::int32_t index, const char* text)
{
    const UINT state = GetMenuState(mMenu, static_cast<UINT>(index), MF_BYPOSITION);
    // GetMenuState returns -1 when there is no item at that position, and then nothing is changed.
    if (state == static_cast<UINT>(-1))
        return;
    // The check, grey and column-break flags are carried over so that renaming an item keeps its
    // state and the column layout. The command id is kept as well.
    const UINT keep = state & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_MENUBREAK | MF_MENUBARBREAK);
    ModifyMenuA(mMenu, static_cast<UINT>(index), MF_BYPOSITION | MF_STRING | keep, GetMenuItemID(mMenu, index), text);
}

void ZWinMatrixMenuImp::removeItem(std::int32_t index)
{
    DeleteMenu(mMenu, static_cast<UINT>(index), MF_BYPOSITION);
}

void ZWinMatrixMenuImp::removeAllItems()
{
    // The count is taken once, and position 0 is deleted each time, because the remaining items
    // move up.
    for (int n = getItemCount(); n > 0; --n)
        DeleteMenu(mMenu, 0, MF_BYPOSITION);
}

std::int32_t ZWinMatrixMenuImp::getItemCount()
{
    return std::max(0, GetMenuItemCount(mMenu));
}

void ZWinMatrixMenuImp::checkItem(std::int32_t index, bool checked)
{
    CheckMenuItem(mMenu, static_cast<UINT>(index), MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void ZWinMatrixMenuImp::checkOnly(std::int32_t index)
{
    for (int i = 0; i < getItemCount(); ++i)
        checkItem(i, false);
    checkItem(index, true);
}

bool ZWinMatrixMenuImp::isItemChecked(std::int32_t index)
{
    const UINT state = GetMenuState(mMenu, static_cast<UINT>(index), MF_BYPOSITION);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

void ZWinMatrixMenuImp::enableItem(std::int32_t index)
{
    // Enabling and disabling work by command id, so the index means the number given to
    // appendItem, not the item's current position.
    EnableMenuItem(mMenu, kFirstCommand + static_cast<UINT>(index), MF_BYCOMMAND | MF_ENABLED);
}

void ZWinMatrixMenuImp::disableItem(std::int32_t index)
{
    EnableMenuItem(mMenu, kFirstCommand + static_cast<UINT>(index), MF_BYCOMMAND | MF_GRAYED);
}

CPoint ZWinMatrixMenuImp::getPopupPoint(const CPoint& where)
{
    // Values 1 to 4 pick a corner of the control's rect; any other value uses the click point. The
    // point is then converted to screen coordinates of the context's window.
    switch (mCorner) {
    case 1:
        return CPoint(mRect.left, mRect.top);
    case 2:
        return CPoint(mRect.left, mRect.bottom);
    case 3:
        return CPoint(mRect.right, mRect.top);
    case 4:
        return CPoint(mRect.right, mRect.bottom);
    default:
        return where;
    }
}

bool ZWinMatrixMenuImp::popup(CDrawContext* context, const CPoint& where)
{
    const CPoint p = getPopupPoint(where);
    POINT screen{p.x, p.y};
    HWND window = context != nullptr ? static_cast<HWND>(context->getWindow()) : nullptr;
    ClientToScreen(window, &screen);
    const BOOL command = TrackPopupMenu(mMenu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, screen.x,
                                        screen.y, 0, window, nullptr);
    // TrackPopupMenu returns 0 when the menu is dismissed, and the previous selection then stays.
    // Choosing an item does not move the check marks.
    if (command == 0)
        return false;
    mSelection = command - static_cast<std::int32_t>(kFirstCommand);
    return true;
}

std::int32_t ZWinMatrixMenuImp::popupIndex(CDrawContext* context, const CPoint& where)
{
    // A dismissed menu also gives 0, the same as choosing item 0.
    return popup(context, where) ? mSelection : 0;
}

// ---- ZMatrixMenu
// ----------------------------------------------------------------------------------------------------------

ZMatrixMenu::ZMatrixMenu(void* owner, const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap,
                         CBitmap* pressedBitmap, std::int32_t impArgument, std::int32_t drawMode,
                         std::int32_t frameCount)
    : ZControl(size, listener, tag), mImp(new ZWinMatrixMenuImp(owner, listener, size, impArgument)),
      mPressedBitmap(pressedBitmap), mDrawMode(drawMode), mFrameCount(frameCount),
      mFrameHeight(frameCount >= 1 && bitmap != nullptr ? bitmap->getHeight() / frameCount : 0)
{
    // The frame height is the bitmap height divided by frameCount: 120 px over 4 frames gives 30.
    // With frameCount 0 it is 0, so every frame draws from the top.
    mBitmap = bitmap;
}

ZMatrixMenu::~ZMatrixMenu()
{
    delete mImp;
}

void ZMatrixMenu::setValue(float value)
{
    // The value is always stored. The check mark follows it only when bound, and the test is false
    // for NaN as well as for 0.
    mValue = value;
    // Unbound there is no list to index.
    if (!(mStep > 0.0f))
        return;
    mImp->select(static_cast<float>(listIndexForStep(value, mStep)));
}

int ZMatrixMenu::getIntegerValue() const
{
    // The integer value is the menu's selection, not mValue.
    return mImp->getSelection(nullptr);
}

void ZMatrixMenu::drawLook(ZCanvas* canvas, CBitmap* bitmap, int frame)
{
    if (bitmap == nullptr || frame < 0)
        return;
    // The source is shifted down one frame height per frame. A negative frame, such as the
    // selection -1, draws nothing.
    bitmap->draw(canvas->getContext(), mSize, CPoint(0, mFrameHeight * frame));
}

void ZMatrixMenu::drawEnabled(ZCanvas* canvas)
{
    CBitmap* bitmap = mPressed && mPressedBitmap != nullptr ? mPressedBitmap : mBitmap;
    // Mode 0 always draws the first frame and mode 1 draws the frame of the selection; other modes
    // draw nothing.
    if (mDrawMode == 0)
        drawLook(canvas, bitmap, 0);
    else if (mDrawMode == 1)
        drawLook(canvas, bitmap, getIntegerValue());
}

void ZMatrixMenu::drawDisabled(ZCanvas* canvas)
{
    // The disabled bitmap is used only when there is a normal bitmap; while pressed, the pressed
    // bitmap takes precedence.
    CBitmap* bitmap =
        mPressed && mPressedBitmap != nullptr ? mPressedBitmap : (mBitmap != nullptr ? mDisabledBitmap : nullptr);
    if (mDrawMode == 0)
        drawLook(canvas, bitmap, 0);
    else if (mDrawMode == 1)
        drawLook(canvas, bitmap, std::min(getIntegerValue(), mItemCount - 1));
}

void ZMatrixMenu::onMouse(CDrawContext* context, CPoint& where)
{
    // A disabled control ignores clicks unless mPopupWhenDisabled is set.
    if (!isEnabled() && !mPopupWhenDisabled)
        return;
    // The pressed look is drawn before the menu opens and stays while it is open, because popup
    // returns only after the menu closes.
    mPressed = true;
    redraw();
    if (mImp->popup(context, where))
        notifyListener(context);
    mPressed = false;
    redraw();
}

// ---- ZTextMatrixMenu
// --------------------------------------------------------------------------------------------------------

ZTextMatrixMenu::ZTextMatrixMenu(void* owner, const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap,
                                 CBitmap* pressedBitmap, std::int32_t impArgument, std::int32_t drawMode)
    : ZMatrixMenu(owner, size, listener, tag, bitmap, pressedBitmap, impArgument, drawMode, 0)
{
}

void ZTextMatrixMenu::drawEnabled(ZCanvas* canvas)
{
    CDrawContext* context = canvas->getContext();
    if (context == nullptr)
        return;
    // The zeroed buffer stays empty when nothing is selected, because getSelection then copies no
    // text.
    char text[kTextBuffer] = {};
    getSelection(text);
    text[kTextBuffer - 1] = 0;
    // Only a filled rect and the centred text are drawn; no bitmap is drawn and the pressed state
    // is not shown.
    context->fillRect(mSize);
    context->drawString(text, mSize, kCenterText);
}
