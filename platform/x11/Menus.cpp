// Popup menus at the pointer: one column per break, submenus to the right; the mouse or the arrow keys choose.
#include "Canvas.h"
#include "Dialogs.h"
#include "Popup.h"
#include "XErrorTrap.h"

#include <algorithm>
#include <vector>

namespace platform::x11 {

using platform::MenuEntry;

namespace {

// Row rectangles are in the popup window's own coordinates; width and height are the whole popup,
// margins included.
struct MenuLayout
{
    struct Item
    {
        RECT rect;
        // Index into the entries vector, not into items; separators get an item too, so every
        // entry has exactly one.
        int index;
    };
    std::vector<Item> items;
    int width = 0;
    int height = 0;
};

// A column or bar break starts a new column only when the current one already has rows, so a break
// on the first entry adds no empty column. Widths add up: columns of 100 and 80 give a popup 184
// wide, and the second column's rows start at x = 102.
MenuLayout layOut(const std::vector<MenuEntry>& entries)
{
    MenuLayout l;
    std::vector<int> columnWidths{0};
    std::vector<std::vector<std::pair<int, int>>> columns(1); // index, height
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const MenuEntry& e = entries[static_cast<std::size_t>(i)];
        if ((e.columnBreak || e.barBreak) && !columns.back().empty()) {
            columns.emplace_back();
            columnWidths.push_back(0);
        }
        columns.back().emplace_back(i, e.separator ? kSeparatorRow : kRow);
        // The 44 extra pixels cover the check mark area at the left and the arrow area at the
        // right that drawMenu places around the text.
        columnWidths.back() = std::max(columnWidths.back(), textWidth(e.text) + 44);
    }
    int x = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        int y = 2;
        for (auto [index, h] : columns[c]) {
            l.items.push_back({RECT{x + 2, y, x + 2 + columnWidths[c], y + h}, index});
            y += h;
        }
        l.height = std::max(l.height, y + 2);
        x += columnWidths[c];
    }
    l.width = x + 4;
    return l;
}

// The whole picture is drawn again on every call; a separator becomes a one-pixel grey line across
// the middle of its row, and a greyed row is never highlighted.
void drawMenu(Popup& popup, const std::vector<MenuEntry>& entries, const MenuLayout& l, int highlighted)
{
    Canvas c(l.width, l.height);
    c.fill(RECT{0, 0, l.width, l.height}, kFace);
    c.frame(RECT{0, 0, l.width, l.height}, kEdge);
    for (const auto& item : l.items) {
        const MenuEntry& e = entries[static_cast<std::size_t>(item.index)];
        RECT r = item.rect;
        if (e.separator) {
            c.fill(RECT{r.left + 4, (r.top + r.bottom) / 2, r.right - 4, (r.top + r.bottom) / 2 + 1}, kGrey);
            continue;
        }
        const bool lit = item.index == highlighted && !e.greyed;
        if (lit)
            c.fill(r, kHighlight);
        const COLORREF colour = e.greyed ? kGrey : (lit ? kHighlightText : kText);
        if (e.checked)
            c.text(RECT{r.left + 6, r.top, r.left + 20, r.bottom}, "x", colour);
        c.text(RECT{r.left + 22, r.top, r.right - 14, r.bottom}, e.text, colour);
        if (e.isSubmenu)
            c.text(RECT{r.right - 14, r.top, r.right - 4, r.bottom}, ">", colour);
    }
    popup.show(c.pixels());
}

bool choosable(const MenuEntry& e)
{
    return !e.separator && !e.greyed;
}

// The positions chosen in this menu and its submenus, empty when dismissed.
} // namespace

