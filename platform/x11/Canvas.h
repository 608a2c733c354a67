// Internal to the X11 layer: drawing of our menus, boxes and dialogs through our own GDI layer, so they use the same
// text as the editors. Free of X headers.
#pragma once

#include "Gdi.h"
#include "Surface.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform::x11 {

// Colours shared by the menus, boxes and fields drawn through Canvas.
inline constexpr COLORREF kFace = RGB(240, 240, 240);
inline constexpr COLORREF kText = RGB(0, 0, 0);
inline constexpr COLORREF kGrey = RGB(150, 150, 150);
inline constexpr COLORREF kHighlight = RGB(0, 120, 215);
inline constexpr COLORREF kHighlightText = RGB(255, 255, 255);
inline constexpr COLORREF kEdge = RGB(120, 120, 120);
inline constexpr int kRow = 20;
inline constexpr int kSeparatorRow = 8;

// Drawing through our own GDI layer, so menus and boxes use the same text as the editors.
class Canvas
{
public:
    // Zero or negative sizes become 1, so there is always a bitmap; it starts filled with the face
    // colour, and text is drawn with a transparent background over whatever was filled.
    Canvas(int width, int height)
    {
        mBitmap =
            platform::gdi::createBitmap(platform::gdi::Surface(std::max(1, width), std::max(1, height), 0xF0F0F0));
        mDc = CreateCompatibleDC(nullptr);
        mOldBitmap = SelectObject(mDc, mBitmap);
        mFont = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        mOldFont = SelectObject(mDc, mFont);
        SetBkMode(mDc, TRANSPARENT);
    }
    // The old font and bitmap are put back before the DC goes, so the font and bitmap are no
    // longer selected when they are deleted.
    ~Canvas()
    {
        SelectObject(mDc, mOldFont);
        SelectObject(mDc, mOldBitmap);
        DeleteDC(mDc);
        DeleteObject(mFont);
        DeleteObject(mBitmap);
    }
    // Each canvas owns its DC, font and bitmap; a copy would free them twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    // Each call makes its own brush and deletes it before returning.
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
    // Measured with the canvas's own font, so widths match what text() draws.
    int width(const std::string& t)
    {
        SIZE s{};
        GetTextExtentPoint32A(mDc, t.c_str(), static_cast<int>(t.size()), &s);
        return s.cx;
    }
    const platform::gdi::Surface& pixels() const { return *platform::gdi::bitmapSurface(mBitmap); }

private:
    HBITMAP mBitmap = nullptr;
    HDC mDc = nullptr;
    HFONT mFont = nullptr;
    HGDIOBJ mOldBitmap = nullptr;
    HGDIOBJ mOldFont = nullptr;
};

// A 1x1 canvas is made only for its font; each call builds and frees a DC, font and bitmap.
inline int textWidth(const std::string& t)
{
    Canvas probe(1, 1);
    return probe.width(t);
}

// Splits on '\n' and drops every '\r'; the result always has at least one line: "" gives one empty
// line and "a\n" gives "a" and "".
inline std::vector<std::string> lines(const std::string& text)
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

} // namespace platform::x11
