// The drawn artwork against what the editors expect of it: every bitmap's id, size and frame layout, and the
// tables the plug-ins link carry exactly the pixels artgen draws.
#include "Artwork.h"

#include "BrassicaArtwork.h"
#include "LarkspurArtwork.h"
#include "QuillonArtwork.h"
#include "StriplineArtwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>

namespace {

// The layout one editor control needs from a bitmap. distinct may be smaller than frames:
// Quillon's 412 has 8 frames, but only the first 4 must differ from their predecessors.
struct Expected
{
    int id;
    int width;
    int height;
    int frames;   // equally high frames stacked vertically (1: a single picture)
    int distinct; // leading frames that must each differ from the one before (menus end in blank frames)
};

// What the editors' controls expect, per plug-in.
const std::map<std::string, std::vector<Expected>> kExpected = {
    {"Stripline", {{156, 48, 56, 4, 4},    {157, 38, 56, 4, 4},    {158, 38, 56, 4, 4},    {159, 38, 56, 4, 4},
                   {160, 50, 66, 2, 2},    {161, 50, 66, 2, 2},    {162, 27, 837, 31, 31}, {163, 27, 837, 31, 31},
                   {164, 27, 837, 31, 31}, {165, 27, 837, 31, 31}, {166, 27, 54, 2, 2},    {167, 37, 13, 1, 1},
                   {168, 41, 13, 1, 1},    {169, 43, 13, 1, 1},    {170, 149, 15, 1, 1},   {171, 109, 16, 1, 1},
                   {172, 37, 14, 1, 1},    {173, 118, 14, 1, 1},   {174, 43, 64, 1, 1},    {175, 43, 64, 1, 1},
                   {176, 91, 15, 1, 1},    {177, 8, 77, 1, 1},     {178, 8, 77, 1, 1},     {179, 5, 84, 1, 1},
                   {180, 5, 84, 1, 1},     {181, 91, 91, 1, 1},    {182, 206, 103, 1, 1},  {183, 271, 43, 1, 1},
                   {184, 271, 43, 1, 1},   {185, 80, 36, 2, 2},    {500, 541, 416, 1, 1}}},
    {"Larkspur",
     {{156, 25, 26, 2, 2},  {158, 25, 26, 2, 2}, {159, 25, 26, 2, 2},  {161, 25, 26, 2, 2}, {162, 49, 26, 2, 2},
      {164, 49, 26, 2, 2},  {165, 49, 26, 2, 2}, {167, 49, 26, 2, 2},  {168, 49, 26, 2, 2}, {170, 49, 26, 2, 2},
      {171, 49, 26, 2, 2},  {173, 49, 26, 2, 2}, {174, 49, 26, 2, 2},  {176, 49, 26, 2, 2}, {180, 39, 14, 1, 1},
      {181, 15, 14, 2, 2},  {182, 15, 14, 2, 2}, {183, 15, 14, 2, 2},  {184, 15, 14, 2, 2}, {185, 38, 1102, 29, 29},
      {187, 101, 20, 2, 2}, {188, 9, 10, 1, 1},  {190, 97, 12, 2, 2},  {191, 6, 260, 2, 2}, {192, 134, 134, 1, 1},
      {193, 211, 93, 1, 1}, {194, 73, 36, 2, 2}, {500, 550, 480, 1, 1}}},
    {"Brassica",
     {{156, 25, 26, 2, 2},  {158, 25, 26, 2, 2},  {159, 25, 26, 2, 2},  {161, 25, 26, 2, 2},   {162, 25, 26, 2, 2},
      {164, 25, 26, 2, 2},  {165, 25, 26, 2, 2},  {167, 25, 26, 2, 2},  {168, 25, 26, 2, 2},   {170, 25, 26, 2, 2},
      {171, 25, 26, 2, 2},  {173, 25, 26, 2, 2},  {174, 25, 26, 2, 2},  {176, 25, 26, 2, 2},   {177, 25, 26, 2, 2},
      {179, 25, 26, 2, 2},  {180, 25, 26, 2, 2},  {182, 25, 26, 2, 2},  {183, 25, 26, 2, 2},   {185, 25, 26, 2, 2},
      {186, 25, 26, 2, 2},  {188, 25, 26, 2, 2},  {192, 39, 14, 1, 1},  {193, 15, 14, 2, 2},   {194, 15, 14, 2, 2},
      {195, 15, 14, 2, 2},  {196, 15, 14, 2, 2},  {197, 101, 20, 2, 2}, {198, 9, 10, 1, 1},    {200, 468, 11, 1, 1},
      {201, 9, 11, 1, 1},   {203, 130, 12, 2, 2}, {204, 6, 260, 2, 2},  {205, 134, 134, 1, 1}, {206, 73, 36, 2, 2},
      {500, 670, 440, 1, 1}}},
    {"Quillon",
     {{134, 7, 261, 29, 29},    {300, 225, 20, 2, 2},      {401, 33, 44, 4, 4},      {402, 60, 32, 2, 2},
      {403, 55, 132, 12, 12},   {404, 68, 1419, 129, 129}, {405, 43, 108, 4, 4},     {406, 43, 108, 4, 4},
      {407, 72, 9, 1, 1},       {408, 72, 108, 12, 12},    {409, 16, 6, 2, 2},       {411, 72, 45, 5, 5},
      {412, 72, 72, 8, 4},      {414, 33, 48, 4, 4},       {420, 220, 18, 1, 1},     {421, 7, 18, 1, 1},
      {422, 25, 368, 8, 8},     {423, 16, 352, 8, 8},      {424, 218, 139, 1, 1},    {425, 7, 18, 1, 1},
      {426, 97, 1027, 79, 79},  {427, 97, 1027, 79, 79},   {600, 7, 9, 1, 1},        {601, 5, 11, 1, 1},
      {1140, 42, 2142, 51, 51}, {1191, 42, 2142, 51, 51},  {1242, 42, 2058, 49, 49}, {1291, 42, 2058, 49, 49},
      {1340, 37, 1476, 41, 41}, {1381, 37, 1476, 41, 41},  {500, 530, 320, 1, 1}}},
};

// The tables linked into one plug-in, paired with the artgen function that draws the same art;
// only Quillon has cursors, and the others use an empty span.
struct Linked
{
    std::span<const platform::BitmapResource> bitmaps;
    std::span<const platform::CursorResource> cursors;
    artgen::PluginArt (*draw)();
};

const std::map<std::string, Linked> kLinked = {
    {"Stripline", {{kStriplineBitmaps, kStriplineBitmapCount}, {}, artgen::drawStripline}},
    {"Larkspur", {{kLarkspurBitmaps, kLarkspurBitmapCount}, {}, artgen::drawLarkspur}},
    {"Brassica", {{kBrassicaBitmaps, kBrassicaBitmapCount}, {}, artgen::drawBrassica}},
    {"Quillon", {{kQuillonBitmaps, kQuillonBitmapCount}, {kQuillonCursors, kQuillonCursorCount}, artgen::drawQuillon}},
};

// Linear search that returns the first entry with the id, or nullptr if none has it; callers
// assert on the result before using it.
const platform::BitmapResource* find(std::span<const platform::BitmapResource> table, int id)
{
    for (const auto& b : table)
        if (b.id == id)
            return &b;
    return nullptr;
}

// Rows are stored contiguously, width pixels each, so one memcmp compares rows starting at y0 and
// at y1; both ranges must lie inside the bitmap.
bool sameRows(const platform::BitmapResource& b, int y0, int y1, int rows)
{
    const std::size_t w = static_cast<std::size_t>(b.width);
    return std::memcmp(b.pixels + static_cast<std::size_t>(y0) * w, b.pixels + static_cast<std::size_t>(y1) * w,
                       static_cast<std::size_t>(rows) * w * sizeof(std::uint32_t)) == 0;
}

// A window of a bitmap equals a window of another.
bool samePatch(const platform::BitmapResource& a, int ax, int ay, const platform::BitmapResource& b, int bx, int by,
               int w, int h)
{
    // Row-major indexing with no bounds checks: the caller keeps both windows inside their
    // bitmaps. The loop returns at the first mismatching pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (a.pixels[(ay + y) * a.width + ax + x] != b.pixels[(by + y) * b.width + bx + x])
                return false;
    return true;
}

class PluginArtwork : public ::testing::TestWithParam<std::string>
{
};

TEST_P(PluginArtwork, EveryBitmapHasItsIdSizeAndFrames)
{
    // at() throws for an unknown name, so the instantiated names must be keys of both maps.
    const auto& expected = kExpected.at(GetParam());
    const auto table = kLinked.at(GetParam()).bitmaps;
    std::set<int> ids;
    // Duplicates are checked on their own because find returns only the first match, which would
    // hide a second entry with the same id.
    for (const auto& b : table)
        EXPECT_TRUE(ids.insert(b.id).second) << "bitmap " << b.id << " appears twice";
    // Equal size, no duplicate ids and every expected id found together mean the table holds
    // exactly the expected ids.
    EXPECT_EQ(table.size(), expected.size()) << "the table holds bitmaps nobody asked for, or misses some";

    for (const Expected& e : expected) {
        SCOPED_TRACE("bitmap " + std::to_string(e.id));
        const platform::BitmapResource* b = find(table, e.id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->width, e.width);
        EXPECT_EQ(b->height, e.height);
        ASSERT_NE(b->pixels, nullptr);
        // Frames must divide the height evenly: Stripline's 162 is 837 rows in 31 frames, so each
        // frame is 27 rows.
        ASSERT_EQ(e.height % e.frames, 0);
        const int fh = e.height / e.frames;
        // Each frame is compared only with the one before it, so a distinct of 1 checks nothing.
        // For Quillon's 412 (72 rows in 8 frames, 9 rows each), frames 1 to 3 are checked and
        // frames 4 to 7 may repeat.
        for (int f = 1; f < e.distinct; ++f)
            EXPECT_FALSE(sameRows(*b, (f - 1) * fh, f * fh, fh)) << "frame " << f << " repeats frame " << f - 1;
        // Bitmaps are opaque: transparency comes from the controls' transparent colour, never from alpha.
        const std::size_t n = static_cast<std::size_t>(b->width) * static_cast<std::size_t>(b->height);
        EXPECT_TRUE(std::all_of(b->pixels, b->pixels + n, [](std::uint32_t p) { return (p >> 24) == 0xFF; }));
    }
}

// The linked pixels are the ones drawn now: a stale or misplaced embedding shows here.
TEST_P(PluginArtwork, LinkedPixelsAreTheDrawnOnes)
{
    const Linked& linked = kLinked.at(GetParam());
    // This draws the art now and compares it by position, so the linked table must list bitmaps in
    // the order artgen draws them.
    const artgen::PluginArt art = linked.draw();
    ASSERT_EQ(art.bitmaps.size(), linked.bitmaps.size());
    for (std::size_t i = 0; i < art.bitmaps.size(); ++i) {
        const auto& a = art.bitmaps[i];
        const auto& b = linked.bitmaps[i];
        ASSERT_EQ(a.id, b.id);
        // The size is asserted first because std::equal reads as many linked pixels as there are
        // drawn ones.
        ASSERT_EQ(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height), a.pixels.size());
        EXPECT_TRUE(std::equal(a.pixels.begin(), a.pixels.end(), b.pixels)) << "bitmap " << a.id;
    }
    ASSERT_EQ(art.cursors.size(), linked.cursors.size());
    for (std::size_t i = 0; i < art.cursors.size(); ++i)
        EXPECT_TRUE(std::equal(art.cursors[i].pixels.begin(), art.cursors[i].pixels.end(), linked.cursors[i].pixels));
}

