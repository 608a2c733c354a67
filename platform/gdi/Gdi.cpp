#include "GdiInternal.h"

#include "Desktop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

namespace platform::gdi {

namespace {

// Editors drawn on several threads (a host may give each editor a thread of its own) share these: they change under
// this lock. Only editors' threads draw; the audio thread never does.
std::mutex& gdiLock()
{
    static std::mutex lock;
    return lock;
}

std::map<HWND, Surface*>& windowSurfaces()
{
    static std::map<HWND, Surface*> map;
    return map;
}

struct LogState
{
    std::atomic<bool> enabled{false};
    std::vector<std::string> lines;
};

LogState& logState()
{
    static LogState state;
    return state;
}

std::string hex(COLORREF c)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

} // namespace

// ---- surfaces -------------------------------------------------------------------------------------------------

Surface::Surface(int width, int height, std::uint32_t fillPixel)
{
    resize(width, height, fillPixel);
}

void Surface::resize(int width, int height, std::uint32_t fillPixel)
{
    mWidth = std::max(0, width);
    mHeight = std::max(0, height);
    mPixels.assign(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), fillPixel);
}

void Surface::fill(std::uint32_t p)
{
    std::fill(mPixels.begin(), mPixels.end(), p);
}

std::uint32_t Surface::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    return mPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x)];
}

void Surface::setPixel(int x, int y, std::uint32_t p)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    mPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x)] = p;
}

void attachWindowSurface(HWND window, Surface* surface)
{
    {
        const std::lock_guard hold(gdiLock());
        windowSurfaces()[window] = surface;
    }
    if (platform::Window* w = platform::desktop().window(window))
        w->surface = surface;
}

void detachWindowSurface(HWND window)
{
    {
        const std::lock_guard hold(gdiLock());
        windowSurfaces().erase(window);
    }
    if (platform::Window* w = platform::desktop().window(window))
        w->surface = nullptr;
}

Surface* windowSurface(HWND window)
{
    const std::lock_guard hold(gdiLock());
    auto it = windowSurfaces().find(window);
    return it != windowSurfaces().end() ? it->second : nullptr;
}

Surface* bitmapSurface(HBITMAP bitmap)
{
    return bitmap != nullptr && bitmap->kind == ObjectKind::Bitmap ? &static_cast<Bitmap*>(bitmap)->pixels : nullptr;
}

HBITMAP createBitmap(const Surface& pixels)
{
    auto* b = new Bitmap;
    b->pixels = pixels;
    return b;
}

Surface* dcSurface(HDC dc)
{
    return dc != nullptr ? dc->target() : nullptr;
}

void DrawLog::enable(bool on)
{
    logState().enabled = on;
}

bool DrawLog::enabled()
{
    return logState().enabled;
}

void DrawLog::clear()
{
    const std::lock_guard hold(gdiLock());
    logState().lines.clear();
}

const std::vector<std::string>& DrawLog::lines()
{
    return logState().lines;
}

void DrawLog::add(std::string line)
{
    if (!logState().enabled)
        return;
    const std::lock_guard hold(gdiLock());
    logState().lines.push_back(std::move(line));
}

std::vector<std::string> DrawLog::matching(const std::string& prefix)
{
    std::vector<std::string> out;
    const std::lock_guard hold(gdiLock());
    for (const auto& l : logState().lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            out.push_back(l);
    return out;
}

// ---- device context helpers -------------------------------------------------------------------------------------

Surface* DeviceContext::target()
{
    if (window != nullptr)
        return windowSurface(window);
    if (bitmap != nullptr)
        return &bitmap->pixels;
    return nullptr;
}

void DeviceContext::plot(int x, int y, std::uint32_t p)
{
    // Logical to device coordinates, then the clip, then the surface.
    const int dx = x + origin.x;
    const int dy = y + origin.y;
    if (hasClip && (dx < clip.left || dx >= clip.right || dy < clip.top || dy >= clip.bottom))
        return;
    if (Surface* s = target())
        s->setPixel(dx, dy, p);
}

void DeviceContext::fillSpan(int left, int top, int right, int bottom, std::uint32_t p)
{
    Surface* s = target();
    if (s == nullptr)
        return;
    int l = left + origin.x, t = top + origin.y, r = right + origin.x, b = bottom + origin.y;
    if (hasClip) {
        l = std::max<int>(l, clip.left);
        t = std::max<int>(t, clip.top);
        r = std::min<int>(r, clip.right);
        b = std::min<int>(b, clip.bottom);
    }
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, s->width());
    b = std::min(b, s->height());
    for (int y = t; y < b; ++y) {
        std::uint32_t* row = s->row(y);
        for (int x = l; x < r; ++x)
            row[x] = p;
    }
}

