// Windows, dialogs from templates, controls, message boxes and string resources over the desktop model.
#include "Desktop.h"
#include "Win32.h"

#include <algorithm>
#include <cstring>
#include <utility>

using platform::desktop;
using platform::DialogAction;
using platform::DialogActionKind;
using platform::DlgItemKind;
using platform::quoteText;
using platform::Window;

// Emulates part of the Win32 user API over the in-memory model returned by desktop(): windows,
// dialogs built from templates, controls, message boxes and string resources. Each visible effect
// is written to the user interface transcript. A dialog is created as one Window plus one child
// per template item, and its procedure gets WM_INITDIALOG before it is shown. DialogBoxParamA then
// asks the user interface for each next scripted action and delivers it as WM_COMMAND, WM_CLOSE or
// WM_TIMER, until EndDialog marks the dialog ended or no action is left. Failures are reported
// through the desktop's lastError field. Windows are looked up again by handle after callbacks
// instead of through pointers held across them.
DWORD GetLastError()
{
    return desktop().lastError;
}
void SetLastError(DWORD error)
{
    desktop().lastError = error;
}
DWORD GetCurrentProcessId()
{
    return desktop().processId();
}

namespace {

// How many bytes of `text` fit a buffer of `size` characters with its NUL, without splitting a UTF-8 character.
std::size_t fitting(std::string_view text, int size)
{
    // A size of zero or less leaves no room even for the NUL, so nothing fits.
    if (size <= 0)
        return 0;
    // At most size-1 bytes are taken, which leaves room for the terminator; for example "abcdef"
    // with size 4 gives n = 3.
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    // Only when the text is cut, n steps back over UTF-8 continuation bytes (10xxxxxx) so the cut
    // lands on the start of a character. For example, "aé" is 61 C3 A9; with size 3, n starts at
    // 2, text[2] is A9, so n drops to 1 and only "a" is copied.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    return n;
}

// Resolves a handle in the desktop model and, when no live window matches, sets
// ERROR_INVALID_WINDOW_HANDLE and returns null.
Window* validWindow(HWND handle)
{
    Window* w = desktop().window(handle);
    if (w == nullptr)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Returns the first child of the dialog, in creation order, whose control id matches. An unknown
// dialog or id leaves ERROR_INVALID_WINDOW_HANDLE as the last error.
Window* dialogItem(HWND dialog, int id)
{
    Window* d = validWindow(dialog);
    if (d == nullptr)
        return nullptr;
    // Children whose handles no longer resolve are skipped, and the search goes on past them.
    for (HWND c : d->children)
        if (Window* w = desktop().window(c); w != nullptr && w->id == id)
            return w;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

// Formats a rectangle for transcript lines; for example {10, 20, 110, 70} gives
// "(10,20)-(110,70)".
std::string rectText(const RECT& r)
{
    // Built by appending: GCC 12 warns wrongly on a literal concatenated with a string in release builds.
    std::string text = "(";
    text.append(std::to_string(r.left)).append(",").append(std::to_string(r.top)).append(")-(");
    text.append(std::to_string(r.right)).append(",").append(std::to_string(r.bottom)).append(")");
    return text;
}

// Names an item in a dialog's first-show listing. A button's name comes from its BS_ type bits,
// and a static's from its low five style bits, where SS_BLACKFRAME reads as a frame.
const char* kindName(const Window& w)
{
    switch (w.kind) {
    case DlgItemKind::Button:
        switch (w.style & BS_TYPEMASK) {
        case BS_DEFPUSHBUTTON:
            return "default button";
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            return "check box";
        default:
            return "button";
        }
    case DlgItemKind::Static:
        return (w.style & 0x1F) == SS_BLACKFRAME ? "frame" : "static";
    case DlgItemKind::Edit:
        return "edit";
    case DlgItemKind::ListView:
        return "list";
    }
    // Reached only for a kind value outside the enumerators handled above.
    return "?";
}

// Only plain and automatic check boxes count, so other button types read as unchecked through
// IsDlgButtonChecked.
bool isCheckBox(const Window& w)
{
    const auto type = w.style & BS_TYPEMASK;
    return w.kind == DlgItemKind::Button && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
}

// Writes one transcript line per list row; for example, checked row 3 with text abc is recorded as
// "    [x] 3" followed by the quoted text.
void recordListItem(const Window& list, std::size_t index)
{
    const auto& item = list.items[index];
    desktop().ui().record("    [" + std::string(item.checked ? "x" : " ") + "] " + std::to_string(index) + " " +
                          quoteText(item.text));
}

// What a person sees when a window appears; a dialog's items the first time it shows.
void setVisible(Window& w, bool visible)
{
    auto& d = desktop();
    // Setting the state a window already has records nothing, so repeated show or hide calls add
    // no transcript lines.
    if (w.visible == visible)
        return;
    w.visible = visible;
    if (!visible) {
        d.ui().record("hide " + d.describe(w));
        return;
    }
    d.ui().record("show " + d.describe(w) + " " + quoteText(w.text) + " at " + rectText(w.rect));
    // Only dialogs list their items, and only on the first show; showing again after a hide
    // records just the show line.
    if (!w.isDialog || w.shownOnce)
        return;
    w.shownOnce = true;
    for (HWND c : w.children) {
        const Window* item = d.window(c);
        if (item == nullptr)
            continue;
        std::string line = "  item " + std::to_string(item->id) + " " + kindName(*item);
        if (isCheckBox(*item))
            line += item->check == BST_CHECKED ? " [x]" : " [ ]";
        // Frames and lists print no text. A list prints its row count instead, followed by one
        // line for each row.
        if (item->kind != DlgItemKind::ListView && (item->style & 0x1F) != SS_BLACKFRAME)
            line += " " + quoteText(item->text);
        if (item->kind == DlgItemKind::ListView)
            line += " " + std::to_string(item->items.size()) + " items";
        d.ui().record(line);
        if (item->kind == DlgItemKind::ListView)
            for (std::size_t i = 0; i < item->items.size(); ++i)
                recordListItem(*item, i);
    }
}

// Holds the shared work of modal and modeless creation: it finds the template in the current
// language, converts it to pixels, creates the dialog and its items, and sends WM_INITDIALOG
// before any show. It returns null with the last error set when the owner is bad or the template
// is missing.
HWND createDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param, bool modal)
{
    auto& d = desktop();
    // A null owner is allowed, but a non-null one must be a live window; validWindow sets the
    // error otherwise.
    if (owner != nullptr && validWindow(owner) == nullptr)
        return nullptr;
    const auto* tmpl = d.resources().dialog(instance, templateName, d.language());
    if (tmpl == nullptr) {
        // Tells a module that is not loaded apart from a loaded module that lacks the template.
        SetLastError(d.resources().module(instance) == nullptr ? ERROR_MOD_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Dialog units follow the template font's average character size.
    const int baseX = std::max(1, (tmpl->pointSize * 6 + 4) / 8);
    // Each base is rounded to the nearest whole pixel by adding 4 before dividing by 8, and is
    // kept at least 1; an 8-point template gives baseX = (48+4)/8 = 6 and baseY = (104+4)/8 = 13.
    const int baseY = std::max(1, (tmpl->pointSize * 13 + 4) / 8);
    // Horizontal units are quarters of baseX and vertical units are eighths of baseY, truncated;
    // with bases 6 and 13, 100 horizontal units are 150 pixels and 40 vertical units are 65
    // pixels.
    auto px = [&](int dlu) { return dlu * baseX / 4; };
    auto py = [&](int dlu) { return dlu * baseY / 8; };

    Window w;
    w.isDialog = true;
    w.modal = modal;
    w.proc = proc;
    w.owner = owner;
    w.style = tmpl->style;
    w.text = tmpl->caption != nullptr ? tmpl->caption : "";
    // An integer template id becomes the dialog id, which is what the script prompt is given. A
    // named template gets -1, and when it has no caption its name becomes the text.
    w.id = IS_INTRESOURCE(templateName) ? static_cast<int>(reinterpret_cast<std::uintptr_t>(templateName)) : -1;
    if (w.id < 0)
        w.text = tmpl->caption != nullptr ? tmpl->caption : templateName;
    const int width = px(tmpl->cx);
    const int height = py(tmpl->cy);
    int left = px(tmpl->x);
    int top = py(tmpl->y);
    // DS_CENTER centres the dialog on the screen and ignores the template position. Otherwise the
    // position is taken from the owner's top-left corner, or from the screen origin when there is
    // no owner.
    if (tmpl->style & DS_CENTER) {
        left = (d.screenWidth() - width) / 2;
        top = (d.screenHeight() - height) / 2;
    } else if (const Window* o = d.window(owner)) {
        left += o->rect.left;
        top += o->rect.top;
    }
    w.rect = {left, top, left + width, top + height};
    // The Window is moved into the model, so from here on the dialog is reached only through its
    // handle.
    const HWND dialog = d.createWindow(std::move(w));
    for (const auto& item : tmpl->items) {
        Window c;
        c.parent = dialog;
        c.id = item.id;
        c.kind = item.kind;
        c.style = item.style;
        c.text = item.text != nullptr ? item.text : "";
        c.visible = true;
        // Item rectangles stay relative to the dialog, and GetWindowRect adds the parent's origin.
        // The far edge is converted from one sum of units, so it is not the near edge plus a
        // separately rounded size.
        c.rect = {px(item.x), py(item.y), px(item.x + item.cx), py(item.y + item.cy)};
        const HWND child = d.createWindow(std::move(c));
        d.window(dialog)->children.push_back(child);
    }
    d.ui().record("create " + d.describe(dialog) + " owner " + d.describe(owner) + " language " +
                  std::to_string(d.language()));
    HWND first = nullptr;
    // WM_INITDIALOG's wParam is the first item in template order, or null when the template has no
    // items.
    if (const Window* dw = d.window(dialog); dw != nullptr && !dw->children.empty())
        first = dw->children.front();
    if (proc != nullptr)
        proc(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The procedure may have ended or destroyed the dialog during WM_INITDIALOG, so the window is
    // looked up again. Only a template with WS_VISIBLE shows here.
    if (Window* dw = d.window(dialog); dw != nullptr && !dw->ended && (dw->style & WS_VISIBLE))
        setVisible(*dw, true);
    return dialog;
}

// Sends WM_COMMAND with the id in the low word and BN_CLICKED in the high word; a dialog without a
// procedure gets nothing.
void sendCommand(HWND dialog, int id, HWND control)
{
    Window* w = desktop().window(dialog);
    if (w != nullptr && w->proc != nullptr)
        w->proc(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// The click is recorded for any item, but only buttons act on it. An automatic check box toggles
// before the command is sent, so the procedure already reads the new state.
void clickItem(HWND dialog, Window& item)
{
    auto& d = desktop();
    d.ui().record("click " + d.describe(item));
    if (item.kind != DlgItemKind::Button)
        return;
    if ((item.style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        item.check = item.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        d.ui().record("check " + d.describe(item) + " = " + std::to_string(item.check));
    }
    sendCommand(dialog, item.id, item.handle);
}

// Turns one scripted action into the messages that a person's input would cause. An unknown item
// id or a wrong item kind is reported as a script error, and the action is then dropped.
void deliver(HWND dialog, const DialogAction& action)
{
    auto& d = desktop();
    Window* dw = d.window(dialog);
    if (dw == nullptr)
        return;
    auto findItem = [&](int id) -> Window* {
        Window* item = dialogItem(dialog, id);
        if (item == nullptr)
            d.ui().reportError("no item " + std::to_string(id) + " in " + d.describe(dialog));
        return item;
    };
    switch (action.kind) {
    case DialogActionKind::Click:
        if (Window* item = findItem(action.id))
            clickItem(dialog, *item);
        break;
    case DialogActionKind::Check:
        // A Check action clicks only when the wanted state differs from the current one, so "check
        // 5 1" on a box that is already checked sends no command.
        if (Window* item = findItem(action.id)) {
            if (!isCheckBox(*item))
                d.ui().reportError(d.describe(*item) + " is not a check box");
            else if ((item->check == BST_CHECKED) != (action.state != 0))
                clickItem(dialog, *item);
        }
        break;
    case DialogActionKind::ListCheck:
        if (Window* item = findItem(action.id)) {
            // The row is set directly and the procedure is not told; the index must lie within the
            // list's current row count.
            if (item->kind != DlgItemKind::ListView || action.index < 0 ||
                static_cast<std::size_t>(action.index) >= item->items.size()) {
                d.ui().reportError("no list item " + std::to_string(action.index) + " in " + d.describe(*item));
                break;
            }
            item->items[action.index].checked = action.state != 0;
            d.ui().record("list check " + d.describe(*item) + " [" + std::to_string(action.index) +
                          "] = " + std::to_string(action.state != 0 ? 1 : 0));
        }
        break;
    // WM_CLOSE returning zero counts as unhandled. The dialog is looked up again before the Cancel
    // command because the procedure may have ended or destroyed it.
    case DialogActionKind::Close:
        d.ui().record("close " + d.describe(dialog));
        // The dialog manager's default for an unhandled close is the Cancel command.
        if (dw->proc == nullptr || dw->proc(dialog, WM_CLOSE, 0, 0) == 0)
            if (Window* still = d.window(dialog); still != nullptr && !still->ended)
                sendCommand(dialog, IDCANCEL, nullptr);
        break;
    case DialogActionKind::Escape:
        d.ui().record("esc " + d.describe(dialog));
        // Escape always sends IDCANCEL with no control handle, whether or not the dialog has a
        // Cancel button.
        sendCommand(dialog, IDCANCEL, nullptr);
        break;
    case DialogActionKind::Enter: {
        d.ui().record("enter " + d.describe(dialog));
        // The default push button takes Enter; a dialog without one gets IDOK, as the dialog manager sends it.
        int id = IDOK;
        HWND control = nullptr;
        // Children are scanned in creation order, and the first BS_DEFPUSHBUTTON supplies both the
        // id and the handle.
        for (HWND c : dw->children)
            if (const Window* item = d.window(c); item != nullptr && item->kind == DlgItemKind::Button &&
                                                  (item->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                id = item->id;
                control = c;
                break;
            }
        sendCommand(dialog, id, control);
        break;
    }
    case DialogActionKind::Timer:
        d.ui().record("timer " + std::to_string(action.id) + " " + d.describe(dialog));
        // The timer message is sent whether or not SetTimer registered that id.
        if (dw->proc != nullptr)
            dw->proc(dialog, WM_TIMER, static_cast<WPARAM>(action.id), 0);
        break;
    }
}

} // namespace

// Runs a modal dialog through the scripted action loop until it is ended, then sends WM_DESTROY
// and removes it. It returns the value given to EndDialog, or -1 when creation fails or the script
// runs out.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    auto& d = desktop();
    const HWND dialog = createDialog(instance, templateName, owner, proc, param, true);
    if (dialog == nullptr)
        return -1;
    // A modal dialog shows once its initialisation is done, whatever its style says.
    if (Window* w = d.window(dialog); w != nullptr && !w->ended)
        setVisible(*w, true);
    // The name is taken before the loop because the window no longer exists when the final line is
    // recorded.
    const std::string name = d.describe(dialog);
    // The window is fetched again after each delivery, so the loop also stops if a callback
    // destroyed the dialog.
    for (Window* w = d.window(dialog); w != nullptr && !w->ended; w = d.window(dialog)) {
        const auto action = d.ui().nextDialogAction(dialog, w->id);
        if (!action) {
            // Nobody is left to answer: the dialog closes rather than waiting for ever.
            w->ended = true;
            w->result = -1;
            SetLastError(ERROR_CANCELLED);
            break;
        }
        deliver(dialog, *action);
    }
    INT_PTR result = -1;
    // If the dialog is already gone, the result stays -1 and no WM_DESTROY is sent.
    if (Window* w = d.window(dialog)) {
        result = w->result;
        if (w->proc != nullptr)
            w->proc(dialog, WM_DESTROY, 0, 0);
        d.destroyWindow(dialog);
    }
    d.ui().record("end " + name + " = " + std::to_string(result));
    return result;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    return createDialog(instance, templateName, owner, proc, param, false);
}

// A modal dialog is only marked ended, and DialogBoxParamA's loop then tears it down. A modeless
// one is merely hidden and lives on until DestroyWindow. The call fails for child controls and for
// windows that are not dialogs.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    Window* w = validWindow(dialog);
    if (w == nullptr || !w->isDialog)
        return FALSE;
    w->result = result;
    if (w->modal)
        w->ended = true;
    else
        setVisible(*w, false);
    return TRUE;
}

// Only top-level windows can be destroyed, and child controls return FALSE. Owned windows are
// destroyed first, recursively, after being found through the current z-order.
BOOL DestroyWindow(HWND window)
{
    auto& d = desktop();
    Window* w = validWindow(window);
    if (w == nullptr || w->parent != nullptr)
        return FALSE;
    // The owned handles are collected before any is destroyed, because each recursive destroy
    // changes the z-order being walked.
    std::vector<HWND> owned;
    for (HWND h : d.zOrder())
        if (const Window* o = d.window(h); o != nullptr && o->owner == window)
            owned.push_back(h);
    for (HWND h : owned)
        DestroyWindow(h);
    if (w->isDialog && w->proc != nullptr)
        w->proc(window, WM_DESTROY, 0, 0);
    d.ui().record("destroy " + d.describe(window));
    d.destroyWindow(window);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return desktop().window(window) != nullptr ? TRUE : FALSE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    Window* w = dialogItem(dialog, id);
    return w != nullptr ? w->handle : nullptr;
}

// Top-level windows have no control id here and give 0.
int GetDlgCtrlID(HWND control)
{
    Window* w = validWindow(control);
    return w != nullptr && w->parent != nullptr ? w->id : 0;
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    auto& d = desktop();
    Window* w = validWindow(window);
    if (w == nullptr)
        return FALSE;
    w->text = text != nullptr ? text : "";
    d.ui().record("text " + d.describe(*w) + " = " + quoteText(w->text));
    return TRUE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    Window* w = dialogItem(dialog, id);
    return w != nullptr ? SetWindowTextA(w->handle, text) : FALSE;
}

// Returns the number of bytes copied, which is never more than size-1, and cuts on a UTF-8
// character boundary through fitting.
int GetWindowTextA(HWND window, LPSTR buffer, int size)
{
    Window* w = validWindow(window);
    if (w == nullptr || buffer == nullptr || size <= 0)
        return 0;
    const auto n = fitting(w->text, size);
    std::memcpy(buffer, w->text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// An unknown item still empties the caller's buffer when one is given.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size)
{
    Window* w = dialogItem(dialog, id);
    if (w == nullptr) {
        if (buffer != nullptr && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(w->handle, buffer, size));
}

// Any button kind is accepted, not only check boxes, and the value is stored as given without a
// range check.
BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    auto& d = desktop();
    Window* w = dialogItem(dialog, id);
    if (w == nullptr || w->kind != DlgItemKind::Button)
        return FALSE;
    w->check = check;
    d.ui().record("check " + d.describe(*w) + " = " + std::to_string(check));
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    Window* w = dialogItem(dialog, id);
    return w != nullptr && isCheckBox(*w) ? w->check : BST_UNCHECKED;
}

// Only the topmost, not-topmost and top insert positions change the z-order; any other insertAfter
// handle leaves it alone. SWP_NOMOVE keeps the position and SWP_NOSIZE keeps the width and height.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto& d = desktop();
    Window* w = validWindow(window);
    if (w == nullptr)
        return FALSE;
    std::string line = "setpos " + d.describe(*w);
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) {
            d.setTopmost(window, true);
            line += " topmost";
        } else if (insertAfter == HWND_NOTOPMOST) {
            d.setTopmost(window, false);
            line += " not-topmost";
        } else if (insertAfter == HWND_TOP) {
            d.raise(window);
            line += " top";
        }
    }
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        // Shifting right and bottom by the same offset keeps the size; for example
        // (10,10)-(110,60) moved to x 50, y 0 becomes (50,0)-(150,50).
        r.right += x - r.left;
        r.bottom += y - r.top;
        r.left = x;
        r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // The new size is measured from the left and top that were just set.
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE))
        line += " to " + rectText(r);
    if (flags & SWP_NOREDRAW)
        line += " no-redraw";
    w->rect = r;
    d.ui().record(line);
    // Show and hide come after the move, so the show line reports the new rectangle; when both
    // flags are given the window ends hidden.
    if (flags & SWP_SHOWWINDOW)
        setVisible(*w, true);
    if (flags & SWP_HIDEWINDOW)
        setVisible(*w, false);
    return TRUE;
}

// Maps onto SetWindowPos without any z-order change, and a false repaint only adds the no-redraw
// marker to the transcript.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// Any command other than SW_HIDE shows the window. The return value is the previous visibility,
// not success.
BOOL ShowWindow(HWND window, int command)
{
    Window* w = validWindow(window);
    if (w == nullptr)
        return FALSE;
    const BOOL was = w->visible ? TRUE : FALSE;
    setVisible(*w, command != SW_HIDE);
    return was;
}

BOOL IsWindowVisible(HWND window)
{
    const Window* w = desktop().window(window);
    return w != nullptr && w->visible ? TRUE : FALSE;
}

// A control's rectangle is stored relative to its parent, so the parent's origin is added to give
// screen coordinates.
BOOL GetWindowRect(HWND window, RECT* rect)
{
    auto& d = desktop();
    Window* w = validWindow(window);
    if (w == nullptr || rect == nullptr)
        return FALSE;
    *rect = w->rect;
    if (const Window* p = d.window(w->parent)) {
        rect->left += p->rect.left;
        rect->right += p->rect.left;
        rect->top += p->rect.top;
        rect->bottom += p->rect.top;
    }
    return TRUE;
}

// Walks a copy of the z-order, so callbacks that create or destroy windows do not disturb the
// walk, and handles destroyed meanwhile are skipped. A FALSE from the callback stops the walk, but
// the function still returns TRUE.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param)
{
    if (proc == nullptr)
        return FALSE;
    const auto order = desktop().zOrder();
    for (HWND h : order)
        if (desktop().window(h) != nullptr && !proc(h, param))
            break;
    return TRUE;
}

// The thread id returned is 1 for a live window and 0 otherwise, and an unknown handle also stores
// 0 as the process id.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId)
{
    const Window* w = validWindow(window);
    if (processId != nullptr)
        *processId = w != nullptr ? w->processId : 0;
    return w != nullptr ? 1 : 0;
}

// Only the DWLP_USER slot is stored and its previous value returned; any other index returns 0 and
// changes nothing.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    Window* w = validWindow(window);
    if (w == nullptr || index != DWLP_USER)
        return 0;
    return std::exchange(w->user, value);
}

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    Window* w = validWindow(window);
    return w != nullptr && index == DWLP_USER ? w->user : 0;
}

// Only the id is kept, and the interval and callback are ignored. WM_TIMER comes only from
// scripted Timer actions.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT, void*)
{
    Window* w = validWindow(window);
    if (w == nullptr)
        return 0;
    w->timers.insert(id);
    return id;
}

// Killing an id that was never set still records a line, marked "(not set)", and returns FALSE.
BOOL KillTimer(HWND window, UINT_PTR id)
{
    auto& d = desktop();
    Window* w = validWindow(window);
    if (w == nullptr)
        return FALSE;
    const bool existed = w->timers.erase(id) != 0;
    d.ui().record("kill timer " + std::to_string(id) + " of " + d.describe(*w) + (existed ? "" : " (not set)"));
    return existed ? TRUE : FALSE;
}

namespace {

// Handles list-view messages for one list control. wParam is read as a row or column index, and
// messages not handled here return 0.
LRESULT listMessage(Window& list, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& d = desktop();
    const auto index = static_cast<std::size_t>(wParam);
    const bool valid = index < list.items.size();
    switch (message) {
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        // Replaces the whole extended style with lParam and returns the old one.
        return static_cast<LRESULT>(std::exchange(list.exStyle, static_cast<DWORD>(lParam)));
    case LVM_INSERTCOLUMNA: {
        const auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
        if (column == nullptr)
            return -1;
        const int width = (column->mask & LVCF_WIDTH) ? column->cx : 0;
        // An index past the end appends; for example, inserting at 9 into two columns places the
        // column at 2 and returns 2.
        const auto at = std::min(index, list.columns.size());
        list.columns.insert(list.columns.begin() + static_cast<std::ptrdiff_t>(at), width);
        d.ui().record("column " + d.describe(list) + " width " + std::to_string(width));
        return static_cast<LRESULT>(at);
    }
    case LVM_INSERTITEMA: {
        const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (item == nullptr || item->iItem < 0)
            return -1;
        platform::ListItem entry;
        if ((item->mask & LVIF_TEXT) && item->pszText != nullptr)
            entry.text = item->pszText;
        if (item->mask & LVIF_STATE)
            entry.checked = ((item->state & item->stateMask & LVIS_STATEIMAGEMASK) >> 12) == 2;
        // As with columns, an iItem past the end appends, and the return value is where the row
        // went.
        const auto at = std::min(static_cast<std::size_t>(item->iItem), list.items.size());
        list.items.insert(list.items.begin() + static_cast<std::ptrdiff_t>(at), entry);
        d.ui().record("list add " + d.describe(list) + " [" + std::to_string(at) + "] " + quoteText(entry.text));
        return static_cast<LRESULT>(at);
    }
    case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(list.items.size());
    case LVM_GETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lParam);
        // A bad row index returns -1 before the buffer is checked, while a missing or empty buffer
        // returns 0.
        if (!valid)
            return -1;
        if (item == nullptr || item->pszText == nullptr || item->cchTextMax <= 0)
            return 0;
        const auto& text = list.items[index].text;
        const auto n = fitting(text, item->cchTextMax);
        std::memcpy(item->pszText, text.data(), n);
        item->pszText[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (item == nullptr || !(item->stateMask & LVIS_STATEIMAGEMASK))
            return FALSE;
        // Here stateMask only has to include the state image bits; the state bits themselves are
        // read without masking.
        const bool checked = ((item->state & LVIS_STATEIMAGEMASK) >> 12) == 2;
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            // An index of -1 addresses every item.
            if (i != index && wParam != static_cast<WPARAM>(-1))
                continue;
            list.items[i].checked = checked;
            d.ui().record("list check " + d.describe(list) + " [" + std::to_string(i) +
                          "] = " + std::to_string(checked ? 1 : 0));
        }
        // An out-of-range index changes nothing and returns FALSE, unless it is -1.
        return valid || wParam == static_cast<WPARAM>(-1) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE:
        if (!valid)
            return 0;
        // Reports image 2 for checked rows and image 1 for unchecked ones, filtered by the mask in
        // lParam.
        return static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(list.items[index].checked ? 2 : 1) &
                                    static_cast<UINT>(lParam));
    case LVM_DELETEALLITEMS:
        list.items.clear();
        d.ui().record("list clear " + d.describe(list));
        return TRUE;
    }
    return 0;
}

} // namespace

