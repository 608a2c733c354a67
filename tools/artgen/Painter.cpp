/*
 * Rasterises artwork into a GDI bitmap. The constructor selects that bitmap into a memory DC, so
 * pixel writes through the surface and GDI text both land on the same image. Every anti-aliased
 * shape goes through cover(), which samples each pixel 4×4 against the shape's inside test and
 * blends by the fraction of samples inside. The integer primitives fill clipped half-open boxes
 * directly. Colours are packed 0xRRGGBB and mixed per channel, and angles count clockwise from
 * straight down in both angleOf and polar.
 */
#include "Painter.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSub = 4; // samples per pixel side for the anti-aliased shapes

// Pulls one 8-bit channel out of a packed colour; shift 16 gives red, 8 green and 0 blue.
int channel(Rgb c, int shift)
{
    return static_cast<int>((c >> shift) & 0xFF);
}

// Inverse of polar's convention: dx 0, dy 5 gives 0 (straight down), dx −3, dy 0 gives 90 (left),
// and dx 3, dy 0 gives atan2 −90, which is wrapped to 270, so results lie in 0..360.
double angleOf(double dx, double dy)
{
    double a = std::atan2(-dx, dy) * 180.0 / kPi;
    if (a < 0)
        a += 360.0;
    return a;
}

} // namespace

// Each channel is interpolated and rounded separately, and t is clamped first, so mix(black,
// white, 0.5) gives 127.5 → 128 per channel and t of 2 acts as 1.
Rgb mix(Rgb a, Rgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto m = [&](int shift) {
        return static_cast<int>(std::lround(channel(a, shift) + (channel(b, shift) - channel(a, shift)) * t));
    };
    return rgb(m(16), m(8), m(0));
}

// Unlike mix, k is not clamped, so brightening saturates per channel: a channel of 200 scaled by
// 1.35 gives 270, which is clamped to 255.
Rgb scale(Rgb c, double k)
{
    auto m = [&](int shift) { return std::clamp(static_cast<int>(std::lround(channel(c, shift) * k)), 0, 255); };
    return rgb(m(16), m(8), m(0));
}

// Angle 0 gives (cx, cy + r), directly below the centre; 90 gives (cx − r, cy), to the left. This
// matches angleOf, so a point made here maps back to the same angle.
Polar polar(double cx, double cy, double radius, double angleDeg)
{
    const double a = angleDeg * kPi / 180.0;
    return {cx - radius * std::sin(a), cy + radius * std::cos(a)};
}

// The surface is built already filled with fill. The DC selects the bitmap so that DrawText in
// text() paints into the same pixels that mSurface writes.
Painter::Painter(int width, int height, Rgb fill)
{
    mBitmap = platform::gdi::createBitmap(platform::gdi::Surface(width, height, fill));
    mSurface = platform::gdi::bitmapSurface(mBitmap);
    mDc = CreateCompatibleDC(nullptr);
    SelectObject(mDc, mBitmap);
}

// The DC is deleted first because GDI will not free a bitmap that is still selected into a DC.
Painter::~Painter()
{
    DeleteDC(mDc);
    DeleteObject(mBitmap);
}

// Writes outside the surface and zero or negative alpha are dropped. Alpha of 1 or more overwrites
// the pixel, and anything between blends over the current pixel.
void Painter::blendPixel(int x, int y, Rgb c, double alpha)
{
    if (x < 0 || y < 0 || x >= width() || y >= height() || alpha <= 0.0)
        return;
    mSurface->setPixel(x, y, alpha >= 1.0 ? c : mix(mSurface->pixel(x, y), c, alpha));
}

// The box is clipped to the surface, and an empty or inverted box draws nothing because the loops
// never run.
void Painter::fill(const Box& b, Rgb c)
{
    for (int y = std::max(0, b.top); y < std::min(height(), b.bottom); ++y)
        for (int x = std::max(0, b.left); x < std::min(width(), b.right); ++x)
            mSurface->setPixel(x, y, c);
}

// Row y gets t = (y − top) / (rows − 1), so a 5-row box runs 0, 0.25, 0.5, 0.75, 1 from top colour
// to bottom colour. The max with 1 keeps a one-row box from dividing by zero.
void Painter::gradient(const Box& b, Rgb top, Rgb bottom)
{
    const int h = std::max(1, b.height() - 1);
    for (int y = b.top; y < b.bottom; ++y)
        fill({b.left, y, b.right, y + 1}, mix(top, bottom, static_cast<double>(y - b.top) / h));
}

// Outline lies inside the box: the right and bottom edges sit at right − 1 and bottom − 1 because
// those bounds are exclusive.
void Painter::frame(const Box& b, Rgb c)
{
    hline(b.left, b.right, b.top, c);
    hline(b.left, b.right, b.bottom - 1, c);
    vline(b.left, b.top, b.bottom, c);
    vline(b.right - 1, b.top, b.bottom, c);
}