namespace {

// The stock objects are never deleted.
Pen gStockBlackPen{PS_SOLID, 1, RGB(0, 0, 0), true};
Pen gStockWhitePen{PS_SOLID, 1, RGB(255, 255, 255), true};
Pen gStockNullPen{PS_NULL, 1, 0, true};
Brush gStockWhiteBrush{BS_SOLID, RGB(255, 255, 255), true};
Brush gStockBlackBrush{BS_SOLID, RGB(0, 0, 0), true};
Brush gStockNullBrush{BS_NULL, 0, true};

void initDc(DeviceContext* dc)
{
    dc->pen = &gStockBlackPen;
    dc->brush = &gStockWhiteBrush;
    dc->font = defaultFont();
}

// A line of the pen's width through the points of a Bresenham walk that stops before (x1, y1).
void drawLine(DeviceContext* dc, int x0, int y0, int x1, int y1)
{
    const Pen* pen = dc->pen;
    if (pen == nullptr || pen->style == PS_NULL)
        return;
    const std::uint32_t p = Surface::fromColorRef(pen->color);
    const int w = std::max(1, pen->width);
    const int lo = -(w - 1) / 2, hi = w / 2;
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
    int step = 0;
    while (x != x1 || y != y1) {
        const bool on = pen->style == PS_SOLID || (pen->style == PS_DASH ? (step % 24) < 18 : (step % 2) == 0);
        if (on) {
            if (w == 1)
                dc->plot(x, y, p);
            else
                dc->fillSpan(x + lo, y + lo, x + hi + 1, y + hi + 1, p);
        }
        ++step;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void normalise(int& a, int& b)
{
    if (a > b)
        std::swap(a, b);
}

Surface* sourceOf(HDC src)
{
    return src != nullptr ? src->target() : nullptr;
}

} // namespace

} // namespace platform::gdi

using namespace platform::gdi;

// ---- device contexts --------------------------------------------------------------------------------------------

HDC GetDC(HWND window)
{
    auto* dc = new DeviceContext;
    dc->window = window;
    initDc(dc);
    return dc;
}

int ReleaseDC(HWND /*window*/, HDC dc)
{
    delete dc;
    return dc != nullptr ? 1 : 0;
}

HDC CreateCompatibleDC(HDC /*dc*/)
{
    auto* dc = new DeviceContext;
    initDc(dc);
    dc->bitmap = &dc->defaultBitmap;
    dc->defaultBitmap.pixels.resize(1, 1);
    return dc;
}

BOOL DeleteDC(HDC dc)
{
    delete dc;
    return dc != nullptr;
}

// ---- objects ----------------------------------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color)
{
    return new Pen{style, width, color, false};
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    if (pen == nullptr)
        return nullptr;
    return new Pen{static_cast<int>(pen->lopnStyle), static_cast<int>(pen->lopnWidth.x), pen->lopnColor, false};
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return new Brush{BS_SOLID, color, false};
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (brush == nullptr)
        return nullptr;
    return new Brush{brush->lbStyle, brush->lbColor, false};
}

HBITMAP CreateCompatibleBitmap(HDC /*dc*/, int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    auto* b = new Bitmap;
    b->pixels.resize(width, height);
    return b;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    normalise(left, right);
    normalise(top, bottom);
    return new Region{RECT{left, top, right, bottom}};
}

HGDIOBJ GetStockObject(int index)
{
    switch (index) {
    case WHITE_BRUSH:
        return &gStockWhiteBrush;
    case BLACK_BRUSH:
        return &gStockBlackBrush;
    case NULL_BRUSH:
        return &gStockNullBrush;
    case WHITE_PEN:
        return &gStockWhitePen;
    case BLACK_PEN:
        return &gStockBlackPen;
    case NULL_PEN:
        return &gStockNullPen;
    default:
        return nullptr;
    }
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (dc == nullptr || object == nullptr)
        return nullptr;
    HGDIOBJ previous = nullptr;
    switch (object->kind) {
    case ObjectKind::Pen:
        previous = dc->pen;
        dc->pen = static_cast<Pen*>(object);
        break;
    case ObjectKind::Brush:
        previous = dc->brush;
        dc->brush = static_cast<Brush*>(object);
        break;
    case ObjectKind::Font:
        previous = dc->font;
        dc->font = static_cast<Font*>(object);
        break;
    case ObjectKind::Bitmap:
        if (dc->window != nullptr)
            return nullptr;
        previous = dc->bitmap;
        dc->bitmap = static_cast<Bitmap*>(object);
        break;
    case ObjectKind::Region:
        SelectClipRgn(dc, object);
        return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(SIMPLEREGION));
    }
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (object == nullptr || object->stock)
        return object != nullptr;
    delete object;
    return TRUE;
}

