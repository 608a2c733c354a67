// A small raster painter for the artwork: anti-aliased shapes drawn straight into a surface, and text through the
// GDI layer's FreeType fonts on the same pixels.
#pragma once

#include "Gdi.h"
#include "Surface.h"

#include <cstdint>
#include <string>

namespace artgen {

using Rgb = std::uint32_t; // 0xRRGGBB

constexpr Rgb rgb(int r, int g, int b)
{
    return (static_cast<Rgb>(r & 0xFF) << 16) | (static_cast<Rgb>(g & 0xFF) << 8) | static_cast<Rgb>(b & 0xFF);
}
// a + (b - a) * t per channel, t in 0..1.
Rgb mix(Rgb a, Rgb b, double t);
Rgb scale(Rgb c, double k); // brightness factor, clamped per channel

enum class Align { Left, Centre, Right };

struct Box
{
    int left, top, right, bottom; // right and bottom excluded, as GDI's rectangles
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

class Painter
{
public:
    Painter(int width, int height, Rgb fill);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    int width() const { return mSurface->width(); }
    int height() const { return mSurface->height(); }
    const platform::gdi::Surface& surface() const { return *mSurface; }
    Rgb pixel(int x, int y) const { return mSurface->pixel(x, y); }
    void setPixel(int x, int y, Rgb c) { mSurface->setPixel(x, y, c); }
    void blendPixel(int x, int y, Rgb c, double alpha);

    void fill(const Box& b, Rgb c);
    void gradient(const Box& b, Rgb top, Rgb bottom);
    void frame(const Box& b, Rgb c);
    // A raised (or sunken) bevel: light on the top-left edge, dark on the bottom-right.
    void bevel(const Box& b, Rgb light, Rgb dark);
    void hline(int x0, int x1, int y, Rgb c);
    void vline(int x, int y0, int y1, Rgb c);

    // Anti-aliased shapes, coordinates in pixels with pixel centres at +0.5.
    void disc(double cx, double cy, double r, Rgb c, double alpha = 1.0);
    void ring(double cx, double cy, double r0, double r1, Rgb c, double alpha = 1.0);
    // An arc band between radii r0 and r1 from angle a0 to a1 (degrees clockwise from straight down).
    void arc(double cx, double cy, double r0, double r1, double a0, double a1, Rgb c, double alpha = 1.0);
    void line(double x0, double y0, double x1, double y1, double width, Rgb c, double alpha = 1.0);
    void roundRect(double l, double t, double r, double b, double radius, Rgb c, double alpha = 1.0);
    void roundRectGradient(double l, double t, double r, double b, double radius, Rgb top, Rgb bottom);
    void triangle(double x0, double y0, double x1, double y1, double x2, double y2, Rgb c, double alpha = 1.0);
    // A shaded sphere-like knob cap: light from the top-left.
    void knobCap(double cx, double cy, double r, Rgb base);

    // Text in Liberation Sans of the given pixel size, aligned in the box and centred vertically.
    void text(const Box& b, const std::string& s, int pixelSize, Rgb c, Align align = Align::Centre, bool bold = true);
    int textWidth(const std::string& s, int pixelSize, bool bold = true);

    // Copies a region of another painter to (x, y).
    void copyFrom(const Painter& src, const Box& from, int x, int y);
    void copyFrom(const platform::gdi::Surface& src, const Box& from, int x, int y);

private:
    template <typename Inside> void cover(double l, double t, double r, double b, Rgb c, double alpha, Inside inside);

    HBITMAP mBitmap = nullptr;
    HDC mDc = nullptr;
    platform::gdi::Surface* mSurface = nullptr;
};

// Position along a sweep in degrees clockwise from straight down, as rotary controls count their angle.
struct Polar
{
    double x, y;
};
Polar polar(double cx, double cy, double radius, double angleDeg);

} // namespace artgen
