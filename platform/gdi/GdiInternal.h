// The objects behind the GDI handles; shared by the drawing and the text files of this layer only.
#pragma once

#include "Gdi.h"
#include "Surface.h"

#include <string>

namespace platform::gdi {

enum class ObjectKind { Pen, Brush, Font, Region, Bitmap };

struct Object
{
    explicit Object(ObjectKind k, bool isStock = false) : kind(k), stock(isStock) {}
    virtual ~Object() = default;
    ObjectKind kind;
    bool stock;
};

struct Pen : Object
{
    Pen(int s, int w, COLORREF c, bool isStock) : Object(ObjectKind::Pen, isStock), style(s), width(w), color(c) {}
    int style;
    int width;
    COLORREF color;
};

struct Brush : Object
{
    Brush(UINT s, COLORREF c, bool isStock) : Object(ObjectKind::Brush, isStock), style(s), color(c) {}
    UINT style;
    COLORREF color;
};

struct Region : Object
{
    explicit Region(RECT r) : Object(ObjectKind::Region), rect(r) {}
    RECT rect;
};

struct Bitmap : Object
{
    Bitmap() : Object(ObjectKind::Bitmap) {}
    Surface pixels;
};

struct FontFace;

struct Font : Object
{
    Font() : Object(ObjectKind::Font) {}
    int pixelSize = 13; // the em size in pixels
    bool bold = false;
    std::string face;
};

Font* defaultFont();

struct DeviceContext
{
    HWND window = nullptr;    // a window's DC draws on the surface attached to that window
    Bitmap* bitmap = nullptr; // a memory DC draws on its selected bitmap
    Bitmap defaultBitmap;
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    bool hasClip = false;
    RECT clip{}; // device coordinates
    POINT origin{0, 0};
    POINT position{0, 0};

    Surface* target();
    // Logical coordinates; the origin, the clip and the surface bounds apply.
    void plot(int x, int y, std::uint32_t pixel);
    void fillSpan(int left, int top, int right, int bottom, std::uint32_t pixel);
};

} // namespace platform::gdi