// Light stops one short on the top and left edges, and dark starts one in on the bottom and right
// edges. As a result, the top-right and bottom-left corner pixels are painted by neither colour.
void Painter::bevel(const Box& b, Rgb light, Rgb dark)
{
    hline(b.left, b.right - 1, b.top, light);
    vline(b.left, b.top, b.bottom - 1, light);
    hline(b.left + 1, b.right, b.bottom - 1, dark);
    vline(b.right - 1, b.top + 1, b.bottom, dark);
}

void Painter::hline(int x0, int x1, int y, Rgb c)
{
    fill({x0, y, x1, y + 1}, c);
}

void Painter::vline(int x, int y0, int y1, Rgb c)
{
    fill({x, y0, x + 1, y1}, c);
}

// The real-valued bounds are widened outward to whole pixels and clipped to the surface. Pixels
// with no inside samples are left untouched, so shapes never darken their surroundings.
template <typename Inside>
void Painter::cover(double l, double t, double r, double b, Rgb c, double alpha, Inside inside)
{
    const int x0 = std::max(0, static_cast<int>(std::floor(l)));
    const int y0 = std::max(0, static_cast<int>(std::floor(t)));
    const int x1 = std::min(width(), static_cast<int>(std::ceil(r)));
    const int y1 = std::min(height(), static_cast<int>(std::ceil(b)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx)
                    hits += inside(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub) ? 1 : 0;
            if (hits > 0)
                blendPixel(x, y, c, alpha * hits / (kSub * kSub));
        }
    }
}

void Painter::disc(double cx, double cy, double r, Rgb c, double alpha)
{
    // Distances are compared squared, avoiding a square root per sample.
    cover(cx - r, cy - r, cx + r, cy + r, c, alpha,
          [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
}

void Painter::ring(double cx, double cy, double r0, double r1, Rgb c, double alpha)
{
    // Only r1 bounds the box; samples closer than r0 are rejected, leaving the hole's pixels
    // unchanged.
    cover(cx - r1, cy - r1, cx + r1, cy + r1, c, alpha, [&](double x, double y) {
        const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d <= r1 * r1 && d >= r0 * r0;
    });
}

void Painter::arc(double cx, double cy, double r0, double r1, double a0, double a1, Rgb c, double alpha)
{
    // After the swap the angles are compared as plain numbers in 0..360, so the band is always the
    // span from the smaller to the larger value and never wraps through 0.
    if (a1 < a0)
        std::swap(a0, a1);
    cover(cx - r1, cy - r1, cx + r1, cy + r1, c, alpha, [&](double x, double y) {
        const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d > r1 * r1 || d < r0 * r0)
            return false;
        const double a = angleOf(x - cx, y - cy);
        return a >= a0 && a <= a1;
    });
}

void Painter::line(double x0, double y0, double x1, double y1, double w, Rgb c, double alpha)
{
    const double hw = w / 2.0;
    const double dx = x1 - x0, dy = y1 - y0;
    // Floors the squared length so a zero-length segment does not divide by zero; t then becomes 0
    // and the line draws as a disc of radius w/2 at (x0, y0).
    const double len2 = std::max(1e-9, dx * dx + dy * dy);
    cover(std::min(x0, x1) - hw, std::min(y0, y1) - hw, std::max(x0, x1) + hw, std::max(y0, y1) + hw, c, alpha,
          [&](double x, double y) {
              // Projects the sample onto the segment and clamps it to the ends, so the stroke is a
              // capsule with round caps, and the box above is padded by half the width to hold
              // them.
              const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0, 1.0);
              const double px = x0 + t * dx - x, py = y0 + t * dy - y;
              return px * px + py * py <= hw * hw;
          });
}

void Painter::roundRect(double l, double t, double r, double b, double radius, Rgb c, double alpha)
{
    cover(l, t, r, b, c, alpha, [&](double x, double y) {
        // Needed because cover rounds its box outward to whole pixels, which would otherwise admit
        // samples beyond a fractional edge such as l = 0.5.
        if (x < l || x > r || y < t || y > b)
            return false;
        // qx and qy are how far the sample lies past a rectangle inset by radius. Inside the
        // straight edges both are 0. Near a corner with radius 2 and l = t = 0.5, the sample
        // (0.625, 0.625) gives qx = qy = 1.875, whose squared sum of 7.03 exceeds 4, so it is
        // outside.
        const double qx = std::max({l + radius - x, x - (r - radius), 0.0});
        const double qy = std::max({t + radius - y, y - (b - radius), 0.0});
        return qx * qx + qy * qy <= radius * radius;
    });
}

