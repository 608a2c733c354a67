// Message boxes (managed windows, modal to the host's window) and the field for typed text.
#include "Canvas.h"
#include "Dialogs.h"
#include "Popup.h"
#include "TextInput.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform::x11 {

using platform::TypedText;

namespace {

// A button of a message box: its label and the result runMessageBox returns when it is chosen.
struct BoxButton
{
    const char* text;
    int result;
};

// Only the bits under MB_TYPEMASK choose the buttons; any other value, 0 included, gives a lone
// OK, so the result always has at least one button.
std::vector<BoxButton> buttonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case 3: // Yes, No, Cancel
        return {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO:
        return {{"Yes", IDYES}, {"No", IDNO}};
    case 5: // Retry, Cancel
        return {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    default:
        return {{"OK", IDOK}};
    }
}

// The answer that Esc and the close box give: Cancel where there is one, else No, else OK.
int escapeAnswer(const std::vector<BoxButton>& buttons)
{
    // Cancel is looked for across every button before No is, so Yes, No, Cancel answers IDCANCEL
    // and Yes, No answers IDNO; front() always has an element because buttonsOf never returns an
    // empty list.
    for (int wanted : {IDCANCEL, IDNO})
        for (const BoxButton& b : buttons)
            if (b.result == wanted)
                return wanted;
    return buttons.front().result;
}

} // namespace

int runMessageBox(EditorWindow& owner, const std::string& text, const std::string& caption, UINT type)
{
    const auto buttons = buttonsOf(type);
    const auto textLines = lines(text);
    // The box is as wide as its widest text line or its button row, whichever is more, plus 40 for
    // the margins.
    int w = 0;
    for (const auto& line : textLines)
        w = std::max(w, textWidth(line));
    constexpr int kButtonW = 75, kButtonH = 23, kGap = 8;
    // Gaps fall only between buttons: two buttons take 2 * (75 + 8) - 8 = 158.
    const int buttonsW = static_cast<int>(buttons.size()) * (kButtonW + kGap) - kGap;
    w = std::max(w, buttonsW) + 40;
    // Each text line takes 16 rows, plus room for the margins and the button row; one line of text
    // gives 16 + 30 + 23 + 20 = 89.
    const int h = static_cast<int>(textLines.size()) * 16 + 30 + kButtonH + 20;
    int cx = 0, cy = 0;
    centreOf(static_cast<Display*>(owner.display()), static_cast<::Window>(owner.window()), &cx, &cy);
    Popup box(owner, PopupKind::Box, cx - w / 2, cy - h / 2, w, h, caption);
    // A box that could not be made answers as if it had been dismissed.
    if (!box.ok())
        return escapeAnswer(buttons);
    std::vector<RECT> rects;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The row is centred and sits 14 above the bottom edge; with w = 198 and two buttons the
        // first starts at (198 - 158) / 2 = 20 and the second at 20 + 83 = 103.
        const int left = (w - buttonsW) / 2 + static_cast<int>(i) * (kButtonW + kGap);
        rects.push_back(RECT{left, h - kButtonH - 14, left + kButtonW, h - 14});
    }
    // The index of the button that Enter and space choose; it starts on the first button.
    int focus = 0;
    // Every redraw paints the whole box afresh into a new canvas; it runs on Expose and on each
    // move of the focus.
    auto draw = [&] {
        Canvas c(w, h);
        c.fill(RECT{0, 0, w, h}, kFace);
        for (std::size_t i = 0; i < textLines.size(); ++i)
            c.text(RECT{20, 16 + static_cast<int>(i) * 16, w - 20, 32 + static_cast<int>(i) * 16}, textLines[i], kText);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            c.fill(rects[i], RGB(225, 225, 225));
            c.frame(rects[i], static_cast<int>(i) == focus ? kHighlight : kEdge);
            c.text(rects[i], buttons[i].text, kText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        box.show(c.pixels());
    };
    draw();
    // The button under the last press, -1 for none; a click counts only when its release lands on
    // the same button as its press.
    int pressed = -1;
    for (;;) {
        XEvent e;
        if (box.next(&e) != Wake::Event)
            return escapeAnswer(buttons);
        if (box.isClose(e))
            return escapeAnswer(buttons);
        if (e.type == Expose) {
            draw();
        } else if (e.type == ButtonPress || e.type == ButtonRelease) {
            int hit = -1;
            // Right and bottom edges are excluded, so a point on the shared border of two
            // rectangles hits at most one.
            for (std::size_t i = 0; i < rects.size(); ++i)
                if (e.xbutton.x >= rects[i].left && e.xbutton.x < rects[i].right && e.xbutton.y >= rects[i].top &&
                    e.xbutton.y < rects[i].bottom)
                    hit = static_cast<int>(i);
            if (e.type == ButtonPress)
                pressed = hit;
            else if (hit >= 0 && hit == pressed)
                return (buttons[static_cast<std::size_t>(hit)].result);
        } else if (e.type == KeyPress) {
            const KeySym sym = keyOf(e);
            if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space)
                return (buttons[static_cast<std::size_t>(focus)].result);
            if (sym == XK_Escape)
                return (escapeAnswer(buttons));
            if (sym == XK_Tab || sym == XK_Right || sym == XK_Left) {
                const int n = static_cast<int>(buttons.size());
                // Left adds n - 1 rather than subtracting 1, so the value never goes negative:
                // focus 0 of 3 buttons gives (0 + 2) % 3 = 2.
                focus = (focus + (sym == XK_Left ? n - 1 : 1)) % n;
                draw();
            }
        }
    }
}