// Text and button messages are handled for any window. Other messages go to list controls that
// have a parent, then to a dialog's procedure, and otherwise return 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = validWindow(window);
    if (w == nullptr)
        return 0;
    switch (message) {
    case WM_SETTEXT:
        return SetWindowTextA(window, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT:
        // wParam carries the buffer size in characters, as in GetWindowTextA.
        return GetWindowTextA(window, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        // This is the byte length of the stored text, which for UTF-8 can exceed the number of
        // characters.
        return static_cast<LRESULT>(w->text.size());
    case BM_GETCHECK:
        return w->kind == DlgItemKind::Button ? w->check : 0;
    case BM_SETCHECK:
        if (w->kind == DlgItemKind::Button)
            w->check = static_cast<UINT>(wParam);
        return 0;
    case BFFM_SETSELECTIONA:
        // Only windows flagged as folder browsers take a selection, and a null path is ignored.
        if (w->isFolderBrowser && lParam != 0) {
            w->selection = reinterpret_cast<LPCSTR>(lParam);
            desktop().ui().record("browse select " + quoteText(w->selection));
        }
        return 0;
    default:
        break;
    }
    if (w->kind == DlgItemKind::ListView && w->parent != nullptr)
        return listMessage(*w, message, wParam, lParam);
    if (w->isDialog && w->proc != nullptr)
        return w->proc(window, message, wParam, lParam);
    return 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = dialogItem(dialog, id);
    return w != nullptr ? SendMessageA(w->handle, message, wParam, lParam) : 0;
}

// Only the screen width and height are known; any other metric reads 0.
int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return desktop().screenWidth();
    case SM_CYSCREEN:
        return desktop().screenHeight();
    }
    return 0;
}

