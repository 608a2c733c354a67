// Drawing on memory surfaces: GDI's pixel rules, clip and origin, blits, text, the draw log and PNG output.
#include "Gdi.h"
#include "Surface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using platform::gdi::DrawLog;
using platform::gdi::Surface;

// Surface pixels are 0xRRGGBB, the reverse of a COLORREF: RGB(0, 0, 255) reads back as 0x0000FF,
// while white reads the same both ways.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A memory DC over a white surface of 40 x 30.
class GdiTest : public ::testing::Test
{
protected:
    // The bitmap is selected into the DC and the DC's former object is kept, so TearDown can put
    // it back before the bitmap is deleted.
    void SetUp() override
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, 40, 30);
        previous = SelectObject(dc, bitmap);
        // The white fill makes every non-white pixel a mark the test drew, which inked() and
        // inkCount() rely on.
        surface()->fill(kWhite);
    }
    // Deselect first, then delete the bitmap and the DC; the draw log is switched off and emptied
    // so that no test's log reaches the next test.
    void TearDown() override
    {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
        DrawLog::enable(false);
        DrawLog::clear();
    }
    // Reads the bitmap's pixels directly, in device coordinates, without the DC's clip or origin.
    Surface* surface() { return platform::gdi::bitmapSurface(bitmap); }
    std::uint32_t at(int x, int y) { return surface()->pixel(x, y); }
    // The bounding box of the pixels that are not white, as (left, top, right, bottom) inclusive.
    RECT inked()
    {
        // Starts inverted, so with nothing inked it comes back unchanged, which is the box the
        // "empty FillRect" case expects.
        RECT r{1000, 1000, -1, -1};
        for (int y = 0; y < surface()->height(); ++y)
            for (int x = 0; x < surface()->width(); ++x)
                if (at(x, y) != kWhite) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x);
                    r.bottom = std::max<LONG>(r.bottom, y);
                }
        return r;
    }
    int inkCount()
    {
        int n = 0;
        for (std::uint32_t p : surface()->pixels())
            n += p != kWhite ? 1 : 0;
        return n;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};

// The box {2, 3, 12, 8} covers columns 2 to 11 and rows 3 to 7. FillRect and Rectangle ink 10 x 5
// = 50 pixels, FrameRect inks only the one-pixel border, 2 x 10 + 2 x 3 = 26, and a box of zero
// width inks nothing.
TEST_F(GdiTest, RectanglesCoverLeftAndTopButNotRightAndBottom)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    struct Case
    {
        const char* what;
        // A plain function pointer, so each case is a lambda without captures.
        void (*draw)(HDC, HBRUSH);
        RECT box; // inclusive
        int count;
    };
    const Case cases[] = {
        {"FillRect",
         [](HDC d, HBRUSH b) {
             const RECT r{2, 3, 12, 8};
             FillRect(d, &r, b);
         },
         {2, 3, 11, 7},
         50},
        {"FrameRect",
         [](HDC d, HBRUSH b) {
             const RECT r{2, 3, 12, 8};
             FrameRect(d, &r, b);
         },
         {2, 3, 11, 7},
         26},
        {"Rectangle",
         [](HDC d, HBRUSH b) {
             // Rectangle fills with the selected brush, which leaves the red brush in the DC until
             // the end of the test.
             SelectObject(d, b);
             Rectangle(d, 2, 3, 12, 8);
         },
         {2, 3, 11, 7},
         50},
        {"empty FillRect",
         [](HDC d, HBRUSH b) {
             const RECT r{5, 5, 5, 9};
             FillRect(d, &r, b);
         },
         {1000, 1000, -1, -1},
         0},
    };
    // Refilled for each case so that the counts do not add up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        surface()->fill(kWhite);
        c.draw(dc, red);
        const RECT r = inked();
        EXPECT_EQ(r.left, c.box.left);
        EXPECT_EQ(r.top, c.box.top);
        EXPECT_EQ(r.right, c.box.right);
        EXPECT_EQ(r.bottom, c.box.bottom);
        EXPECT_EQ(inkCount(), c.count);
    }
    // The red brush is deselected before it is deleted.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST_F(GdiTest, LinesStopShortOfTheirEndPoint)
{
    struct Case
    {
        POINT from, to;
        int count;
    };
    // Each line inks 10 pixels and never its end point: (1, 1) to (11, 1) covers x = 1 to 10, the
    // diagonal stops short of (10, 10), and a line of zero length inks nothing.
    for (const Case& c :
         {Case{{1, 1}, {11, 1}, 10}, Case{{5, 20}, {5, 10}, 10}, Case{{0, 0}, {10, 10}, 10}, Case{{3, 3}, {3, 3}, 0}}) {
        surface()->fill(kWhite);
        MoveToEx(dc, c.from.x, c.from.y, nullptr);
        LineTo(dc, c.to.x, c.to.y);
        EXPECT_EQ(inkCount(), c.count) << c.to.x << "," << c.to.y;
        EXPECT_EQ(at(c.to.x, c.to.y), kWhite);
    }
    // Each segment of a polyline draws its start, so a closed path is whole.
    surface()->fill(kWhite);
    // Worked count: (1, 1) to (6, 1) inks x = 1 to 5, then (6, 1) to (6, 6) starts at (6, 1) and
    // inks y = 1 to 5, which makes 10 in all.
    MoveToEx(dc, 1, 1, nullptr);
    LineTo(dc, 6, 1);
    LineTo(dc, 6, 6);
    // The pen the DC started with draws 0x000000.
    EXPECT_EQ(at(6, 1), 0u);
    EXPECT_EQ(inkCount(), 10);
}

