// Plain stand-in pictures for the editor, of the sizes and frame counts the editor expects, made in code until the
// drawn artwork is available.
#include "PlaceholderPicture.h"
#include "Resources.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

using Picture = PlaceholderPicture;

// Frames stacked vertically, each filled with its colour and outlined.
Picture strip(int id, int width, int frameHeight, std::initializer_list<std::uint32_t> colours)
{
    Picture p(id, width, frameHeight * static_cast<int>(colours.size()), kOpaque);
    int f = 0;
    for (std::uint32_t c : colours) {
        p.fill(0, f * frameHeight, width, (f + 1) * frameHeight, kOpaque | c);
        p.frame(0, f * frameHeight, width, (f + 1) * frameHeight, kOpaque | 0x101820u);
        ++f;
    }
    return p;
}

Picture graphBackground(int id, int width, int height, int gridX, int gridY)
{
    Picture p(id, width, height, kOpaque | 0x0C1A26u);
    for (int x = gridX; x < width; x += gridX)
        for (int y = 0; y < height; ++y)
            p.set(x, y, kOpaque | 0x1E3448u);
    for (int y = gridY; y < height; y += gridY)
        for (int x = 0; x < width; ++x)
            p.set(x, y, kOpaque | 0x1E3448u);
    p.frame(0, 0, width, height, kOpaque | 0x3A5A78u);
    return p;
}

Picture background()
{
    Picture p(500, 550, 480, kOpaque | 0x26303Cu);
    p.fill(0, 0, 550, 24, kOpaque | 0x18202Au);
    // The compressor, enhancer, equaliser and de-esser/gate/delay panels.
    p.frame(8, 30, 300, 400, kOpaque | 0x5A6A7Au);
    p.frame(8, 405, 300, 472, kOpaque | 0x5A6A7Au);
    p.frame(305, 20, 542, 225, kOpaque | 0x5A6A7Au);
    p.frame(305, 235, 542, 472, kOpaque | 0x5A6A7Au);
    return p;
}

// The high-pass dial: a face with a pointer, 29 positions over 30 .. 330 degrees, on the panel colour.
Picture hpfDial()
{
    constexpr int kSize = 38;
    constexpr int kFrames = 29;
    Picture p(185, kSize, kSize * kFrames, kOpaque | 0x26303Cu);
    for (int f = 0; f < kFrames; ++f) {
        const int top = f * kSize;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if ((x - 19) * (x - 19) + (y - 19) * (y - 19) <= 17 * 17)
                    p.set(x, top + y, kOpaque | 0x8090A0u);
        // 0 degrees points down; the pointer turns clockwise.
        const double a = (30.0 + 300.0 * f / (kFrames - 1)) * 3.14159265358979 / 180.0;
        for (int r = 4; r < 16; ++r)
            p.set(19 - static_cast<int>(std::lround(r * std::sin(a))),
                  top + 19 + static_cast<int>(std::lround(r * std::cos(a))), kOpaque | 0xFFFFFFu);
    }
    return p;
}

std::vector<Picture> makePictures()
{
    std::vector<Picture> v;
    v.push_back(background());
    v.push_back(strip(194, 73, 18, {0x40566Au, 0x6A8CA8u})); // About
    v.push_back(strip(156, 25, 13, {0x303C48u, 0x30C060u})); // on/off
    v.push_back(strip(158, 25, 13, {0x383C40u, 0x506058u}));
    v.push_back(strip(159, 25, 13, {0x303C48u, 0xD0A030u})); // auto
    v.push_back(strip(161, 25, 13, {0x383C40u, 0x605840u}));
    v.push_back(strip(162, 49, 13, {0x303C48u, 0xC05050u})); // phase
    v.push_back(strip(164, 49, 13, {0x383C40u, 0x604848u}));
    v.push_back(strip(165, 49, 13, {0x303C48u, 0xC0C040u})); // monitor
    v.push_back(strip(167, 49, 13, {0x383C40u, 0x606040u}));
    for (int id : {168, 171, 174}) // band buttons
        v.push_back(strip(id, 49, 13, {0x303C48u, 0x40A0E0u}));
    for (int id : {170, 173, 176})
        v.push_back(strip(id, 49, 13, {0x383C40u, 0x485868u}));
    v.push_back(strip(180, 39, 14, {0x05080Cu}));           // value text
    v.push_back(strip(181, 15, 7, {0x506070u, 0x90B0D0u})); // step up
    v.push_back(strip(182, 15, 7, {0x404448u, 0x404448u}));
    v.push_back(strip(183, 15, 7, {0x506070u, 0x90B0D0u})); // step down
    v.push_back(strip(184, 15, 7, {0x404448u, 0x404448u}));
    v.push_back(hpfDial());
    v.push_back(strip(187, 101, 10, {0x101418u, 0x2080A0u})); // track, then its filled picture
    v.push_back(strip(188, 7, 10, {0xD0D8E0u}));              // handle
    v.push_back(strip(190, 97, 6, {0x142014u, 0xF0A020u}));   // de-esser meter, unlit then lit
    v.push_back(strip(191, 6, 130, {0x142014u, 0xF0A020u}));  // compressor meter
    v.push_back(graphBackground(192, 134, 134, 21, 21));
    v.push_back(graphBackground(193, 211, 93, 47, 22));
    return v;
}

} // namespace

std::span<const platform::BitmapResource> larkspurPlaceholderBitmaps()
{
    static const std::vector<Picture> pictures = makePictures();
    static const std::vector<platform::BitmapResource> table = placeholderBitmapTable(pictures);
    return table;
}