void Painter::roundRectGradient(double l, double t, double r, double b, double radius, Rgb top, Rgb bottom)
{
    // One cover pass per unit-high band, each with its own colour. For t 1.5 and b 9.5 this gives
    // 8 bands coloured at i/7, all drawn at full alpha.
    const int rows = static_cast<int>(std::ceil(b - t));
    for (int i = 0; i < rows; ++i) {
        const double y0 = t + i, y1 = std::min(b, y0 + 1);
        const Rgb c = mix(top, bottom, rows > 1 ? static_cast<double>(i) / (rows - 1) : 0.0);
        cover(l, y0, r, y1, c, 1.0, [&](double x, double y) {
            if (x < l || x > r || y < t || y > b)
                return false;
            const double qx = std::max({l + radius - x, x - (r - radius), 0.0});
            const double qy = std::max({t + radius - y, y - (b - radius), 0.0});
            return qx * qx + qy * qy <= radius * radius;
        });
    }
}

void Painter::triangle(double x0, double y0, double x1, double y1, double x2, double y2, Rgb c, double alpha)
{
    // Signed area of (a, b, p); its sign says which side of edge a→b the point lies on.
    auto edge = [](double ax, double ay, double bx, double by, double px, double py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    cover(std::min({x0, x1, x2}), std::min({y0, y1, y2}), std::max({x0, x1, x2}), std::max({y0, y1, y2}), c, alpha,
          [&](double x, double y) {
              const double e0 = edge(x0, y0, x1, y1, x, y), e1 = edge(x1, y1, x2, y2, x, y),
                           e2 = edge(x2, y2, x0, y0, x, y);
              // Accepting all non-negative or all non-positive signs makes the test work for
              // either vertex winding, and points on an edge count as inside.
              return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
          });
}

void Painter::knobCap(double cx, double cy, double r, Rgb base)
{
    // Concentric discs from the rim inwards, each a little lighter and shifted towards the light.
    const int steps = std::max(4, static_cast<int>(r));
    // With r = 10 there are 10 discs. The last, i = 9 and k = 0.9, has radius 5.05, is shifted by
    // (−1.62, −1.98) and is scaled to 1.29 brightness. Small caps still get at least 4 steps.
    for (int i = 0; i < steps; ++i) {
        const double k = static_cast<double>(i) / steps;
        const double rr = r * (1.0 - 0.55 * k);
        disc(cx - 0.18 * r * k, cy - 0.22 * r * k, rr, scale(base, 0.75 + 0.6 * k));
    }
    // A one-pixel dark ring at 0.45 brightness is drawn last so the rim stays crisp over the outer
    // discs.
    ring(cx, cy, r - 1.0, r, scale(base, 0.45));
}

void Painter::text(const Box& b, const std::string& s, int pixelSize, Rgb c, Align align, bool bold)
{
    // The negative height asks GDI for a character height of pixelSize pixels rather than a cell
    // height.
    HFONT font = CreateFontA(-pixelSize, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(mDc, font);
    // Transparent background mode paints only the glyphs, leaving the artwork behind the text
    // visible.
    SetBkMode(mDc, TRANSPARENT);
    SetTextColor(mDc, RGB(channel(c, 16), channel(c, 8), channel(c, 0)));
    RECT r{b.left, b.top, b.right, b.bottom};
    const UINT h = align == Align::Left ? DT_LEFT : align == Align::Right ? DT_RIGHT : DT_CENTER;
    // DT_VCENTER works only together with DT_SINGLELINE. DT_NOCLIP lets text that is wider than
    // the box spill past it rather than be cut off.
    DrawTextA(mDc, s.c_str(), static_cast<int>(s.size()), &r, h | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    // The old font is restored before deletion so the DC never keeps a deleted font selected.
    SelectObject(mDc, old);
    DeleteObject(font);
}

// Builds the same font as text() so the measured width in pixels matches what text() would draw at
// that size and weight.
int Painter::textWidth(const std::string& s, int pixelSize, bool bold)
{
    HFONT font = CreateFontA(-pixelSize, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(mDc, font);
    SIZE size{};
    GetTextExtentPoint32A(mDc, s.c_str(), static_cast<int>(s.size()), &size);
    SelectObject(mDc, old);
    DeleteObject(font);
    return size.cx;
}

void Painter::copyFrom(const Painter& src, const Box& from, int x, int y)
{
    copyFrom(*src.mSurface, from, x, y);
}

// Plain pixel copy with no blending; the source rectangle lands with its top-left corner at (x,
// y).
void Painter::copyFrom(const platform::gdi::Surface& src, const Box& from, int x, int y)
{
    for (int j = 0; j < from.height(); ++j)
        for (int i = 0; i < from.width(); ++i)
            setPixel(x + i, y + j, src.pixel(from.left + i, from.top + j));
}

} // namespace artgen