TEST_F(GdiTest, WidePensGrowAroundTheLine)
{
    // A 3-pixel pen on y = 10 spreads one row to each side, covering rows 9 to 11, starting at
    // column x = 5.
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 5, 10, nullptr);
    LineTo(dc, 15, 10);
    const RECT r = inked();
    EXPECT_EQ(r.top, 9);
    EXPECT_EQ(r.bottom, 11);
    EXPECT_EQ(at(5, 9), 0x0000FFu);
    SelectObject(dc, old);
    DeleteObject(pen);
}

TEST_F(GdiTest, ClipIsInDeviceCoordinatesAndTheOriginMovesDrawing)
{
    // The region's right and bottom edges are exclusive, so the full-surface fill lands only in
    // columns and rows 10 to 19.
    HRGN region = CreateRectRgn(10, 10, 20, 20);
    SelectClipRgn(dc, region);
    DeleteObject(region); // the DC keeps its own copy
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    const RECT all{0, 0, 40, 30};
    FillRect(dc, &all, black);
    RECT r = inked();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 19);
    EXPECT_EQ(r.bottom, 19);
    // The clip is removed so that the origin check sees the whole surface.
    SelectClipRgn(dc, nullptr);
    surface()->fill(kWhite);
    // Logical (0, 0) now maps to device (5, 7); GetPixel takes logical coordinates, so it reads
    // the same pixel that at() sees at (5, 7).
    SetViewportOrgEx(dc, 5, 7, nullptr);
    const RECT one{0, 0, 1, 1};
    FillRect(dc, &one, black);
    EXPECT_EQ(at(5, 7), 0u);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    DeleteObject(black);
}

