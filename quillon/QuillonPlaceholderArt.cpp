// Plain stand-in pictures for the editor's bitmaps, at their sizes and frame counts, drawn in code until the
// generated artwork replaces them: panels, lamps that get brighter frame by frame, dial strips with a moving mark,
// and a small legible glyph strip for the value displays.
#include "QuillonResources.h"

#include "PlaceholderPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Picture = PlaceholderPicture;

// In these pixel words the top byte is alpha, then red, green and blue. kOpaque sets alpha full.
constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint32_t grey(int v)
{
    // Out-of-range values saturate, so grey(300) equals grey(255).
    v = std::clamp(v, 0, 255);
    return kOpaque | std::uint32_t(v) << 16 | std::uint32_t(v) << 8 | std::uint32_t(v);
}

// Blends each channel linearly, from a at num 0 to b at num equal to den, with integer truncation.
// For example, blending grey 0 to grey 200 with num 1 and den 4 gives 50. A den of 0 is treated as
// 1.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int num, int den)
{
    auto ch = [&](int s) {
        const int x = int((a >> s) & 0xFF), y = int((b >> s) & 0xFF);
        return std::uint32_t(x + (y - x) * num / std::max(den, 1)) << s;
    };
    return kOpaque | ch(16) | ch(8) | ch(0);
}

// A strip of lamps from dark to lit, one frame per state.
Picture lampStrip(int id, int w, int frameH, int frames, std::uint32_t lit)
{
    // Frames are stacked top to bottom. Each one is filled one pixel inside its border, going from
    // grey 55 in frame 0 to the lit colour in the last frame.
    Picture p(id, w, frameH * frames, grey(30));
    for (int f = 0; f < frames; ++f) {
        const std::uint32_t c = mix(grey(55), lit, f, frames - 1);
        p.fill(1, f * frameH + 1, w - 1, (f + 1) * frameH - 1, c);
        p.frame(0, f * frameH, w, (f + 1) * frameH, grey(90));
    }
    return p;
}

// A dial strip: a round face with a mark that turns from 7 to 5 o'clock.
Picture dialStrip(int id, int size, int frameH, int frames)
{
    Picture p(id, size, frameH * frames, grey(38));
    // The face keeps a 3-pixel margin inside the square.
    const int c = size / 2, r = size / 2 - 3;
    for (int f = 0; f < frames; ++f) {
        const int top = f * frameH;
        for (int y = 0; y < frameH; ++y)
            for (int x = 0; x < size; ++x) {
                const int dx = x - c, dy = y - frameH / 2;
                // Pixels within 2 of the rim are drawn brighter, which makes a ring.
                if (dx * dx + dy * dy <= r * r)
                    p.set(x, top + y, grey(dx * dx + dy * dy >= (r - 2) * (r - 2) ? 150 : 85));
            }
        // Angle from 210 degrees (7 o'clock) clockwise over 300 degrees.
        const double a = (210.0 - 300.0 * f / std::max(frames - 1, 1)) * 3.14159265358979 / 180.0;
        // The mark runs from radius 2 to r - 2. The y axis is subtracted because image rows grow
        // downward, so a falling angle turns the mark clockwise on screen.
        for (int k = 2; k < r - 1; ++k)
            p.set(c + int(k * std::cos(a) + 0.5), top + frameH / 2 - int(k * std::sin(a) + 0.5), 0xFFFFC040u);
    }
    return p;
}

// 5 x 7 glyphs in a 7 x 9 cell: rows top to bottom, bit 4 the left column.
const std::uint8_t kGlyphs[29][7] = {
    {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},      {14, 17, 1, 2, 4, 8, 31},
    {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2},     {31, 16, 30, 1, 1, 17, 14},
    {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},       {14, 17, 17, 14, 17, 17, 14},
    {14, 17, 17, 15, 1, 2, 12},   {0, 0, 0, 0, 0, 0, 0},        {0, 0, 0, 0, 0, 12, 12},
    {0, 0, 0, 0, 12, 4, 8},       {0, 0, 31, 0, 31, 0, 0},      {1, 1, 2, 4, 8, 16, 16},
    {0, 21, 14, 31, 14, 21, 0},   {0, 0, 0, 31, 0, 0, 0},       {0, 4, 4, 31, 4, 4, 0},
    {14, 8, 8, 8, 8, 8, 14},      {14, 2, 2, 2, 2, 2, 14},      {14, 17, 16, 16, 16, 17, 14},
    {28, 18, 17, 17, 17, 18, 28}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
    {14, 17, 16, 23, 17, 17, 15}, {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30},
    {10, 31, 10, 10, 31, 10, 0},  {16, 16, 22, 25, 17, 17, 30},
};

