// The dialog manager's modal dialogs on screen: a managed window modal to the host's window, drawn from the dialog's
// window and items as they stand; the person's click on a button or check box, Enter, Esc or the close box is the
// next action, and the dialog's timers fire while nobody acts.
#include "Canvas.h"
#include "Desktop.h"
#include "Dialogs.h"
#include "Popup.h"

#include <algorithm>

namespace platform::x11 {

using platform::DialogAction;
using platform::DialogActionKind;
using platform::DlgItemKind;

namespace {

// Shows one dialog of the dialog manager in a box popup; each call of next draws the dialog as it
// now stands and waits until the person's input yields one action, so the dialog layer applies
// that action and calls next again for the one after.
class ScreenTemplateDialog final : public TemplateDialog
{
public:
    ScreenTemplateDialog(EditorWindow& owner, HWND handle, int x, int y, int w, int h, const std::string& title)
        : mHandle(handle), mPopup(owner, PopupKind::Box, x, y, w, h, title)
    {
    }

    bool ok() const { return mPopup.ok(); }
    HWND handle() const override { return mHandle; }

    // Looks the dialog's window up again on each pass and gives no action once it is gone;
    // `pressed` holds the item under the last left press, so a click counts only when press and
    // release fall on the same item.
    std::optional<DialogAction> next(HWND handle) override
    {
        auto& desktop = platform::desktop();
        drawDialog();
        int pressed = -1;
        for (;;) {
            const platform::Window* w = desktop.window(handle);
            if (w == nullptr)
                return std::nullopt;
            XEvent e;
            // Timers fire while nobody acts.
            const Wake wake = mPopup.next(&e, w->timers.empty() ? -1 : 100);
            if (wake == Wake::Ended) {
                // Its window or the editor's is gone: the dialog is closed, and if it will not close, cancelled.
                if (mEnded)
                    return std::nullopt;
                mEnded = true;
                return DialogAction{DialogActionKind::Close, 0, 0, 0};
            }
            if (wake == Wake::Timeout) {
                // A timeout without timers only loops back to wait again.
                if (!w->timers.empty())
                    return DialogAction{DialogActionKind::Timer, static_cast<int>(*w->timers.begin()), 0, 0};
                continue;
            }
            if (mPopup.isClose(e))
                return DialogAction{DialogActionKind::Close, 0, 0, 0};
            if (e.type == Expose) {
                drawDialog();
            } else if (e.type == ButtonPress && e.xbutton.button == 1) {
                // Holds the item under the press; a release elsewhere clears it, and no action is
                // taken.
                pressed = itemAt(*w, e.xbutton.x, e.xbutton.y);
            } else if (e.type == ButtonRelease && e.xbutton.button == 1) {
                const int released = itemAt(*w, e.xbutton.x, e.xbutton.y);
                // For example, press on item 1 and release on item 2: nothing happens, and
                // `pressed` goes back to -1.
                if (released >= 0 && released == pressed)
                    return DialogAction{DialogActionKind::Click, released, 0, 0};
                pressed = -1;
            } else if (e.type == KeyPress) {
                // Keys other than Enter, keypad Enter and Esc are ignored.
                const KeySym sym = keyOf(e);
                if (sym == XK_Return || sym == XK_KP_Enter)
                    return DialogAction{DialogActionKind::Enter, 0, 0, 0};
                if (sym == XK_Escape)
                    return DialogAction{DialogActionKind::Escape, 0, 0, 0};
            }
        }
    }

private:
    // The id of the button or check box under the point, -1 for none.
    static int itemAt(const platform::Window& dialog, int x, int y)
    {
        // Compares the point, in the popup's coordinates, with each visible button's rectangle,
        // right and bottom edges excluded; the first match in child order wins, and items with a
        // negative id never match.
        for (HWND child : dialog.children)
            if (const platform::Window* c = platform::desktop().window(child);
                c != nullptr && c->visible && c->kind == DlgItemKind::Button && c->id >= 0 && x >= c->rect.left &&
                x < c->rect.right && y >= c->rect.top && y < c->rect.bottom)
                return c->id;
        return -1;
    }