// ---- state ------------------------------------------------------------------------------------------------------

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    if (dc == nullptr)
        return 0;
    return std::exchange(dc->textColor, color);
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    if (dc == nullptr)
        return 0;
    return std::exchange(dc->bkColor, color);
}

int SetBkMode(HDC dc, int mode)
{
    if (dc == nullptr)
        return 0;
    return std::exchange(dc->bkMode, mode);
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous)
{
    if (dc == nullptr)
        return FALSE;
    if (previous != nullptr)
        *previous = dc->origin;
    dc->origin = POINT{x, y};
    return TRUE;
}

int SelectClipRgn(HDC dc, HRGN region)
{
    if (dc == nullptr)
        return ERROR;
    if (region == nullptr) {
        dc->hasClip = false;
        DrawLog::add("SelectClipRgn none");
        return SIMPLEREGION;
    }
    if (region->kind != ObjectKind::Region)
        return ERROR;
    dc->hasClip = true;
    dc->clip = static_cast<Region*>(region)->rect;
    const RECT& r = dc->clip;
    DrawLog::add("SelectClipRgn " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                 std::to_string(r.right) + "," + std::to_string(r.bottom));
    return r.left >= r.right || r.top >= r.bottom ? NULLREGION : SIMPLEREGION;
}

// ---- drawing ----------------------------------------------------------------------------------------------------

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    if (dc == nullptr)
        return FALSE;
    if (previous != nullptr)
        *previous = dc->position;
    dc->position = POINT{x, y};
    DrawLog::add("MoveToEx " + std::to_string(x) + "," + std::to_string(y));
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    if (dc == nullptr)
        return FALSE;
    if (DrawLog::enabled()) {
        const Pen* pen = dc->pen;
        DrawLog::add("LineTo " + std::to_string(x) + "," + std::to_string(y) + " pen=" +
                     (pen != nullptr && pen->style != PS_NULL ? hex(pen->color) + "/" + std::to_string(pen->width)
                                                              : std::string("none")));
    }
    drawLine(dc, dc->position.x, dc->position.y, x, y);
    dc->position = POINT{x, y};
    return dc->target() != nullptr;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    if (dc == nullptr)
        return FALSE;
    normalise(left, right);
    normalise(top, bottom);
    DrawLog::add("Rectangle " + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
                 std::to_string(bottom));
    if (dc->brush != nullptr && dc->brush->style == BS_SOLID)
        dc->fillSpan(left, top, right, bottom, Surface::fromColorRef(dc->brush->color));
    if (dc->pen != nullptr && dc->pen->style != PS_NULL && right > left && bottom > top) {
        const std::uint32_t p = Surface::fromColorRef(dc->pen->color);
        const int w = std::max(1, dc->pen->width);
        // The outline lies inside the rectangle.
        dc->fillSpan(left, top, right, std::min(bottom, top + w), p);
        dc->fillSpan(left, std::max(top, bottom - w), right, bottom, p);
        dc->fillSpan(left, top, std::min(right, left + w), bottom, p);
        dc->fillSpan(std::max(left, right - w), top, right, bottom, p);
    }
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (dc == nullptr || rect == nullptr || brush == nullptr || brush->kind != ObjectKind::Brush)
        return 0;
    const auto* b = static_cast<const Brush*>(brush);
    DrawLog::add("FillRect " + std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                 std::to_string(rect->right) + "," + std::to_string(rect->bottom) + " brush=" + hex(b->color));
    if (b->style == BS_SOLID)
        dc->fillSpan(rect->left, rect->top, rect->right, rect->bottom, Surface::fromColorRef(b->color));
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (dc == nullptr || rect == nullptr || brush == nullptr || brush->kind != ObjectKind::Brush)
        return 0;
    const auto* b = static_cast<const Brush*>(brush);
    DrawLog::add("FrameRect " + std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                 std::to_string(rect->right) + "," + std::to_string(rect->bottom) + " brush=" + hex(b->color));
    const int l = rect->left, t = rect->top, r = rect->right, btm = rect->bottom;
    if (b->style != BS_SOLID || r <= l || btm <= t)
        return 1;
    const std::uint32_t p = Surface::fromColorRef(b->color);
    dc->fillSpan(l, t, r, t + 1, p);
    dc->fillSpan(l, btm - 1, r, btm, p);
    dc->fillSpan(l, t, l + 1, btm, p);
    dc->fillSpan(r - 1, t, r, btm, p);
    return 1;
}