TEST_F(GdiTest, PolygonFillsItsInsideAndOutlinesIt)
{
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // With NULL_PEN only the fill inks, covering columns and rows 2 to 11.
    SelectObject(dc, GetStockObject(NULL_PEN));
    const POINT square[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
    Polygon(dc, square, 4);
    EXPECT_EQ(inkCount(), 100) << "pixel centres inside a 10 x 10 square";
    surface()->fill(kWhite);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // NULL_BRUSH leaves only the outline, which reaches the vertices.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    const POINT tri[] = {{2, 2}, {20, 2}, {2, 20}};
    Polygon(dc, tri, 3);
    EXPECT_EQ(at(2, 2), 0u);
    EXPECT_EQ(at(20, 2), 0u);
    EXPECT_EQ(at(6, 6), kWhite) << "no brush: the inside stays";
    // The stock white brush is put back so that the brush the test selected does not stay in the
    // DC.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(GdiTest, BlitsCopyStretchAndSkipTheKeyColour)
{
    // Row 0 of the source is red, green, white and blue; row 1 is not read by any blit here.
    Surface src(4, 2);
    src.setPixel(0, 0, 0xFF0000);
    src.setPixel(1, 0, 0x00FF00);
    src.setPixel(2, 0, 0xFFFFFF);
    src.setPixel(3, 0, 0x0000FF);
    HBITMAP sb = platform::gdi::createBitmap(src);
    HDC sdc = CreateCompatibleDC(nullptr);
    HGDIOBJ sold = SelectObject(sdc, sb);
    // A fill colour that no source pixel has, so a skipped pixel stays visible.
    surface()->fill(0x123456);
    TransparentBlt(dc, 0, 0, 4, 1, sdc, 0, 0, 4, 1, RGB(255, 255, 255));
    EXPECT_EQ(at(0, 0), 0xFF0000u);
    EXPECT_EQ(at(2, 0), 0x123456u) << "the key colour is skipped";
    // BitBlt copies white like any other colour; only TransparentBlt treats it as a key.
    BitBlt(dc, 10, 10, 4, 1, sdc, 0, 0, SRCCOPY);
    EXPECT_EQ(at(12, 10), 0xFFFFFFu);
    // Stretching 4 x 1 to 8 x 2 doubles each pixel both ways: device (21, 21) takes source (0, 0),
    // which is red, and (27, 20) takes source (3, 0), which is blue.
    StretchBlt(dc, 20, 20, 8, 2, sdc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(at(21, 21), 0xFF0000u);
    EXPECT_EQ(at(27, 20), 0x0000FFu);
    // Reading past the source leaves the destination alone.
    BitBlt(dc, 30, 0, 6, 1, sdc, 2, 0, SRCCOPY);
    // Source columns 2 and 3 exist, so device columns 30 and 31 get white and blue; from 32 on the
    // source runs out and 0x123456 stays.
    EXPECT_EQ(at(31, 0), 0x0000FFu);
    EXPECT_EQ(at(33, 0), 0x123456u);
    // The source bitmap is deselected before its DC and the bitmap are deleted.
    SelectObject(sdc, sold);
    DeleteDC(sdc);
    DeleteObject(sb);
}

TEST_F(GdiTest, TextDrawsInsideItsCellAndRectangle)
{
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    SelectObject(dc, font);
    // With a transparent background only glyph pixels are drawn, so inked() measures the glyphs
    // alone.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Hi", -1, &size));
    EXPECT_GT(size.cx, 6);
    EXPECT_GE(size.cy, 12);
    TextOutA(dc, 2, 2, "Hi", 2);
    RECT r = inked();
    EXPECT_GE(r.left, 2);
    EXPECT_GE(r.top, 2);
    // The ink of "Hi" drawn at (2, 2) stays inside the cell that GetTextExtentPoint32A reported.
    EXPECT_LT(r.right, 2 + size.cx);
    EXPECT_LT(r.bottom, 2 + size.cy);
    surface()->fill(kWhite);
    RECT box{0, 0, 40, 30};
    // In the 40 x 30 box, centring puts the middle of the glyph near (20, 15).
    DrawTextA(dc, "8", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    r = inked();
    EXPECT_NEAR((r.left + r.right) / 2.0, 20.0, 2.0) << "centred";
    EXPECT_NEAR((r.top + r.bottom) / 2.0, 15.0, 3.0);
    // Cut to its rectangle.
    surface()->fill(kWhite);
    RECT narrow{0, 0, 5, 30};
    // A box 5 pixels wide cuts the four W's off at column 4.
    DrawTextA(dc, "WWWW", -1, &narrow, DT_LEFT | DT_SINGLELINE);
    EXPECT_LE(inked().right, 4);
    SelectObject(dc, GetStockObject(BLACK_PEN)); // fonts are deleted after use, not while selected
    DeleteObject(font);
}

// The text face is found through fontconfig, as the desktop finds its fonts: Liberation Sans in both cuts where it
// is installed, the face the pictures were drawn with.
TEST(GdiTextFaceTest, FontconfigGivesLiberationSansInBothCuts)
{
    // The argument chooses the bold cut.
    EXPECT_EQ(platform::gdi::textFaceName(false), "Liberation Sans Regular");
    EXPECT_EQ(platform::gdi::textFaceName(true), "Liberation Sans Bold");
}

// Draws text in both weights with the fontconfig configuration given, and exits 0 when the faces are the ones
// expected ("regular|bold") and the text was drawn, or, expecting none, when nothing was drawn and every call
// failed quietly.
[[noreturn]] void drawTextWithFontconfig(const std::string& config, const std::string& faces)
{
    ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 40, 30);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    platform::gdi::dcSurface(dc)->fill(kWhite);
    bool answered = true;
    for (int weight : {FW_NORMAL, FW_BOLD}) {
        HFONT font = CreateFontA(12, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        SelectObject(dc, font);
        SIZE size{};
        RECT box{0, 0, 40, 30};
        // When faces are expected, all three calls must succeed for both weights; when none are
        // expected, all three must fail.
        const bool a = GetTextExtentPoint32A(dc, "Hi", -1, &size) != FALSE;
        const bool b = TextOutA(dc, 2, 2, "Hi", 2) != FALSE;
        const bool c = DrawTextA(dc, "8", -1, &box, DT_CENTER) != 0;
        answered = answered && a == !faces.empty() && b == !faces.empty() && c == !faces.empty();
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(font);
    }
    const auto& pixels = platform::gdi::dcSurface(dc)->pixels();
    const bool inked = std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != kWhite; });
    // When none are expected, no separator is added, so both face names must be empty strings for
    // found to equal faces.
    const std::string found =
        platform::gdi::textFaceName(false) + (faces.empty() ? "" : "|") + platform::gdi::textFaceName(true);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    // This process ends here, before its temporary folder would be taken away: it goes now.
    std::error_code ec;
    std::filesystem::remove(config, ec);
    std::filesystem::remove(::testing::TempDir(), ec);
    // Exits with 0 only when the calls answered as expected, the ink matches and the names match;
    // EXPECT_EXIT checks for that code.
    std::exit(answered && inked == !faces.empty() && found == faces ? 0 : 1);
}

// Without Liberation Sans any sans-serif face the desktop has stands in, quietly; with no font at all one line on
// stderr says why every read-out is blank, however much text is asked for, and drawing carries on without a crash.
// Each in a process of its own, where fontconfig reads the configuration first.
TEST(GdiTextFaceDeathTest, WithoutLiberationSansAnotherSansFaceAndWithoutAnyFontOneLineSaysSo)
{
    // The threadsafe style re-runs the test binary for each death test, so FONTCONFIG_FILE is set
    // in a process that starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* name;
        std::string fonts; // what the configuration holds
        std::string faces; // "regular|bold", empty for none
        bool said;         // the one line on stderr
    };
    const std::string dejaVu = "/usr/share/fonts/truetype/dejavu";
    // The first configuration holds no font at all; the second holds the DejaVu folder plus the
    // system's conf.d rules, which may be absent.
    const Case cases[] = {
        {"no fonts", "", "", true},
        {"DejaVu only", "<dir>" + dejaVu + "</dir><include ignore_missing=\"yes\">/etc/fonts/conf.d</include>",
         "DejaVu Sans Book|DejaVu Sans Bold", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.faces.empty() && !std::filesystem::exists(dejaVu + "/DejaVuSans.ttf"))
            continue; // fonts-dejavu-core is not installed
        const std::string config = ::testing::TempDir() + "/fonts.conf";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              << "<fontconfig>" << c.fonts << "</fontconfig>\n";
        // When the line is expected, stderr must hold exactly one newline and the words "no
        // sans-serif font"; otherwise stderr must be empty.
        auto said = [&](const std::string& err) {
            return c.said ? std::count(err.begin(), err.end(), '\n') == 1 &&
                                err.find("no sans-serif font") != std::string::npos
                          : err.empty();
        };
        EXPECT_EXIT(drawTextWithFontconfig(config, c.faces), ::testing::ExitedWithCode(0), ::testing::Truly(said));
        // Removed here as well, in case the child stopped before its own removal.
        std::remove(config.c_str());
    }
}

TEST_F(GdiTest, TheDrawLogRecordsCallsWithTheirArguments)
{
    // Cleared and enabled first, because only calls made while the log is enabled are kept.
    DrawLog::clear();
    DrawLog::enable(true);
    MoveToEx(dc, 10, 140, nullptr);
    LineTo(dc, 90, 60);
    DrawLog::enable(false);
    LineTo(dc, 1, 1);
    // LineTo records its pen as colour and width. The LineTo(1, 1) made after disabling leaves no
    // line, and coordinates outside the 40 x 30 surface are recorded as given.
    const std::vector<std::string> expected = {"MoveToEx 10,140", "LineTo 90,60 pen=#000000/1"};
    EXPECT_EQ(DrawLog::lines(), expected);
}

TEST(GdiSafetyTest, NullAndWindowlessContextsFailQuietly)
{
    // A null DC makes drawing return FALSE or 0 instead of crashing.
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
    const RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(nullptr, &r, GetStockObject(BLACK_BRUSH)), 0);
    // For an arbitrary window handle the DC it gives cannot draw, and GetPixel returns -1 cast to
    // COLORREF.
    HDC dc = GetDC(reinterpret_cast<HWND>(std::uintptr_t{0x1234}));
    EXPECT_FALSE(LineTo(dc, 5, 5));
    EXPECT_EQ(GetPixel(dc, 0, 0), static_cast<COLORREF>(-1));
    ReleaseDC(nullptr, dc);
    // Deleting a stock object reports success while the object stays usable.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects survive";
    // A bitmap of zero width is refused with null.
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 5), nullptr);
}

TEST(SurfaceTest, WritesAPng)
{
    Surface s(3, 2, 0x102030);
    s.setPixel(2, 1, 0xFFFFFF);
    // The file is written under CORVAN_BINARY_DIR when that is set, else in the working directory.
    const char* dir = std::getenv("CORVAN_BINARY_DIR");
    const std::string path = std::string(dir != nullptr ? dir : ".") + "/gdi-surface-test.png";
    ASSERT_TRUE(s.writePng(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    // Bytes 1 and 2 of the PNG signature are 'P' and 'N'.
    EXPECT_EQ(sig[1], 'P');
    EXPECT_EQ(sig[2], 'N');
    // A default-built surface has no pixels to write, and a folder that does not exist cannot be
    // written to; both cases return false.
    EXPECT_FALSE(Surface().writePng(path)) << "nothing to write";
    EXPECT_FALSE(s.writePng("/nonexistent-folder/x.png"));
}

} // namespace