platform::TypedText runTextField(EditorWindow& owner, const std::string& shownText, const std::optional<bool>* end)
{
    int x = 0, y = 0;
    // The field is centred on the pointer's position on the root window.
    pointerOnRoot(static_cast<Display*>(owner.display()), &x, &y);
    constexpr int kW = 160, kH = 20;
    // The field has the keys only while the person types into it.
    Popup field(owner, PopupKind::Field, x - kW / 2, y - kH / 2, kW, kH);
    // A field that could not be made hands back the shown text as not taken.
    if (!field.ok())
        return TypedText{false, shownText};
    TextInput input(static_cast<Display*>(owner.display()), field.window());
    // The starting text keeps the same 255 bound that typing keeps below.
    std::string text = utf8Prefix(shownText, 255);
    auto draw = [&] {
        Canvas c(kW, kH);
        c.fill(RECT{0, 0, kW, kH}, RGB(255, 255, 255));
        c.frame(RECT{0, 0, kW, kH}, kEdge);
        const std::string shown = drawableText(text);
        c.text(RECT{4, 0, kW - 4, kH}, shown, kText);
        // The caret follows the text but is clamped to kW - 3, so it stays inside the frame when
        // the text runs past the field.
        const int caret = std::min(kW - 3, 4 + c.width(shown));
        c.fill(RECT{caret, 3, caret + 1, kH - 3}, kText);
        field.show(c.pixels());
    };
    draw();
    // The owner's count of presses at the start; any change later means a click reached the
    // editor.
    const int presses = owner.pressesWhileModal();
    for (;;) {
        XEvent e;
        // The 50 ms wait makes each pass check `end` and the press count even when no event comes.
        const Wake wake = field.next(&e, 50);
        if (wake == Wake::Ended)
            return TypedText{false, shownText};
        // The owner's `end` is honoured before a click in the editor is.
        if (end != nullptr && end->has_value())
            return **end ? TypedText{true, text} : TypedText{false, shownText};
        // A click elsewhere in the editor ends the typing, as Enter does.
        if (owner.pressesWhileModal() != presses)
            return TypedText{true, text};
        // Timeouts, and events the input method took, go round again without drawing.
        if (wake != Wake::Event || input.filter(e))
            continue;
        if (e.type == Expose) {
            draw();
        } else if (e.type == FocusOut && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior &&
                   e.xfocus.detail != NotifyPointer) {
            return TypedText{true, text}; // the person went elsewhere: that ends the typing, as Enter does
        } else if (e.type == KeyPress) {
            std::string typed;
            const KeySym sym = input.key(e, &typed);
            if (sym == XK_Return || sym == XK_KP_Enter)
                return TypedText{true, text};
            if (sym == XK_Escape)
                return TypedText{false, shownText};
            // Text that would take the total past 255 bytes is dropped as a whole, not cut.
            if (sym == XK_BackSpace)
                eraseLastCharacter(text);
            else if (!typed.empty() && text.size() + typed.size() <= 255)
                text += typed;
            // Every key redraws, even one that changed nothing.
            draw();
        }
    }
}

} // namespace platform::x11
