// The memory behind the device contexts: surfaces of 32-bit pixels, the windows that show them, and the draw log.
#pragma once

#include "Gdi.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::gdi {

// Pixels are 0x00RRGGBB, row by row from the top.
class Surface
{
public:
    Surface() = default;
    Surface(int width, int height, std::uint32_t fill = 0);

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    bool empty() const { return mWidth <= 0 || mHeight <= 0; }
    void resize(int width, int height, std::uint32_t fill = 0);
    void fill(std::uint32_t pixel);

    // Out-of-range reads answer 0; out-of-range writes are dropped.
    std::uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, std::uint32_t pixel);
    std::uint32_t* row(int y)
    {
        return mPixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth);
    }
    const std::vector<std::uint32_t>& pixels() const { return mPixels; }

    // RGB PNG; false when the file cannot be written.
    bool writePng(const std::string& path) const;
    // The same into an open file, left open; false when a write fails (errno says why).
    bool writePng(std::FILE* file) const;

    static std::uint32_t fromColorRef(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
    static COLORREF toColorRef(std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<std::uint32_t> mPixels;
};

// Lets GetDC find the surface a window shows. The owner of the surface attaches and detaches it.
void attachWindowSurface(HWND window, Surface* surface);
void detachWindowSurface(HWND window);
Surface* windowSurface(HWND window);

// The bitmap object's pixels; null for other objects.
Surface* bitmapSurface(HBITMAP bitmap);
// A bitmap object over a copy of the given pixels.
HBITMAP createBitmap(const Surface& pixels);
// The surface a device context draws on, or null.
Surface* dcSurface(HDC dc);

// The face text is drawn with, family and style ("Liberation Sans Bold"); empty when no face was found.
std::string textFaceName(bool bold);

// When enabled, every drawing call appends one line with its arguments, e.g. "LineTo 90,60 pen=#000000/1".
class DrawLog
{
public:
    static void enable(bool on);
    static bool enabled();
    static void clear();
    static const std::vector<std::string>& lines();
    static void add(std::string line);
    // Lines that begin with the prefix.
    static std::vector<std::string> matching(const std::string& prefix);
};

} // namespace platform::gdi
