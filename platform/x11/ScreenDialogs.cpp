#include "ScreenDialogs.h"

#include "Desktop.h"
#include "Gdi.h"
#include "Surface.h"
#include "XErrorTrap.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace platform::x11 {

namespace {

using platform::gdi::Surface;

constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(150, 150, 150);
constexpr COLORREF kHighlight = RGB(0, 120, 215);
constexpr COLORREF kHighlightText = RGB(255, 255, 255);
constexpr COLORREF kEdge = RGB(120, 120, 120);
constexpr int kRow = 20;
constexpr int kSeparatorRow = 8;

// Drawing through our own GDI layer, so menus and boxes use the same text as the editors.
class Canvas
{
public:
    Canvas(int width, int height)
    {
        mBitmap = platform::gdi::createBitmap(Surface(std::max(1, width), std::max(1, height), 0xF0F0F0));
        mDc = CreateCompatibleDC(nullptr);
        mOldBitmap = SelectObject(mDc, mBitmap);
        mFont = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        mOldFont = SelectObject(mDc, mFont);
        SetBkMode(mDc, TRANSPARENT);
    }
    ~Canvas()
    {
        SelectObject(mDc, mOldFont);
        SelectObject(mDc, mOldBitmap);
        DeleteDC(mDc);
        DeleteObject(mFont);
        DeleteObject(mBitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    void fill(RECT r, COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(mDc, &r, b);
        DeleteObject(b);
    }
    void frame(RECT r, COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        FrameRect(mDc, &r, b);
        DeleteObject(b);
    }
    void text(RECT r, const std::string& t, COLORREF c, UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE)
    {
        SetTextColor(mDc, c);
        DrawTextA(mDc, t.c_str(), static_cast<int>(t.size()), &r, format);
    }
    int width(const std::string& t)
    {
        SIZE s{};
        GetTextExtentPoint32A(mDc, t.c_str(), static_cast<int>(t.size()), &s);
        return s.cx;
    }
    const Surface& pixels() const { return *platform::gdi::bitmapSurface(mBitmap); }

private:
    HBITMAP mBitmap = nullptr;
    HDC mDc = nullptr;
    HFONT mFont = nullptr;
    HGDIOBJ mOldBitmap = nullptr;
    HGDIOBJ mOldFont = nullptr;
};

int textWidth(const std::string& t)
{
    Canvas probe(1, 1);
    return probe.width(t);
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    out.push_back(line);
    return out;
}

// A window of ours beside the editor's: a menu or a text field (override-redirect, at the pointer) or a box (a
// transient window of the host's top-level window).
class Popup
{
public:
    Popup(Display* d, int x, int y, int w, int h, bool overrideRedirect, ::Window transientFor,
          const std::string& title)
        : mDisplay(d), mWidth(w), mHeight(h)
    {
        const int screen = DefaultScreen(d);
        x = std::clamp(x, 0, std::max(0, DisplayWidth(d, screen) - w));
        y = std::clamp(y, 0, std::max(0, DisplayHeight(d, screen) - h));
        XSetWindowAttributes a{};
        a.override_redirect = overrideRedirect ? True : False;
        a.background_pixel = WhitePixel(d, screen);
        a.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | StructureNotifyMask;
        mWindow = XCreateWindow(d, RootWindow(d, screen), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
        if (!overrideRedirect) {
            XStoreName(d, mWindow, title.c_str());
            if (transientFor != 0)
                XSetTransientForHint(d, mWindow, transientFor);
            mDelete = XInternAtom(d, "WM_DELETE_WINDOW", False);
            XSetWMProtocols(d, mWindow, &mDelete, 1);
            XSizeHints* hints = XAllocSizeHints();
            hints->flags = PPosition | PMinSize | PMaxSize;
            hints->x = x;
            hints->y = y;
            hints->min_width = hints->max_width = w;
            hints->min_height = hints->max_height = h;
            XSetWMNormalHints(d, mWindow, hints);
            XFree(hints);
        }
        XMapRaised(d, mWindow);
        // Wait until it shows, so the grabs and the focus take.
        for (XEvent e;;) {
            XWindowEvent(d, mWindow, StructureNotifyMask, &e);
            if (e.type == MapNotify)
                break;
        }
        XGrabPointer(d, mWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
        XGrabKeyboard(d, mWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (!overrideRedirect)
            XSetInputFocus(d, mWindow, RevertToParent, CurrentTime);
    }
    ~Popup()
    {
        XUngrabPointer(mDisplay, CurrentTime);
        XUngrabKeyboard(mDisplay, CurrentTime);
        XDestroyWindow(mDisplay, mWindow);
        XSync(mDisplay, False);
    }
    Popup(const Popup&) = delete;
    Popup& operator=(const Popup&) = delete;

    void show(const Surface& s)
    {
        XWindowAttributes wa{};
        XGetWindowAttributes(mDisplay, mWindow, &wa);
        const int w = std::min(mWidth, s.width());
        const int h = std::min(mHeight, s.height());
        auto* data = static_cast<char*>(std::calloc(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 4));
        XImage* image = XCreateImage(mDisplay, wa.visual, static_cast<unsigned>(wa.depth), ZPixmap, 0, data,
                                     static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
        if (image == nullptr) {
            std::free(data);
            return;
        }
        const unsigned long masks[3] = {wa.visual->red_mask, wa.visual->green_mask, wa.visual->blue_mask};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = s.pixel(x, y);
                unsigned long v = 0;
                const unsigned channels[3] = {(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu};
                for (int c = 0; c < 3; ++c) {
                    unsigned long m = masks[c];
                    int shift = 0;
                    while (m != 0 && (m & 1) == 0) {
                        m >>= 1;
                        ++shift;
                    }
                    v |= ((static_cast<unsigned long>(channels[c]) * m / 255) << shift) & masks[c];
                }
                XPutPixel(image, x, y, v);
            }
        GC gc = XCreateGC(mDisplay, mWindow, 0, nullptr);
        XPutImage(mDisplay, mWindow, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XFreeGC(mDisplay, gc);
        XDestroyImage(image);
        XFlush(mDisplay);
    }
    ::Window window() const { return mWindow; }
    bool isClose(const XEvent& e) const
    {
        return e.type == ClientMessage && e.xclient.window == mWindow &&
               static_cast<Atom>(e.xclient.data.l[0]) == mDelete;
    }

private:
    Display* mDisplay;
    ::Window mWindow = 0;
    Atom mDelete = 0;
    int mWidth;
    int mHeight;
};

KeySym keyOf(XEvent& e, std::string* text = nullptr)
{
    char buffer[8] = {};
    KeySym sym = NoSymbol;
    const int n = XLookupString(&e.xkey, buffer, sizeof buffer, &sym, nullptr);
    if (text != nullptr)
        *text = n == 1 && static_cast<unsigned char>(buffer[0]) >= 32 && buffer[0] != 127 ? std::string(1, buffer[0])
                                                                                          : std::string();
    return sym;
}

// ---- popup menus --------------------------------------------------------------------------------------------------

struct MenuLayout
{
    struct Item
    {
        RECT rect;
        int index;
    };
    std::vector<Item> items;
    int width = 0;
    int height = 0;
};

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
std::vector<int> runMenu(Display* d, const std::vector<MenuEntry>& entries, int x, int y)
{
    if (entries.empty())
        return {};
    const MenuLayout l = layOut(entries);
    Popup popup(d, x, y, l.width, l.height, true, 0, "");
    int highlighted = -1;
    auto itemAt = [&](int px, int py) {
        for (const auto& item : l.items)
            if (px >= item.rect.left && px < item.rect.right && py >= item.rect.top && py < item.rect.bottom)
                return item.index;
        return -1;
    };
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
        const auto& r =
            std::find_if(l.items.begin(), l.items.end(), [&](const auto& it) { return it.index == index; })->rect;
        ::Window child = 0;
        int rx = 0, ry = 0;
        XTranslateCoordinates(d, popup.window(), DefaultRootWindow(d), r.right, r.top, &rx, &ry, &child);
        std::vector<int> inner = runMenu(d, e.submenu, rx, ry);
        // The submenu had the grabs; this menu takes them back.
        XGrabPointer(d, popup.window(), False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
        XGrabKeyboard(d, popup.window(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (inner.empty())
            return {};
        inner.insert(inner.begin(), index);
        return inner;
    };
    drawMenu(popup, entries, l, highlighted);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.xany.window != popup.window())
            continue;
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
        case ButtonPress:
            // A press outside the menu dismisses it.
            if (itemAt(e.xbutton.x, e.xbutton.y) < 0 &&
                (e.xbutton.x < 0 || e.xbutton.y < 0 || e.xbutton.x >= l.width || e.xbutton.y >= l.height))
                return {};
            break;
        case ButtonRelease: {
            const int i = itemAt(e.xbutton.x, e.xbutton.y);
            if (i >= 0 && choosable(entries[static_cast<std::size_t>(i)])) {
                auto chosen = choose(i);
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

// ---- message boxes and typed text ---------------------------------------------------------------------------------

struct BoxButton
{
    const char* text;
    int result;
};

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
    for (int wanted : {IDCANCEL, IDNO})
        for (const BoxButton& b : buttons)
            if (b.result == wanted)
                return wanted;
    return buttons.front().result;
}

// ---- our own file chooser, where the desktop has none ---------------------------------------------------------------

namespace fs = std::filesystem;

bool matchesFilter(const std::string& name, const std::string& patterns)
{
    std::size_t start = 0;
    while (start <= patterns.size()) {
        const std::size_t end = std::min(patterns.find(';', start), patterns.size());
        const std::string p = patterns.substr(start, end - start);
        if (!p.empty() && ::fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Folders on the left (".." first), the files the filter lets through on the right, a name field and OK/Cancel.
// A click on a folder opens it, a click on a file puts its name in the field; typing edits the field; Enter or OK
// takes the name (a folder's name opens it), Esc, Cancel or the close box cancel.
class Chooser
{
public:
    static constexpr int kW = 460, kH = 330, kListTop = 34, kRowH = 16, kRows = 14;
    static constexpr RECT kFolders{10, kListTop, 180, kListTop + kRows* kRowH + 4};
    static constexpr RECT kFiles{190, kListTop, kW - 10, kListTop + kRows* kRowH + 4};
    static constexpr RECT kName{60, kH - 66, kW - 10, kH - 46};
    static constexpr RECT kOk{kW - 170, kH - 36, kW - 95, kH - 13};
    static constexpr RECT kCancel{kW - 85, kH - 36, kW - 10, kH - 13};

    Chooser(const FileDialogRequest& request, std::string folder, bool pickFolder = false)
        : mRequest(request), mFolder(std::move(folder)), mName(request.proposedName), mPickFolder(pickFolder)
    {
        if (mFolder.empty() || !fs::is_directory(mFolder, mError))
            mFolder = fs::current_path(mError).string();
        list();
    }

    // The chosen full path, empty when cancelled.
    std::string run(Display* d, int x, int y, ::Window owner)
    {
        Popup window(d, x - kW / 2, y - kH / 2, kW, kH, false, owner,
                     mRequest.title.empty() ? (mRequest.save ? "Save As" : "Open") : mRequest.title);
        draw(window);
        int pressedButton = -1;
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
            if (window.isClose(e))
                return {};
            if (e.xany.window != window.window())
                continue;
            if (e.type == Expose) {
                draw(window);
            } else if (e.type == ButtonPress && (e.xbutton.button == 4 || e.xbutton.button == 5)) {
                const int step = e.xbutton.button == 4 ? -3 : 3;
                if (e.xbutton.x < kFolders.right)
                    mFolderTop =
                        std::clamp(mFolderTop + step, 0, std::max(0, static_cast<int>(mFolders.size()) - kRows));
                else
                    mFileTop = std::clamp(mFileTop + step, 0, std::max(0, static_cast<int>(mFiles.size()) - kRows));
                draw(window);
            } else if (e.type == ButtonPress && e.xbutton.button == 1) {
                const int px = e.xbutton.x, py = e.xbutton.y;
                pressedButton = inside(kOk, px, py) ? IDOK : (inside(kCancel, px, py) ? IDCANCEL : -1);
                if (const int row = rowAt(kFolders, py, mFolderTop);
                    inside(kFolders, px, py) && row >= 0 && row < static_cast<int>(mFolders.size())) {
                    open(mFolders[static_cast<std::size_t>(row)]);
                    draw(window);
                } else if (const int frow = rowAt(kFiles, py, mFileTop);
                           inside(kFiles, px, py) && frow >= 0 && frow < static_cast<int>(mFiles.size())) {
                    mName = mFiles[static_cast<std::size_t>(frow)];
                    draw(window);
                }
            } else if (e.type == ButtonRelease && e.xbutton.button == 1 && pressedButton >= 0) {
                const int px = e.xbutton.x, py = e.xbutton.y;
                const int released = inside(kOk, px, py) ? IDOK : (inside(kCancel, px, py) ? IDCANCEL : -1);
                if (released == pressedButton) {
                    if (released == IDCANCEL)
                        return {};
                    if (auto chosen = accept(); !chosen.empty())
                        return chosen;
                    draw(window);
                }
                pressedButton = -1;
            } else if (e.type == KeyPress) {
                std::string typed;
                const KeySym sym = keyOf(e, &typed);
                if (sym == XK_Escape)
                    return {};
                if (sym == XK_Return || sym == XK_KP_Enter) {
                    if (auto chosen = accept(); !chosen.empty())
                        return chosen;
                } else if (sym == XK_BackSpace) {
                    if (!mName.empty())
                        mName.pop_back();
                } else if (!typed.empty() && mName.size() < 1024) {
                    mName += typed;
                }
                draw(window);
            }
        }
    }

private:
    static bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
    static int rowAt(const RECT& r, int y, int top) { return y < r.top + 2 ? -1 : (y - r.top - 2) / kRowH + top; }

    void list()
    {
        mFolders.assign(1, "..");
        mFiles.clear();
        mFolderTop = mFileTop = 0;
        const std::string patterns =
            mRequest.filterIndex >= 0 && static_cast<std::size_t>(mRequest.filterIndex) < mRequest.filters.size()
                ? mRequest.filters[static_cast<std::size_t>(mRequest.filterIndex)].second
                : "*";
        std::vector<std::string> folders;
        for (fs::directory_iterator it(mFolder, fs::directory_options::skip_permission_denied, mError), end;
             !mError && it != end; it.increment(mError)) {
            const std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.')
                continue;
            std::error_code ec;
            if (it->is_directory(ec))
                folders.push_back(name);
            else if (!mPickFolder && matchesFilter(name, patterns))
                mFiles.push_back(name);
        }
        mError.clear();
        std::sort(folders.begin(), folders.end());
        std::sort(mFiles.begin(), mFiles.end());
        mFolders.insert(mFolders.end(), folders.begin(), folders.end());
    }

    void open(const std::string& name)
    {
        const fs::path next = name == ".." ? fs::path(mFolder).parent_path() : fs::path(mFolder) / name;
        if (!next.empty() && fs::is_directory(next, mError)) {
            mFolder = next.string();
            list();
        }
    }

    // The full path of the name in the field; a folder's name opens that folder instead. Choosing a folder, an
    // empty field takes the folder shown.
    std::string accept()
    {
        if (mName.empty())
            return mPickFolder ? mFolder : std::string();
        const fs::path typed(mName);
        const fs::path full = typed.is_absolute() ? typed : fs::path(mFolder) / typed;
        if (fs::is_directory(full, mError)) {
            if (mPickFolder)
                return full.lexically_normal().string();
            mFolder = full.lexically_normal().string();
            mName.clear();
            list();
            return {};
        }
        return full.string();
    }

    void draw(Popup& window)
    {
        Canvas c(kW, kH);
        c.fill(RECT{0, 0, kW, kH}, kFace);
        c.text(RECT{10, 8, kW - 10, 26}, mFolder, kText);
        auto listBox = [&](const RECT& r, const std::vector<std::string>& rows, int top, bool folders) {
            c.fill(r, RGB(255, 255, 255));
            c.frame(r, kEdge);
            for (int i = 0; i < kRows && top + i < static_cast<int>(rows.size()); ++i) {
                const std::string& row = rows[static_cast<std::size_t>(top + i)];
                const RECT line{r.left + 4, r.top + 2 + i * kRowH, r.right - 4, r.top + 2 + (i + 1) * kRowH};
                const bool lit = !folders && row == mName;
                if (lit)
                    c.fill(line, kHighlight);
                c.text(line, folders ? "[" + row + "]" : row, lit ? kHighlightText : kText);
            }
        };
        listBox(kFolders, mFolders, mFolderTop, true);
        listBox(kFiles, mFiles, mFileTop, false);
        c.text(RECT{10, kName.top, kName.left - 4, kName.bottom}, "Name:", kText);
        c.fill(kName, RGB(255, 255, 255));
        c.frame(kName, kEdge);
        c.text(RECT{kName.left + 4, kName.top, kName.right - 4, kName.bottom}, mName, kText);
        const int caret =
            std::min(static_cast<int>(kName.right) - 3, static_cast<int>(kName.left) + 4 + c.width(mName));
        c.fill(RECT{caret, kName.top + 3, caret + 1, kName.bottom - 3}, kText);
        for (auto [r, label] : {std::pair{kOk, mRequest.save ? "Save" : "Open"}, std::pair{kCancel, "Cancel"}}) {
            c.fill(r, RGB(225, 225, 225));
            c.frame(r, kEdge);
            c.text(r, label, kText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        window.show(c.pixels());
    }

    const FileDialogRequest& mRequest;
    std::string mFolder;
    std::string mName;
    std::vector<std::string> mFolders;
    std::vector<std::string> mFiles;
    int mFolderTop = 0;
    int mFileTop = 0;
    bool mPickFolder = false;
    std::error_code mError;
};

class Screen final : public ScreenInterface
{
public:
    explicit Screen(EditorWindow& owner) : mOwner(owner) {}
    ~Screen() override { mDialog.reset(); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void tidy() override
    {
        if (mDialog == nullptr)
            return;
        const platform::Window* w = platform::desktop().window(mDialogHandle);
        if (w == nullptr || w->ended) {
            ErrorTrap trap(display());
            mDialog.reset();
            mOwner.invalidate();
        }
    }

    // A modal dialog of the dialog manager, drawn from its window and items as they stand now; the person's
    // click on a button or check box, Enter, Esc or the close box is the next action. The dialog's timers fire
    // while nobody acts.
    std::optional<DialogAction> nextDialogAction(int dialogId) override
    {
        auto& desktop = platform::desktop();
        HWND handle = nullptr;
        for (HWND h : desktop.zOrder())
            if (const platform::Window* w = desktop.window(h);
                w != nullptr && w->isDialog && w->modal && !w->ended && w->id == dialogId && handle == nullptr)
                handle = h;
        if (handle == nullptr)
            return std::nullopt;
        Display* d = display();
        ErrorTrap trap(d);
        if (handle != mDialogHandle || mDialog == nullptr) {
            mDialog.reset();
            const platform::Window* w = desktop.window(handle);
            const int width = std::max(40, static_cast<int>(w->rect.right - w->rect.left));
            const int height = std::max(30, static_cast<int>(w->rect.bottom - w->rect.top));
            int cx = 0, cy = 0;
            centreOfEditor(&cx, &cy);
            mDialog =
                std::make_unique<Popup>(d, cx - width / 2, cy - height / 2, width, height, false, topLevel(), w->text);
            mDialogHandle = handle;
        }
        drawDialog();
        int pressed = -1;
        for (;;) {
            const platform::Window* w = desktop.window(handle);
            if (w == nullptr)
                return std::nullopt;
            if (XPending(d) == 0 && !w->timers.empty()) {
                pollfd p{ConnectionNumber(d), POLLIN, 0};
                if (::poll(&p, 1, 100) == 0)
                    return DialogAction{DialogActionKind::Timer, static_cast<int>(*w->timers.begin()), 0, 0};
            }
            XEvent e;
            XNextEvent(d, &e);
            if (mDialog->isClose(e))
                return DialogAction{DialogActionKind::Close, 0, 0, 0};
            if (e.xany.window != mDialog->window())
                continue;
            if (e.type == Expose) {
                drawDialog();
            } else if (e.type == ButtonPress && e.xbutton.button == 1) {
                pressed = itemAt(*w, e.xbutton.x, e.xbutton.y);
            } else if (e.type == ButtonRelease && e.xbutton.button == 1) {
                const int released = itemAt(*w, e.xbutton.x, e.xbutton.y);
                if (released >= 0 && released == pressed)
                    return DialogAction{DialogActionKind::Click, released, 0, 0};
                pressed = -1;
            } else if (e.type == KeyPress) {
                const KeySym sym = keyOf(e);
                if (sym == XK_Return || sym == XK_KP_Enter)
                    return DialogAction{DialogActionKind::Enter, 0, 0, 0};
                if (sym == XK_Escape)
                    return DialogAction{DialogActionKind::Escape, 0, 0, 0};
            }
        }
    }

    std::optional<int> messageBox(const std::string& text, const std::string& caption, UINT type) override
    {
        record("message box " + platform::quoteText(caption) + ": " + platform::quoteText(text));
        Display* d = display();
        ErrorTrap trap(d);
        const auto buttons = buttonsOf(type);
        const auto textLines = lines(text);
        int w = 0;
        for (const auto& line : textLines)
            w = std::max(w, textWidth(line));
        constexpr int kButtonW = 75, kButtonH = 23, kGap = 8;
        const int buttonsW = static_cast<int>(buttons.size()) * (kButtonW + kGap) - kGap;
        w = std::max(w, buttonsW) + 40;
        const int h = static_cast<int>(textLines.size()) * 16 + 30 + kButtonH + 20;
        int cx = 0, cy = 0;
        centreOfEditor(&cx, &cy);
        Popup box(d, cx - w / 2, cy - h / 2, w, h, false, topLevel(), caption);
        std::vector<RECT> rects;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const int left = (w - buttonsW) / 2 + static_cast<int>(i) * (kButtonW + kGap);
            rects.push_back(RECT{left, h - kButtonH - 14, left + kButtonW, h - 14});
        }
        int focus = 0;
        auto draw = [&] {
            Canvas c(w, h);
            c.fill(RECT{0, 0, w, h}, kFace);
            for (std::size_t i = 0; i < textLines.size(); ++i)
                c.text(RECT{20, 16 + static_cast<int>(i) * 16, w - 20, 32 + static_cast<int>(i) * 16}, textLines[i],
                       kText);
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                c.fill(rects[i], RGB(225, 225, 225));
                c.frame(rects[i], static_cast<int>(i) == focus ? kHighlight : kEdge);
                c.text(rects[i], buttons[i].text, kText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            }
            box.show(c.pixels());
        };
        draw();
        int pressed = -1;
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
            if (box.isClose(e))
                return finish(escapeAnswer(buttons));
            if (e.xany.window != box.window())
                continue;
            if (e.type == Expose) {
                draw();
            } else if (e.type == ButtonPress || e.type == ButtonRelease) {
                int hit = -1;
                for (std::size_t i = 0; i < rects.size(); ++i)
                    if (e.xbutton.x >= rects[i].left && e.xbutton.x < rects[i].right && e.xbutton.y >= rects[i].top &&
                        e.xbutton.y < rects[i].bottom)
                        hit = static_cast<int>(i);
                if (e.type == ButtonPress)
                    pressed = hit;
                else if (hit >= 0 && hit == pressed)
                    return finish(buttons[static_cast<std::size_t>(hit)].result);
            } else if (e.type == KeyPress) {
                const KeySym sym = keyOf(e);
                if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space)
                    return finish(buttons[static_cast<std::size_t>(focus)].result);
                if (sym == XK_Escape)
                    return finish(escapeAnswer(buttons));
                if (sym == XK_Tab || sym == XK_Right || sym == XK_Left) {
                    const int n = static_cast<int>(buttons.size());
                    focus = (focus + (sym == XK_Left ? n - 1 : 1)) % n;
                    draw();
                }
            }
        }
    }

    // The desktop's chooser (zenity, else kdialog), else ours.
    std::optional<FolderAnswer> browseForFolder(const std::string& selection) override
    {
        std::string start = selection;
        if (auto local = platform::desktop().drives().translate(start))
            start = local->string();
        std::string path;
        bool chosen = false;
        if (const std::string zenity = findProgram("zenity"); !zenity.empty()) {
            chosen =
                runChooser(zenity, {"zenity", "--file-selection", "--directory", "--filename=" + start + "/"}, &path);
        } else if (const std::string kdialog = findProgram("kdialog"); !kdialog.empty()) {
            chosen = runChooser(kdialog, {"kdialog", "--getexistingdirectory", start}, &path);
        } else {
            ErrorTrap trap(display());
            int cx = 0, cy = 0;
            centreOfEditor(&cx, &cy);
            FileDialogRequest request;
            request.title = "Browse for Folder";
            path = Chooser(request, start, true).run(display(), cx, cy, topLevel());
            chosen = !path.empty();
            mOwner.invalidate();
        }
        return FolderAnswer{chosen, true, chosen ? path : ""};
    }

    std::optional<MenuChoice> popupMenu(const std::vector<MenuEntry>& items, POINT /*at*/) override
    {
        record("menu on screen");
        ErrorTrap trap(display());
        // At the pointer, where the person clicked.
        int x = 0, y = 0;
        pointerOnRoot(&x, &y);
        auto positions = runMenu(display(), items, x + 1, y + 1);
        mOwner.invalidate();
        MenuChoice choice;
        choice.chosen = !positions.empty();
        choice.byPosition = true;
        choice.positions = std::move(positions);
        return choice;
    }

    std::optional<FileAnswer> fileDialog(const FileDialogRequest& request) override
    {
        std::string folder = request.folder;
        if (auto local = platform::desktop().drives().translate(folder))
            folder = local->string();
        const std::string start =
            folder.empty() ? request.proposedName : folder + (folder.back() == '/' ? "" : "/") + request.proposedName;
        std::vector<std::string> patterns;
        for (const auto& filter : request.filters) {
            std::string pattern = filter.second;
            std::replace(pattern.begin(), pattern.end(), ';', ' ');
            patterns.push_back(pattern);
        }
        FileAnswer answer;
        std::string path;
        if (const std::string zenity = findProgram("zenity"); !zenity.empty()) {
            std::vector<std::string> args{"zenity", "--file-selection"};
            if (request.save)
                args.insert(args.end(), {"--save", "--confirm-overwrite"});
            if (!request.title.empty())
                args.push_back("--title=" + request.title);
            if (!start.empty())
                args.push_back("--filename=" + start);
            for (std::size_t i = 0; i < request.filters.size(); ++i)
                args.push_back("--file-filter=" + request.filters[i].first + " | " + patterns[i]);
            answer.chosen = runChooser(zenity, args, &path);
        } else if (const std::string kdialog = findProgram("kdialog"); !kdialog.empty()) {
            std::string filter;
            for (std::size_t i = 0; i < request.filters.size(); ++i)
                filter += (i == 0 ? "" : "\n") + patterns[i] + "|" + request.filters[i].first;
            std::vector<std::string> args{"kdialog"};
            if (!request.title.empty())
                args.insert(args.end(), {"--title", request.title});
            args.insert(args.end(),
                        {request.save ? "--getsavefilename" : "--getopenfilename", start.empty() ? "." : start});
            if (!filter.empty())
                args.push_back(filter);
            answer.chosen = runChooser(kdialog, args, &path);
        } else {
            ErrorTrap trap(display());
            int cx = 0, cy = 0;
            centreOfEditor(&cx, &cy);
            path = Chooser(request, folder).run(display(), cx, cy, topLevel());
            answer.chosen = !path.empty();
            mOwner.invalidate();
        }
        answer.path = path;
        return answer;
    }

    std::optional<TypedText> typeText(const std::string& shownText) override
    {
        Display* d = display();
        ErrorTrap trap(d);
        int x = 0, y = 0;
        pointerOnRoot(&x, &y);
        constexpr int kW = 160, kH = 20;
        Popup field(d, x - kW / 2, y - kH / 2, kW, kH, true, 0, "");
        std::string text = shownText.substr(0, 255);
        auto draw = [&] {
            Canvas c(kW, kH);
            c.fill(RECT{0, 0, kW, kH}, RGB(255, 255, 255));
            c.frame(RECT{0, 0, kW, kH}, kEdge);
            c.text(RECT{4, 0, kW - 4, kH}, text, kText);
            const int caret = std::min(kW - 3, 4 + c.width(text));
            c.fill(RECT{caret, 3, caret + 1, kH - 3}, kText);
            field.show(c.pixels());
        };
        draw();
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.xany.window != field.window())
                continue;
            if (e.type == Expose) {
                draw();
            } else if (e.type == ButtonPress &&
                       (e.xbutton.x < 0 || e.xbutton.y < 0 || e.xbutton.x >= kW || e.xbutton.y >= kH)) {
                mOwner.invalidate();
                return TypedText{true, text}; // a click elsewhere ends the typing, as Enter does
            } else if (e.type == KeyPress) {
                std::string typed;
                const KeySym sym = keyOf(e, &typed);
                if (sym == XK_Return || sym == XK_KP_Enter) {
                    mOwner.invalidate();
                    return TypedText{true, text};
                }
                if (sym == XK_Escape) {
                    mOwner.invalidate();
                    return TypedText{false, shownText};
                }
                if (sym == XK_BackSpace && !text.empty())
                    text.pop_back();
                else if (!typed.empty() && text.size() < 255)
                    text += typed;
                draw();
            }
        }
    }

private:
    Display* display() const { return static_cast<Display*>(mOwner.display()); }

    // The id of the button or check box under the point, -1 for none.
    static int itemAt(const platform::Window& dialog, int x, int y)
    {
        for (HWND child : dialog.children)
            if (const platform::Window* c = platform::desktop().window(child);
                c != nullptr && c->visible && c->kind == DlgItemKind::Button && c->id >= 0 && x >= c->rect.left &&
                x < c->rect.right && y >= c->rect.top && y < c->rect.bottom)
                return c->id;
        return -1;
    }

    void drawDialog()
    {
        const platform::Window* w = platform::desktop().window(mDialogHandle);
        if (w == nullptr || mDialog == nullptr)
            return;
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
                    const int mid = (r.top + r.bottom) / 2;
                    const RECT box{r.left, mid - 6, r.left + 12, mid + 6};
                    c.fill(box, RGB(255, 255, 255));
                    c.frame(box, kEdge);
                    if (item->check == BST_CHECKED)
                        c.fill(RECT{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, kText);
                    c.text(RECT{r.left + 16, r.top, r.right, r.bottom}, item->text, kText);
                } else {
                    c.fill(r, RGB(225, 225, 225));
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
        mDialog->show(c.pixels());
    }

    int finish(int result)
    {
        mOwner.invalidate();
        return result;
    }

    void pointerOnRoot(int* x, int* y)
    {
        ::Window root = 0, child = 0;
        int wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display(), DefaultRootWindow(display()), &root, &child, x, y, &wx, &wy, &mask);
    }

    void centreOfEditor(int* x, int* y)
    {
        ::Window child = 0;
        XWindowAttributes wa{};
        const auto w = static_cast<::Window>(mOwner.window());
        XGetWindowAttributes(display(), w, &wa);
        XTranslateCoordinates(display(), w, DefaultRootWindow(display()), wa.width / 2, wa.height / 2, x, y, &child);
    }

    // The host's top-level window: the ancestor of the editor's window just below the root.
    ::Window topLevel()
    {
        ::Window w = static_cast<::Window>(mOwner.window());
        for (int depth = 0; depth < 32; ++depth) {
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned n = 0;
            if (XQueryTree(display(), w, &root, &parent, &children, &n) == 0)
                return 0;
            if (children != nullptr)
                XFree(children);
            if (parent == root || parent == 0)
                return w;
            w = parent;
        }
        return 0;
    }

    // The desktop's own chooser, started without a shell with a fixed argument list (the program's name first); the
    // chosen path is its output. False when cancelled or when it cannot start.
    bool runChooser(const std::string& program, std::vector<std::string> args, std::string* path)
    {
        if (program.empty())
            return false;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
        if (child == 0) {
            ::dup2(fds[1], 1);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string out;
        char buffer[512];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        mOwner.invalidate();
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty())
            return false;
        *path = out;
        return true;
    }

    static std::string findProgram(const std::string& name)
    {
        const char* path = std::getenv("PATH");
        std::string all = path != nullptr ? path : "/usr/bin:/bin";
        std::size_t start = 0;
        while (start <= all.size()) {
            const std::size_t end = std::min(all.find(':', start), all.size());
            const std::string candidate = all.substr(start, end - start) + "/" + name;
            if (end > start && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
        return {};
    }

    EditorWindow& mOwner;
    std::unique_ptr<Popup> mDialog;
    HWND mDialogHandle = nullptr;
};

} // namespace

std::unique_ptr<ScreenInterface> makeScreenInterface(EditorWindow& owner)
{
    return std::make_unique<Screen>(owner);
}

} // namespace platform::x11
