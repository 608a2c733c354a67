// The channel strip's face: file panel, input, dynamics with its graphs and meters, and the four-band equaliser.
#include "Artwork.h"

#include <cmath>

namespace artgen {

namespace {

// This plug-in's palette; the title and the well text share the editor's label colour.
const Theme kTheme{
    rgb(46, 52, 60),    // panel
    rgb(30, 35, 42),    // section
    rgb(78, 90, 104),   // line
    rgb(165, 207, 211), // title: the editor's label text colour
    rgb(150, 172, 182), // label
    rgb(86, 196, 232),  // accent
    rgb(11, 15, 20),    // well
    rgb(165, 207, 211), // well text
    rgb(118, 126, 138), // knob
    rgb(70, 78, 90),    // button
};

// The sweep in degrees of every dial and its tick ring, so the pointers and ticks line up.
constexpr double kSweepMin = 15.0, kSweepMax = 345.0;

// Tick ring for a 27-pixel dynamics dial whose top-left is (x, y), centred 13.5 pixels in.
void dynamicsDialPlace(Painter& p, int x, int y)
{
    dialTicks(p, x + 13.5, y + 13.5, 14.5, kSweepMin, kSweepMax, 3, kTheme);
}

void drawBackground(Painter& p)
{
    const Theme& t = kTheme;
    drawPlate(p, t);
    p.text({300, 4, 530, 22}, "OSTRAND  STRIPLINE  CHANNEL STRIP", 11, mix(t.title, t.panel, 0.25), Align::Right);

    // File panel: scene memory import and channel library export.
    drawSection(p, {6, 30, 286, 104}, "", t);
    caption(p, {68, 38, 282, 52}, "SCENE FILE IMPORT  /  LIBRARY EXPORT", t, Align::Left, 9);

    drawSection(p, {6, 108, 286, 186}, "INPUT", t);
    caption(p, {36, 134, 106, 146}, "PHASE", t);
    caption(p, {120, 150, 210, 168}, "ATTENUATION", t, Align::Right);
    dialTicks(p, 232.5, 159.5, 14.5, kSweepMin, kSweepMax, 3, t);

    drawSection(p, {6, 190, 286, 410}, "DYNAMICS", t);
    p.frame({28, 226, 123, 321}, mix(t.section, t.line, 0.8));
    caption(p, {28, 322, 123, 333}, "INPUT  \xBB", t, Align::Right, 8);
    p.frame({151, 259, 163, 340}, mix(t.section, t.line, 0.8));
    p.frame({165, 252, 180, 340}, mix(t.section, t.line, 0.8));
    caption(p, {138, 244, 166, 256}, "GR", t, Align::Centre, 8);
    caption(p, {160, 238, 186, 250}, "OUT", t, Align::Centre, 8);
    caption(p, {160, 341, 186, 351}, "L R", t, Align::Centre, 7);
    // Six dynamics dial places, in two columns and three rows.
    for (int x : {207, 250})
        for (int y : {243, 307, 371})
            dynamicsDialPlace(p, x, y);
    caption(p, {8, 336, 56, 347}, "DYN ON", t, Align::Centre, 8);
    caption(p, {59, 336, 177, 347}, "DYNAMICS LIBRARY", t, Align::Left, 8);

    drawSection(p, {292, 30, 535, 410}, "4 BAND EQ", t);
    p.frame({315, 58, 525, 165}, mix(t.section, t.line, 0.8));
    const char* bands[] = {"LOW", "LO-MID", "HI-MID", "HIGH"};
    const int columns[] = {319, 373, 428, 482};
    // Four band columns, each with three dial rows; separators are drawn only after the first
    // three columns.
    for (int i = 0; i < 4; ++i) {
        const int x = columns[i];
        p.text({x - 14, 170, x + 41, 184}, bands[i], 10, t.title);
        for (int y : {213, 272, 328})
            dialTicks(p, x + 13.5, y + 13.5, 14.5, kSweepMin, kSweepMax, 3, t);
        if (i < 3)
            p.vline(x + 44, 190, 362, mix(t.section, t.line, 0.45));
    }
    caption(p, {293, 213, 319, 240}, "Q", t, Align::Centre, 9);
    caption(p, {293, 272, 319, 299}, "FRQ", t, Align::Centre, 8);
    caption(p, {293, 328, 319, 355}, "GAIN", t, Align::Centre, 8);
    caption(p, {298, 367, 348, 378}, "EQ ON", t, Align::Centre, 8);
    caption(p, {350, 367, 468, 378}, "EQ LIBRARY", t, Align::Left, 8);
}

void drawFilePanel(Painter& p, bool active)
{
    const Theme& t = kTheme;
    p.fill({0, 0, p.width(), p.height()}, t.section);
    // Active: accent rim and a face tinted 12% toward the accent. Inactive: dim rim, a face
    // darkened to 85% and a caption.
    const Rgb edge = active ? t.accent : mix(t.section, t.line, 0.7);
    p.roundRect(0.5, 0.5, p.width() - 0.5, p.height() - 0.5, 4, edge);
    p.roundRect(1.5, 1.5, p.width() - 1.5, p.height() - 1.5, 3,
                active ? mix(t.section, t.accent, 0.12) : scale(t.section, 0.85));
    if (!active)
        p.text({60, 0, 210, 43}, "FILE PANEL OFF", 9, mix(t.section, t.label, 0.5));
}

// The dynamics graphs run from -74 dB to +18 dB on both axes.
void drawGraphBackground(Painter& p)
{
    const Theme& t = kTheme;
    const int w = p.width(), h = p.height();
    p.fill({0, 0, w, h}, t.well);
    // Maps the 92 dB span onto the pixel range, rows counted from the bottom; for 91 x 91, 0 dB
    // gives column 74 * 90 / 92 = 72 and row 90 - 72 = 18.
    auto column = [&](int db) { return (db + 74) * (w - 1) / 92; };
    auto row = [&](int db) { return (h - 1) - (db + 74) * (h - 1) / 92; };
    // Grid lines every 12 dB from -72 to +12, the 0 dB lines brighter.
    for (int db = -72; db <= 12; db += 12) {
        const Rgb c = mix(t.well, t.label, db == 0 ? 0.3 : 0.13);
        p.vline(column(db), 0, h, c);
        p.hline(0, w, row(db), c);
    }
    // Dots every 2 dB where input equals output, the diagonal of unity gain.
    for (int db = -74; db <= 18; db += 2)
        p.setPixel(column(db), row(db), mix(t.well, t.label, 0.45));
    gridLabel(p, column(0) - 2, row(0) + 6, "0", t, Align::Right);
    gridLabel(p, 2, h - 7, "-72", t, Align::Left);
}

// The equaliser graph: grid index k (twelve to the octave, 124 = 20 kHz) at x = 1 + k (w - 2) / 127, and
// +-25 dB over the full height around the middle row.
void drawEqBackground(Painter& p)
{
    const Theme& t = kTheme;
    const int w = p.width(), h = p.height();
    p.fill({0, 0, w, h}, t.well);
    auto column = [&](double hz) {
        // 20 kHz gives k = 124 and 20 Hz about 4.4; for 206 pixels 20 kHz lands at 1 + (int)(124 *
        // 204 / 127) = 200.
        const double k = 124.0 + 12.0 * std::log2(hz / 20000.0);
        return 1 + static_cast<int>(k * (w - 2) / 127.0);
    };
    for (double hz : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0}) {
        const bool decade = hz == 100.0 || hz == 1000.0 || hz == 10000.0;
        p.vline(column(hz), 0, h, mix(t.well, t.label, decade ? 0.18 : 0.09));
    }
    // db * h / 50 puts 25 dB at half the height; with h = 103 each 6 dB step is 12 pixels, and
    // integer division keeps the + and - lines symmetric.
    const int y0 = h / 2;
    for (int db = -24; db <= 24; db += 6)
        p.hline(0, w, y0 - db * h / 50, mix(t.well, t.label, db == 0 ? 0.32 : (db % 12 == 0 ? 0.14 : 0.07)));
    gridLabel(p, column(100) + 2, h - 6, "100", t, Align::Left);
    gridLabel(p, column(1000) + 2, h - 6, "1k", t, Align::Left);
    gridLabel(p, column(10000) + 2, h - 6, "10k", t, Align::Left);
    gridLabel(p, 3, y0 - 12 * h / 50 + 6, "+12", t, Align::Left);
    gridLabel(p, 3, y0 + 12 * h / 50 - 6, "-12", t, Align::Left);
}

Art aboutButton()
{
    const Theme& t = kTheme;
    Painter p(80, 36, t.panel);
    // Two 18-pixel frames: normal, and highlighted with accent rim, dark accent face and white
    // text.
    for (int f = 0; f < 2; ++f) {
        const double y = f * 18;
        p.roundRect(0.5, y + 0.5, 79.5, y + 17.5, 3, f == 1 ? t.accent : mix(t.panel, t.line, 0.6));
        p.roundRect(1.5, y + 1.5, 78.5, y + 16.5, 2, f == 1 ? scale(t.accent, 0.35) : scale(t.panel, 0.8));
        p.text({0, f * 18, 80, f * 18 + 18}, "STRIPLINE", 11, f == 1 ? rgb(255, 255, 255) : t.title);
    }
    return take(185, p, 2, "About button");
}

Art fileButton(int id, const char* text, bool up)
{
    const Theme& t = kTheme;
    Painter p(50, 66, t.section);
    // Frame 0 normal, frame 1 pressed, with arrow and text one pixel lower; EXPORT's arrow points
    // up and IMPORT's down.
    for (int f = 0; f < 2; ++f) {
        const Box b{0, f * 33, 50, (f + 1) * 33};
        drawButton(p, b, "", {f == 1, f == 1, false}, t, t.section);
        const Rgb ink = f == 1 ? scale(t.accent, 0.2) : mix(t.label, rgb(255, 255, 255), 0.2);
        const double cx = 25, cy = b.top + 11 + f;
        if (up)
            p.triangle(cx - 5, cy + 3, cx + 5, cy + 3, cx, cy - 4, ink);
        else
            p.triangle(cx - 5, cy - 4, cx + 5, cy - 4, cx, cy + 3, ink);
        p.text({0, b.top + 17 + f, 50, b.top + 29 + f}, text, 9, ink);
    }
    return take(id, p, 2, std::string(text) + " button");
}

Art switchDial()
{
    const Theme& t = kTheme;
    Painter p(27, 54, t.section);
    // Frame 0 points at 135 degrees with a dark centre, frame 1 at 225 degrees with a lit centre.
    for (int f = 0; f < 2; ++f) {
        const double cy = f * 27 + 13.5;
        drawKnob(p, 13.5, cy, 13, f == 0 ? 135 : 225, 135, 225, f == 0 ? 135 : 225, t, t.section);
        p.disc(13.5, cy, 2.6, f == 1 ? t.accent : rgb(40, 40, 44));
    }
    return take(166, p, 2, "HPF and LPF switch dials");
}

Art plate(int id, int w, int h, const char* what)
{
    const Theme& t = kTheme;
    Painter p(w, h, mix(t.section, t.line, 0.35));
    p.frame({0, 0, w, h}, mix(t.section, t.line, 0.6));
    return take(id, p, 1, what);
}

Art meter(int id, int w, int h, bool lit, MeterKind kind, bool growsUp, const char* what)
{
    Painter p(w, h, 0);
    drawMeterBar(p, {0, 0, w, h}, 11, true, growsUp, lit, kind);
    return take(id, p, 1, what);
}

} // namespace

