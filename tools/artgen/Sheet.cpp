/*
 * Lays out every bitmap except the background (id 500), then each cursor, on one contact sheet.
 * Shelves are filled left to right, and each entry is labelled with its id, its size and, for
 * filmstrips, its frame count. Frames are pasted over a checkerboard so transparent pixels show. A
 * first pass fixes every entry's place and the sheet's height, a second pass paints; the
 * background gets a PNG of its own.
 */
#include "Sheet.h"

#include <algorithm>
#include <string>

namespace artgen {

namespace {

constexpr int kSheetWidth = 1200;
constexpr int kLabel = 14;
constexpr int kGap = 10;

// An entry's top-left corner on the sheet and the grid of columns and rows its frames fill.
struct Placed
{
    const Art* art;
    int x, y, columns, rows;
};

// Blends an ARGB pixel onto a colour by its top-byte alpha: 0 leaves the colour underneath, 255
// gives the pixel's own colour.
Rgb over(std::uint32_t argb, Rgb under)
{
    return mix(under, argb & 0xFFFFFF, static_cast<double>(argb >> 24) / 255.0);
}

// Small pictures are shown enlarged so that their pixels can be judged.
int zoomOf(const Art& a)
{
    // A 7 x 9 glyph cell gets 4, a 32 x 32 cursor 2, and anything wider or taller than 32 gets 1.
    return a.width <= 16 && a.frameHeight <= 32 ? 4 : (a.width <= 32 && a.frameHeight <= 32 ? 2 : 1);
}

void paste(Painter& p, const Art& a, int frame, int x, int y, int zoom = 1)
{
    // With zoom above 1 each source pixel fills a zoom x zoom block; the checker squares are 4
    // sheet pixels wide.
    for (int j = 0; j < a.frameHeight * zoom; ++j)
        for (int i = 0; i < a.width * zoom; ++i) {
            const Rgb checker = ((i / 4 + j / 4) % 2) != 0 ? rgb(200, 200, 200) : rgb(240, 240, 240);
            const std::size_t row = static_cast<std::size_t>(frame * a.frameHeight + j / zoom);
            p.setPixel(
                x + i, y + j,
                over(a.pixels[row * static_cast<std::size_t>(a.width) + static_cast<std::size_t>(i / zoom)], checker));
        }
}

} // namespace

bool writeSheets(const PluginArt& art, const std::filesystem::path& dir)
{
    std::vector<const Art*> all;
    for (const auto& a : art.bitmaps)
        if (a.id != 500)
            all.push_back(&a);
    for (const auto& a : art.cursors)
        all.push_back(&a);

    std::vector<Placed> placed;
    int x = kGap, y = kGap, shelf = 0;
    for (const Art* a : all) {
        const int z = zoomOf(*a);
        // Frames per row: as many cells as fit across the sheet, between 1 and the frame count.
        // The 7-wide glyph strip at zoom 4 gives (1200 - 20) / 30 = 39, cut to its 29 frames.
        const int columns = std::clamp((kSheetWidth - 2 * kGap) / (z * a->width + 2), 1, a->frames);
        const int rows = (a->frames + columns - 1) / columns;
        // Entries are at least 60 wide so the label has room, and the label strip adds 14 to the
        // height.
        const int w = std::max(columns * (z * a->width + 2), 60), h = rows * (z * a->frameHeight + 2) + kLabel;
        // An entry that would pass the right margin starts a new shelf below the tallest entry of
        // the current one.
        if (x + w > kSheetWidth - kGap) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        placed.push_back({a, x, y, columns, rows});
        x += w + kGap;
        shelf = std::max(shelf, h);
    }
    const int height = y + shelf + kGap;

    Painter sheet(kSheetWidth, height, rgb(96, 100, 108));
    for (const Placed& q : placed) {
        const Art& a = *q.art;
        // For the glyph strip this reads "134  7x261 /29", the height being the full strip height.
        const std::string label = std::to_string(a.id) + "  " + std::to_string(a.width) + "x" +
                                  std::to_string(a.height) + (a.frames > 1 ? " /" + std::to_string(a.frames) : "");
        sheet.text({q.x, q.y, q.x + 300, q.y + kLabel - 2}, label, 10, rgb(255, 255, 255), Align::Left, false);
        for (int f = 0; f < a.frames; ++f)
            paste(sheet, a, f, q.x + (f % q.columns) * (a.width + 2),
                  q.y + kLabel + (f / q.columns) * (a.frameHeight + 2));
    }
    bool ok = sheet.surface().writePng((dir / (art.name + "-sheet.png")).string());
    for (const auto& a : art.bitmaps)
        if (a.id == 500) {
            Painter bg(a.width, a.height, 0);
            paste(bg, a, 0, 0, 0);
            // The write comes before "&& ok", so the background is written even when the sheet
            // failed; either failure makes the result false.
            ok = bg.surface().writePng((dir / (art.name + "-background.png")).string()) && ok;
        }
    return ok;
}

} // namespace artgen