// Each glyph gets a 9-row frame with a one-pixel inset, in the order of kGlyphs. Column col reads
// bit 4 - col, so bit 4 lands at the left.
Picture glyphStrip()
{
    Picture p(134, 7, 9 * 29, grey(16));
    for (int g = 0; g < 29; ++g)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if ((kGlyphs[g][row] >> (4 - col)) & 1)
                    p.set(1 + col, g * 9 + 1 + row, 0xFF40FFE0u);
    return p;
}

Picture background()
{
    // A lighter 28-row band runs across the top.
    Picture p(500, 530, 320, grey(44));
    p.fill(0, 0, 530, 28, grey(62));
    // Panels: scene section, MIDI and limits, keyboard and indicator, dials.
    const int panels[][4] = {{20, 32, 360, 96}, {20, 104, 130, 314}, {134, 104, 364, 314}, {368, 32, 510, 314}};
    // Each panel is filled first and framed afterwards, so the border stays visible.
    for (const auto& r : panels) {
        p.fill(r[0], r[1], r[2], r[3], grey(34));
        p.frame(r[0], r[1], r[2], r[3], grey(80));
    }
    p.fill(28, 5, 99, 23, 0xFF3050A0u);
    return p;
}

// Always 8 frames, blended with den 7, so frame 7 is fully lit. Each fill stops one row short of
// the frame's bottom, and the border is drawn over it.
Picture keyStrip(int id, int w, int frameH, std::uint32_t dark, std::uint32_t lit)
{
    Picture p(id, w, frameH * 8, dark);
    for (int f = 0; f < 8; ++f) {
        p.fill(1, f * frameH, w - 1, (f + 1) * frameH - 1, mix(dark, lit, f, 7));
        p.frame(0, f * frameH, w, (f + 1) * frameH, grey(20));
    }
    return p;
}

Picture sliderStrip(int id)
{
    Picture p(id, 97, 13 * 79, grey(30));
    for (int f = 0; f < 79; ++f) {
        p.fill(2, f * 13 + 5, 95, f * 13 + 8, grey(70));
        // Moves the handle from x 2 in frame 0 to 88 in frame 78. For example, frame 39 gives 2 +
        // 3354 / 78, which is 45.
        const int x = 2 + f * 86 / 78;
        p.fill(x, f * 13 + 1, x + 7, f * 13 + 12, 0xFFE0E0E0u);
    }
    return p;
}

Picture menuStrip(int id, int w, int frameH, int frames, std::uint32_t tint)
{
    Picture p(id, w, frameH * frames, grey(22));
    for (int f = 0; f < frames; ++f) {
        p.frame(0, f * frameH, w, (f + 1) * frameH, tint);
        // A bar whose length tells the entry apart.
        const int len = 2 + (w - 6) * f / std::max(frames - 1, 1);
        p.fill(2, f * frameH + frameH / 2 - 1, 2 + len, f * frameH + frameH / 2 + 1, tint);
    }
    return p;
}

Picture pointer(int id, std::uint32_t c)
{
    // The magenta ground matches the transparent colour ZIndicatorDisplay::drawEnabled sets before
    // drawing a pointer.
    Picture p(id, 7, 18, 0xFFFF00FFu);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 7; ++x)
            if (std::abs(x - 3) <= (y < 6 ? y / 2 : 1))
                p.set(x, y, c);
    return p;
}