// Records the box, then asks the user interface for the answer. With no answer it takes the safest
// button: Cancel for OK/Cancel, No for Yes/No, and OK for anything else.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    auto& d = desktop();
    const std::string body = text != nullptr ? text : "";
    const std::string title = caption != nullptr ? caption : "";
    const char* buttons = "OK";
    int safest = IDOK;
    // Other button types are listed as OK in the transcript but are still passed to the interface
    // with their full type.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = "OK Cancel";
        safest = IDCANCEL;
        break;
    case MB_YESNO:
        buttons = "Yes No";
        safest = IDNO;
        break;
    }
    const char* icon = "";
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        icon = " error";
        break;
    case MB_ICONWARNING:
        icon = " warning";
        break;
    case MB_ICONINFORMATION:
        icon = " information";
        break;
    }
    d.ui().record("messagebox owner " + d.describe(owner) + " caption " + quoteText(title) + " text " +
                  quoteText(body) + " [" + buttons + "]" + icon);
    const auto answer = d.ui().messageBox(body, title, type);
    const int result = answer.value_or(safest);
    // Indexed by the standard result ids 1 (IDOK) to 7 (IDNO); anything outside that range prints
    // "?".
    static const char* const names[] = {"?", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
    d.ui().record(std::string("messagebox answer ") + (result >= 1 && result <= 7 ? names[result] : "?"));
    return result;
}

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    const HMODULE m = desktop().resources().find(moduleName);
    if (m == nullptr)
        SetLastError(ERROR_MOD_NOT_FOUND);
    return m;
}

// The buffer is emptied first, so a missing string leaves it empty. The return value is the byte
// count, and the text is cut the same way GetWindowTextA cuts it.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = '\0';
    const char* s = desktop().resources().string(instance, id, desktop().language());
    if (s == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const auto n = fitting(s, size);
    std::memcpy(buffer, s, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