// Each call owns its own Popup, and a submenu is another runMenu call nested inside choose(), so
// one level is open per stack frame. The returned path lists entry indices from the outermost menu
// inward, for example {3, 1} for entry 1 of the submenu at entry 3.
std::vector<int> runMenu(EditorWindow& owner, const std::vector<MenuEntry>& entries, int x, int y)
{
    if (entries.empty())
        return {};
    Display* d = static_cast<Display*>(owner.display());
    const MenuLayout l = layOut(entries);
    Popup popup(owner, PopupKind::Menu, x, y, l.width, l.height);
    if (!popup.ok())
        return {};
    // -1 means no row is highlighted; lost is set when the pointer could not be taken back after a
    // submenu closed.
    int highlighted = -1;
    bool lost = false;
    // Returns -1 in the two-pixel margins as well as outside the popup.
    auto itemAt = [&](int px, int py) {
        for (const auto& item : l.items)
            if (px >= item.rect.left && px < item.rect.right && py >= item.rect.top && py < item.rect.bottom)
                return item.index;
        return -1;
    };
    // Wraps around and skips entries that cannot be chosen; if none can, the highlight stays
    // unchanged. With nothing highlighted, Down starts from -1 so it tries 0 first, and Up starts
    // from 0 so it tries n-1 first. For example, with n = 5 and step -1, (0 - 1 + 10) % 5 gives 4.
    // Adding n * 2 keeps the operand of % non-negative.
    auto move = [&](int step) {
        const int n = static_cast<int>(entries.size());
        for (int k = 1; k <= n; ++k) {
            const int i = ((highlighted < 0 ? (step > 0 ? -1 : 0) : highlighted) + step * k + n * 2) % n;
            if (choosable(entries[static_cast<std::size_t>(i)])) {
                highlighted = i;
                return;
            }
        }
    };
    auto choose = [&](int index) -> std::vector<int> {
        const MenuEntry& e = entries[static_cast<std::size_t>(index)];
        if (!e.isSubmenu)
            return {index};
        // The item is always found, because layOut pushes one item per entry.
        const auto& r =
            std::find_if(l.items.begin(), l.items.end(), [&](const auto& it) { return it.index == index; })->rect;
        ::Window child = 0;
        int rx = 0, ry = 0;
        {
            ErrorTrap trap(d);
            // The submenu opens at this row's top-right corner, converted to root coordinates.
            XTranslateCoordinates(d, popup.window(), DefaultRootWindow(d), r.right, r.top, &rx, &ry, &child);
        }
        std::vector<int> inner = runMenu(owner, e.submenu, rx, ry);
        if (inner.empty()) {
            // The submenu had the pointer; this menu takes it back, or closes when it cannot.
            if (!popup.holdPointer())
                lost = true;
            return {};
        }
        inner.insert(inner.begin(), index);
        return inner;
    };
    drawMenu(popup, entries, l, highlighted);
    for (;;) {
        // Checked before each wait, so a failed regrab in choose() closes this level on the next
        // pass.
        if (lost)
            return {};
        XEvent e;
        // Any wake other than an event (the editor closed, the link lost, a timeout) dismisses the
        // menu.
        if (popup.next(&e) != Wake::Event)
            return {};
        switch (e.type) {
        case Expose:
            drawMenu(popup, entries, l, highlighted);
            break;
        case MotionNotify: {
            const int i = itemAt(e.xmotion.x, e.xmotion.y);
            if (i != highlighted) {
                highlighted = i;
                drawMenu(popup, entries, l, highlighted);
            }
            break;
        }
        // The pointer is grabbed, so coordinates are relative to this popup even outside it; a
        // press inside the margins does nothing.
        case ButtonPress:
            // A press outside the menu dismisses it.
            if (itemAt(e.xbutton.x, e.xbutton.y) < 0 &&
                (e.xbutton.x < 0 || e.xbutton.y < 0 || e.xbutton.x >= l.width || e.xbutton.y >= l.height))
                return {};
            break;
        case ButtonRelease: {
            const int i = itemAt(e.xbutton.x, e.xbutton.y);
            // Choosing happens on release; releasing over a separator or a greyed row does
            // nothing.
            if (i >= 0 && choosable(entries[static_cast<std::size_t>(i)])) {
                auto chosen = choose(i);
                // A leaf always gives a one-element path. An empty result means a dismissed
                // submenu, and this level then stays open and is redrawn.
                if (!chosen.empty() || !entries[static_cast<std::size_t>(i)].isSubmenu)
                    return chosen;
                drawMenu(popup, entries, l, highlighted);
            }
            break;
        }
        case KeyPress: {
            const KeySym sym = keyOf(e);
            if (sym == XK_Escape)
                return {};
            if (sym == XK_Down || sym == XK_Up) {
                move(sym == XK_Down ? 1 : -1);
                drawMenu(popup, entries, l, highlighted);
            } else if ((sym == XK_Return || sym == XK_KP_Enter || sym == XK_Right) && highlighted >= 0 &&
                       choosable(entries[static_cast<std::size_t>(highlighted)])) {
                // Right only opens submenus, while Return and Enter choose either kind of entry.
                if (sym == XK_Right && !entries[static_cast<std::size_t>(highlighted)].isSubmenu)
                    break;
                auto chosen = choose(highlighted);
                if (!chosen.empty() || !entries[static_cast<std::size_t>(highlighted)].isSubmenu)
                    return chosen;
                drawMenu(popup, entries, l, highlighted);
            } else if (sym == XK_Left && x >= 0) {
                return {};
            }
            break;
        }
        default:
            break;
        }
    }
}

} // namespace platform::x11