PluginArt drawStripline()
{
    const Theme& t = kTheme;
    PluginArt art;
    art.name = "Stripline";
    auto& out = art.bitmaps;

    // The background is drawn first because the patch 174 and the Knee frame 175 are cut from it.
    Painter bg(541, 416, t.panel);
    drawBackground(bg);

    out.push_back(buttonStrip(156, 48, 14, threeStateLooks(), "FILE", t, "file-panel switch"));
    out.push_back(buttonStrip(157, 38, 14, threeStateLooks(), "\xD8", t, "Phase button"));
    out.push_back(buttonStrip(158, 38, 14, threeStateLooks(), "ON", t, "Dynamics SW button"));
    out.push_back(buttonStrip(159, 38, 14, threeStateLooks(), "ON", t, "4BEQ SW button"));
    out.push_back(fileButton(160, "IMPORT", false));
    out.push_back(fileButton(161, "EXPORT", true));
    out.push_back(knobStrip(162, 27, 27, 31, kSweepMin, kSweepMax, false, t, "attenuation dial"));
    out.push_back(knobStrip(163, 27, 27, 31, kSweepMin, kSweepMax, false, t, "dynamics dials"));
    out.push_back(knobStrip(164, 27, 27, 31, kSweepMin, kSweepMax, false, t, "equaliser Q and F dials"));
    out.push_back(knobStrip(165, 27, 27, 31, kSweepMin, kSweepMax, true, t, "equaliser G dials"));
    out.push_back(switchDial());
    out.push_back(wellArt(167, 37, 13, t, false, "value display of the attenuation and dynamics dials"));
    out.push_back(wellArt(168, 41, 13, t, false, "value display of the equaliser dials"));
    out.push_back(plate(169, 43, 13, "name label of a dynamics dial"));
    out.push_back(wellArt(170, 149, 15, t, false, "file name text"));
    out.push_back(wellArt(171, 109, 16, t, true, "scene menu"));
    out.push_back(wellArt(172, 37, 14, t, false, "channel menu"));
    out.push_back(wellArt(173, 118, 14, t, true, "dynamics and equaliser library menus"));
    // Cut from the background at the region the Knee/Width frame below is built on.
    out.push_back(crop(174, bg, {242, 341, 285, 405}, "blank patch over the sixth dial place"));
    {
        Painter knee(43, 64, 0);
        knee.copyFrom(bg, {242, 341, 285, 405}, 0, 0);
        knee.roundRect(0.5, 0.5, 42.5, 63.5, 4, mix(t.section, t.accent, 0.45));
        knee.roundRect(1.5, 1.5, 41.5, 62.5, 3, t.section);
        // Centre (21.5, 43.5) in the 43 x 64 frame is (263.5, 384.5) on the background, the same
        // centre dynamicsDialPlace gives the dial place at (250, 371).
        dialTicks(knee, 8 + 13.5, 30 + 13.5, 14.5, kSweepMin, kSweepMax, 3, t);
        out.push_back(take(175, knee, 1, "frame of the Knee/Width dial"));
    }
    out.push_back(plate(176, 91, 15, "dynamics type text"));
    out.push_back(meter(177, 8, 77, false, MeterKind::Reduction, false, "gain-reduction meter, unlit"));
    out.push_back(meter(178, 8, 77, true, MeterKind::Reduction, false, "gain-reduction meter, lit"));
    out.push_back(meter(179, 5, 84, false, MeterKind::Level, true, "output meter, unlit"));
    out.push_back(meter(180, 5, 84, true, MeterKind::Level, true, "output meter, lit"));
    {
        Painter g(91, 91, 0);
        drawGraphBackground(g);
        out.push_back(take(181, g, 1, "compressor and gate graph background"));
    }
    {
        Painter g(206, 103, 0);
        drawEqBackground(g);
        out.push_back(take(182, g, 1, "equaliser graph background"));
    }
    {
        Painter a(271, 43, 0), b(271, 43, 0);
        drawFilePanel(a, true);
        drawFilePanel(b, false);
        out.push_back(take(183, a, 1, "file panel, active"));
        out.push_back(take(184, b, 1, "file panel, inactive"));
    }
    out.push_back(aboutButton());
    // The background is stored last under id 500, which the contact sheet writes to its own file.
    out.push_back(take(500, bg, 1, "background"));
    return art;
}

} // namespace artgen