INSTANTIATE_TEST_SUITE_P(Artwork, PluginArtwork, ::testing::Values("Stripline", "Larkspur", "Brassica", "Quillon"));

// Pictures that lie on the background must match it where the editor shows them without a control on top.
TEST(Artwork, PatchesAndUnlitKeysMatchWhatTheyCover)
{
    // The blank patch 174 (43 x 64) must equal the Stripline background 500 at (242, 341).
    const auto* stripBg = find({kStriplineBitmaps, kStriplineBitmapCount}, 500);
    const auto* blank = find({kStriplineBitmaps, kStriplineBitmapCount}, 174);
    ASSERT_TRUE(stripBg && blank);
    EXPECT_TRUE(samePatch(*blank, 0, 0, *stripBg, 242, 341, 43, 64)) << "the gate page's blank patch shows";

    const std::span<const platform::BitmapResource> q{kQuillonBitmaps, kQuillonBitmapCount};
    const auto* keyboard = find(q, 424);
    const auto* white = find(q, 422);
    const auto* black = find(q, 423);
    ASSERT_TRUE(keyboard && white && black);
    // Where each pitch class's key lies in the keyboard bitmap 424, in order from the first to the
    // twelfth.
    struct Key
    {
        bool black;
        int x, y;
    };
    const Key keys[12] = {{false, 3, 89},  {true, 20, 31},   {false, 33, 89}, {true, 56, 31},
                          {false, 64, 89}, {false, 94, 89},  {true, 110, 31}, {false, 126, 89},
                          {true, 146, 31}, {false, 158, 89}, {true, 182, 31}, {false, 189, 89}};
    // Only the top frame of each strip is compared. White frames are 368 / 8 = 46 rows and black
    // frames 352 / 8 = 44 rows, matching the heights in kExpected.
    for (int pc = 0; pc < 12; ++pc) {
        const auto& strip = keys[pc].black ? *black : *white;
        const int fh = keys[pc].black ? 44 : 46;
        EXPECT_TRUE(samePatch(strip, 0, 0, *keyboard, keys[pc].x, keys[pc].y, strip.width, fh))
            << "the dark frame of pitch class " << pc << " differs from the keyboard under it";
    }
}

