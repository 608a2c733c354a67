// Internal to the X11 layer: our 0x00RRGGBB pixels in and out of a visual's pixel values.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace platform::x11 {

// Our pixels become a visual's pixel values through its colour masks: a visual whose pixels index a colour map
// (PseudoColor, the grey scales) would show everything in one colour.
inline bool drawsTrueColour(const Visual* visual)
{
    return visual != nullptr && (visual->c_class == TrueColor || visual->c_class == DirectColor);
}

inline const char* visualClassName(int visualClass)
{
    static constexpr const char* kNames[] = {"StaticGray",  "GrayScale", "StaticColor",
                                             "PseudoColor", "TrueColor", "DirectColor"};
    return visualClass >= 0 && visualClass < 6 ? kNames[visualClass] : "unknown";
}

class PixelFormat
{
public:
    PixelFormat() = default;
    PixelFormat(const Visual* visual, int depth)
    {
        mMasks[0] = visual->red_mask;
        mMasks[1] = visual->green_mask;
        mMasks[2] = visual->blue_mask;
        for (int c = 0; c < 3; ++c) {
            mShift[c] = 0;
            for (unsigned long m = mMasks[c]; m != 0 && (m & 1) == 0; m >>= 1)
                ++mShift[c];
            mWidth[c] = 0;
            for (unsigned long m = mMasks[c]; m != 0; m >>= 1)
                mWidth[c] += static_cast<int>(m & 1);
        }
        // Bits outside the colour masks that an ARGB visual wants set, so the picture is opaque.
        const unsigned long all = depth >= 32 ? 0xFFFFFFFFul : ((1ul << depth) - 1);
        mAlpha = all & ~(mMasks[0] | mMasks[1] | mMasks[2]);
        mPlain = mMasks[0] == 0xFF0000 && mMasks[1] == 0xFF00 && mMasks[2] == 0xFF;
    }

    // The visual takes 0x00RRGGBB as it is (plus the opaque bits).
    bool plain() const { return mPlain; }
    unsigned long alphaBits() const { return mAlpha; }

    unsigned long toX(std::uint32_t p) const
    {
        unsigned long v = mAlpha;
        const std::uint32_t channels[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
        for (int c = 0; c < 3; ++c) {
            const int w = mWidth[c];
            const unsigned long scaled = w >= 8 ? static_cast<unsigned long>(channels[c]) << (w - 8)
                                                : static_cast<unsigned long>(channels[c]) >> (8 - w);
            v |= (scaled << mShift[c]) & mMasks[c];
        }
        return v;
    }

    std::uint32_t fromX(unsigned long v) const
    {
        std::uint32_t p = 0;
        for (int c = 0; c < 3; ++c) {
            const unsigned long raw = (v & mMasks[c]) >> mShift[c];
            const int w = mWidth[c];
            const unsigned long eight = w >= 8 ? raw >> (w - 8) : (w == 0 ? 0 : raw * 255 / ((1ul << w) - 1));
            p = (p << 8) | static_cast<std::uint32_t>(eight & 0xFF);
        }
        return p;
    }

    // Writes a row of our pixels into an image, at (x, y).
    void putRow(XImage* image, int x, int y, const std::uint32_t* src, int count) const
    {
        if (mPlain && image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
            auto* dst = reinterpret_cast<std::uint32_t*>(image->data + y * image->bytes_per_line) + x;
            for (int i = 0; i < count; ++i)
                dst[i] = src[i] | static_cast<std::uint32_t>(mAlpha);
            return;
        }
        for (int i = 0; i < count; ++i)
            XPutPixel(image, x + i, y, toX(src[i]));
    }

private:
    unsigned long mMasks[3] = {};
    int mShift[3] = {};
    int mWidth[3] = {};
    unsigned long mAlpha = 0;
    bool mPlain = false;
};

} // namespace platform::x11