BOOL Polygon(HDC dc, const POINT* points, int count)
{
    if (dc == nullptr || points == nullptr || count < 2)
        return FALSE;
    if (DrawLog::enabled()) {
        std::string line = "Polygon";
        char point[32];
        for (int i = 0; i < count; ++i) {
            std::snprintf(point, sizeof point, " %d,%d", static_cast<int>(points[i].x), static_cast<int>(points[i].y));
            line.append(point);
        }
        DrawLog::add(line);
    }
    // Alternate fill: a pixel is inside when its centre crosses an odd number of edges to its left.
    if (dc->brush != nullptr && dc->brush->style == BS_SOLID && count >= 3) {
        const std::uint32_t p = Surface::fromColorRef(dc->brush->color);
        LONG minY = points[0].y, maxY = points[0].y;
        for (int i = 1; i < count; ++i) {
            minY = std::min(minY, points[i].y);
            maxY = std::max(maxY, points[i].y);
        }
        std::vector<double> xs;
        for (int y = minY; y < maxY; ++y) {
            const double cy = y + 0.5;
            xs.clear();
            for (int i = 0; i < count; ++i) {
                const POINT& a = points[i];
                const POINT& b = points[(i + 1) % count];
                if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy))
                    xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
                const int x0 = static_cast<int>(std::ceil(xs[k] - 0.5));
                const int x1 = static_cast<int>(std::ceil(xs[k + 1] - 0.5));
                dc->fillSpan(x0, y, x1, y + 1, p);
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        const POINT& a = points[i];
        const POINT& b = points[(i + 1) % count];
        drawLine(dc, a.x, a.y, b.x, b.y);
    }
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    if (dc == nullptr)
        return static_cast<COLORREF>(-1);
    dc->plot(x, y, Surface::fromColorRef(color));
    return color;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    Surface* s = dc != nullptr ? dc->target() : nullptr;
    if (s == nullptr)
        return static_cast<COLORREF>(-1);
    return Surface::toColorRef(s->pixel(x + dc->origin.x, y + dc->origin.y));
}

namespace {

BOOL blit(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
          bool keyed, std::uint32_t key)
{
    Surface* s = sourceOf(src);
    if (dst == nullptr || s == nullptr || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return FALSE;
    const int ox = srcX + src->origin.x, oy = srcY + src->origin.y;
    for (int j = 0; j < height; ++j) {
        const int sy = oy + static_cast<int>(static_cast<long long>(j) * srcHeight / height);
        if (sy < 0 || sy >= s->height())
            continue;
        for (int i = 0; i < width; ++i) {
            const int sx = ox + static_cast<int>(static_cast<long long>(i) * srcWidth / width);
            if (sx < 0 || sx >= s->width())
                continue;
            const std::uint32_t p = s->pixel(sx, sy);
            if (!keyed || p != key)
                dst->plot(x + i, y + j, p);
        }
    }
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD /*rop*/)
{
    DrawLog::add("BitBlt " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                 std::to_string(height) + " from " + std::to_string(srcX) + "," + std::to_string(srcY));
    return blit(dst, x, y, width, height, src, srcX, srcY, width, height, false, 0);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD /*rop*/)
{
    DrawLog::add("StretchBlt " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                 std::to_string(height) + " from " + std::to_string(srcX) + "," + std::to_string(srcY) + "," +
                 std::to_string(srcWidth) + "," + std::to_string(srcHeight));
    return blit(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, false, 0);
}

BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT transparent)
{
    DrawLog::add("TransparentBlt " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                 std::to_string(height) + " from " + std::to_string(srcX) + "," + std::to_string(srcY) +
                 " key=" + hex(transparent));
    return blit(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, true,
                Surface::fromColorRef(transparent));
}