TEST(Artwork, GlyphsAreBlankOnlyForTheSpace)
{
    const auto* glyphs = find({kQuillonBitmaps, kQuillonBitmapCount}, 134);
    ASSERT_NE(glyphs, nullptr);
    // The cell order of strip 134: 29 characters for its 29 frames of 7 x 9 pixels, so each cell
    // is 63 contiguous pixels.
    const std::string set = "0123456789 .,=/*-+[]CDEFGAB#b";
    // The strip's first pixel is taken as the ground colour; a cell is blank when all 63 of its
    // pixels equal it.
    const std::uint32_t ground = glyphs->pixels[0];
    for (std::size_t i = 0; i < set.size(); ++i) {
        const std::uint32_t* cell = glyphs->pixels + i * 9 * 7;
        const bool blank = std::all_of(cell, cell + 63, [&](std::uint32_t p) { return p == ground; });
        EXPECT_EQ(blank, set[i] == ' ') << "glyph '" << set[i] << "'";
    }
}

TEST(Artwork, DragCursorsHaveShapeAndHotSpot)
{
    // Cursor ids must run 100, 101, 102 in table order.
    ASSERT_EQ(kQuillonCursorCount, 3u);
    for (std::size_t i = 0; i < kQuillonCursorCount; ++i) {
        const auto& c = kQuillonCursors[i];
        SCOPED_TRACE("cursor " + std::to_string(c.id));
        EXPECT_EQ(c.id, 100 + static_cast<int>(i));
        EXPECT_TRUE(c.hotX >= 0 && c.hotX < c.width && c.hotY >= 0 && c.hotY < c.height);
        const std::size_t n = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
        const auto opaque = std::count_if(c.pixels, c.pixels + n, [](std::uint32_t p) { return (p >> 24) == 0xFF; });
        const auto clear = std::count_if(c.pixels, c.pixels + n, [](std::uint32_t p) { return (p >> 24) == 0; });
        // More than 30 fully opaque pixels and more than half fully clear; pixels with partial
        // alpha count toward neither.
        EXPECT_GT(opaque, 30);
        EXPECT_GT(clear, static_cast<long>(n) / 2);
    }
    // The first two cursors must differ somewhere within their first 32 x 32 pixels.
    EXPECT_FALSE(std::equal(kQuillonCursors[0].pixels, kQuillonCursors[0].pixels + 32 * 32, kQuillonCursors[1].pixels));
}

} // namespace