std::vector<Picture> makePictures()
{
    std::vector<Picture> v;
    v.push_back(background());
    v.push_back(glyphStrip());
    Picture led(300, 225, 20, grey(30));
    led.frame(0, 0, 225, 10, grey(70));
    led.frame(0, 10, 225, 20, 0xFF30FF60u);
    v.push_back(led);
    v.push_back(lampStrip(401, 33, 11, 4, 0xFF40FF40u));
    v.push_back(lampStrip(402, 60, 16, 2, 0xFFFF5040u));
    v.push_back(menuStrip(403, 55, 11, 12, 0xFFA0C0FFu));
    v.push_back(menuStrip(404, 68, 11, 129, 0xFFA0C0FFu));
    v.push_back(lampStrip(405, 43, 27, 4, 0xFFFFC040u));
    v.push_back(lampStrip(406, 43, 27, 4, 0xFFFF8040u));
    v.push_back(Picture(407, 72, 9, grey(60)));
    v.push_back(menuStrip(408, 72, 9, 12, 0xFFFFE080u));
    v.push_back(lampStrip(409, 16, 3, 2, 0xFF40FF40u));
    v.push_back(menuStrip(411, 72, 9, 5, 0xFFFFE080u));
    v.push_back(menuStrip(412, 72, 9, 8, 0xFFFFE080u));
    v.push_back(lampStrip(414, 33, 12, 4, 0xFF40C0FFu));
    Picture indicator(420, 220, 18, grey(18));
    // Tick marks run every 18 pixels along the bottom four rows.
    for (int x = 3; x < 216; x += 18)
        indicator.fill(x, 14, x + 1, 18, grey(120));
    v.push_back(indicator);
    v.push_back(pointer(421, 0xFFFF4040u));
    v.push_back(keyStrip(422, 25, 46, grey(200), 0xFFFFE060u));
    v.push_back(keyStrip(423, 16, 44, grey(25), 0xFFFFA020u));
    v.push_back(Picture(424, 218, 139, grey(12)));
    v.push_back(pointer(425, grey(110)));
    v.push_back(sliderStrip(426));
    v.push_back(sliderStrip(427));
    Picture mark600(600, 7, 9, 0xFFFFFF00u);
    v.push_back(mark600);
    v.push_back(Picture(601, 5, 11, 0xFFFFFF00u));
    v.push_back(dialStrip(1140, 42, 42, 51));
    v.push_back(dialStrip(1191, 42, 42, 51));
    v.push_back(dialStrip(1242, 42, 42, 49));
    v.push_back(dialStrip(1291, 42, 42, 49));
    v.push_back(dialStrip(1340, 37, 36, 41));
    v.push_back(dialStrip(1381, 37, 36, 41));
    return v;
}

// Drag cursors 100 (up), 101 (down) and 102 (held): a small arrow or bar on transparent ground.
std::vector<Picture> makeCursors()
{
    std::vector<Picture> v;
    for (int id = 100; id <= 102; ++id) {
        Picture p(id, 16, 16, 0x00000000u);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Cursor 100 widens downward, so its tip is at the top. Cursor 101 is the mirror
                // image, and cursor 102 is a 5-pixel-wide bar. Rows 2 to 14 only are drawn on the
                // transparent ground.
                const int half = id == 100 ? y / 2 : (id == 101 ? (15 - y) / 2 : 2);
                if (std::abs(x - 8) <= half && y > 1 && y < 15)
                    p.set(x, y, 0xFF000000u);
            }
        v.push_back(std::move(p));
    }
    return v;
}

} // namespace

std::span<const platform::BitmapResource> quillonPlaceholderBitmaps()
{
    // The function-local statics are built once, on the first call. Later calls return the same
    // table.
    static const std::vector<Picture> pictures = makePictures();
    static const std::vector<platform::BitmapResource> table = placeholderBitmapTable(pictures);
    return table;
}

std::span<const platform::CursorResource> quillonCursors()
{
    static const std::vector<Picture> pictures = makeCursors();
    static const std::vector<platform::CursorResource> table = [] {
        std::vector<platform::CursorResource> t;
        for (const Picture& p : pictures)
            t.push_back(platform::CursorResource{p.id, p.width, p.height, 8, 8, p.pixels.data()});
        return t;
    }();
    return table;
}