    void drawDialog()
    {
        const platform::Window* w = platform::desktop().window(mHandle);
        if (w == nullptr)
            return;
        // The canvas takes the dialog's own size, and items are drawn at their rectangles as they
        // stand, in child order, later ones over earlier ones.
        const int width = static_cast<int>(w->rect.right - w->rect.left);
        const int height = static_cast<int>(w->rect.bottom - w->rect.top);
        Canvas c(width, height);
        c.fill(RECT{0, 0, width, height}, kFace);
        for (HWND child : w->children) {
            const platform::Window* item = platform::desktop().window(child);
            if (item == nullptr || !item->visible)
                continue;
            const RECT r = item->rect;
            const DWORD type = item->style & BS_TYPEMASK;
            switch (item->kind) {
            case DlgItemKind::Static:
                c.text(r, item->text, kText,
                       ((item->style & SS_CENTER) != 0 ? DT_CENTER : DT_LEFT) | DT_VCENTER | DT_SINGLELINE);
                break;
            case DlgItemKind::Button:
                if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
                    // A 12-pixel square centred on the item's height: top 10, bottom 30 gives mid
                    // 20 and a box from 14 to 26, with the label starting 4 pixels past it.
                    const int mid = (r.top + r.bottom) / 2;
                    const RECT box{r.left, mid - 6, r.left + 12, mid + 6};
                    c.fill(box, RGB(255, 255, 255));
                    c.frame(box, kEdge);
                    if (item->check == BST_CHECKED)
                        c.fill(RECT{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, kText);
                    c.text(RECT{r.left + 16, r.top, r.right, r.bottom}, item->text, kText);
                } else {
                    c.fill(r, RGB(225, 225, 225));
                    // The default push button is framed in the highlight colour, the others in the
                    // edge colour.
                    c.frame(r, type == BS_DEFPUSHBUTTON ? kHighlight : kEdge);
                    c.text(r, item->text, kText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                }
                break;
            case DlgItemKind::Edit:
                c.fill(r, RGB(255, 255, 255));
                c.frame(r, kEdge);
                c.text(RECT{r.left + 3, r.top, r.right - 3, r.bottom}, item->text, kText);
                break;
            case DlgItemKind::ListView: {
                c.fill(r, RGB(255, 255, 255));
                c.frame(r, kEdge);
                int y = r.top + 2;
                for (const auto& entry : item->items) {
                    // Rows are 16 pixels from 2 below the top, and a row that does not fit whole
                    // is dropped: an item from 0 to 50 shows rows at 2, 18 and 34, since one at 50
                    // would end at 66.
                    if (y + 16 > r.bottom)
                        break;
                    c.text(RECT{r.left + 4, y, r.right - 4, y + 16}, (entry.checked ? "[x] " : "[ ] ") + entry.text,
                           kText);
                    y += 16;
                }
                break;
            }
            }
        }
        mPopup.show(c.pixels());
    }

    HWND mHandle;
    Popup mPopup;
    bool mEnded = false;
};

} // namespace

std::unique_ptr<TemplateDialog> makeTemplateDialog(EditorWindow& owner, HWND handle)
{
    const platform::Window* w = platform::desktop().window(handle);
    if (w == nullptr)
        return nullptr;
    // At least 40 by 30, centred on the editor's window: a centre of (500, 400) and a 200 by 100
    // dialog put it at (400, 350).
    const int width = std::max(40, static_cast<int>(w->rect.right - w->rect.left));
    const int height = std::max(30, static_cast<int>(w->rect.bottom - w->rect.top));
    int cx = 0, cy = 0;
    centreOf(static_cast<Display*>(owner.display()), static_cast<::Window>(owner.window()), &cx, &cy);
    auto dialog =
        std::make_unique<ScreenTemplateDialog>(owner, handle, cx - width / 2, cy - height / 2, width, height, w->text);
    // A popup that did not show gives no dialog, so the dialog layer gets no action for it.
    if (!dialog->ok())
        return nullptr;
    return dialog;
}

} // namespace platform::x11
