// The mastering processor's face: level meters, three band sections with their curves, the crossover strip and
// the global switches along the bottom.
#include "Artwork.h"

namespace artgen {

namespace {

// One palette for both the background plate and every control bitmap, so the controls match the
// face they are placed on in preview and in use.
const Theme kTheme{
    rgb(60, 54, 45),    // panel
    rgb(37, 33, 28),    // section
    rgb(116, 100, 72),  // line
    rgb(230, 200, 134), // title
    rgb(204, 186, 146), // label
    rgb(244, 182, 72),  // accent
    rgb(15, 13, 10),    // well
    rgb(244, 206, 128), // well text
    rgb(142, 130, 108), // knob
    rgb(88, 80, 66),    // button
};

// Paints the whole 670×440 face. Sections are drawn before the frames and captions inside them,
// because each call paints over what is already there.
void drawBackground(Painter& p)
{
    const Theme& t = kTheme;
    drawPlate(p, t);
    // The title colour is pulled 20% towards the panel colour so it sits a little quieter than
    // pure title colour.
    p.text({260, 3, 662, 21}, "BRASSICA  MASTERING PROCESSOR", 11, mix(t.title, t.panel, 0.2), Align::Right);

    drawSection(p, {6, 26, 66, 200}, "LEVEL", t);
    caption(p, {15, 44, 39, 55}, "IN", t, Align::Centre, 8);
    caption(p, {36, 44, 60, 55}, "OUT", t, Align::Centre, 8);
    // The two meter frames, 16 wide, each hold a pair of 6-wide level meters placed at x 21/27 and
    // 42/48.
    p.frame({19, 55, 35, 189}, mix(t.section, t.line, 0.8));
    p.frame({40, 55, 56, 189}, mix(t.section, t.line, 0.8));

    const char* bands[] = {"LOW BAND", "MID BAND", "HIGH BAND"};
    // The three band columns are 197 pixels apart, so b = 2 shifts everything by 394 and the high
    // band section spans x 490..636.
    for (int b = 0; b < 3; ++b) {
        const int x = 197 * b;
        drawSection(p, {96 + x, 26, 242 + x, 192}, bands[b], t);
        // A 138-square frame that surrounds the 134-square transfer graph, which is placed at (102
        // + x, 54) with one pixel of gap on each side.
        p.frame({100 + x, 52, 238 + x, 190}, mix(t.section, t.line, 0.8));
    }

    // Crossover strip: solo and bypass per band, the two crossover frequencies and the slope.
    drawSection(p, {70, 193, 660, 240}, "", t);
    caption(p, {74, 195, 140, 208}, "XOVER", t, Align::Left, 9);
    caption(p, {196, 195, 238, 209}, "LO|MID", t, Align::Right, 8);
    caption(p, {393, 195, 435, 209}, "MID|HI", t, Align::Right, 8);
    // Encloses the 468-wide crossover track, which is placed at (146, 221) and ends at 614, inside
    // the frame's right edge at 616.
    p.frame({144, 219, 616, 234}, mix(t.section, t.line, 0.6));

    drawSection(p, {56, 242, 652, 392}, "", t);
    const char* rows[] = {"THR", "RATIO", "ATT", "REL", "GAIN"};
    // GAIN sits 29 below REL instead of the 19-pixel step between the other rows.
    const int ys[] = {264, 283, 302, 321, 350};
    for (int b = 0; b < 3; ++b) {
        const int x = 197 * b;
        // The first column needs no divider; b = 1 puts the divider at x 252, just left of the
        // second column.
        if (b > 0)
            p.vline(56 + x - 1, 246, 388, mix(t.section, t.line, 0.5));
        caption(p, {60 + x, 246, 102 + x, 258}, "GR", t, Align::Right, 8);
        // Frame 132×8 around the 130-wide gain-reduction meter placed one pixel inside at (104 +
        // x, 249).
        p.frame({103 + x, 248, 235 + x, 256}, mix(t.section, t.line, 0.8));
        // Row captions end at 85 + x so the slider tracks can start right after them at 86 + x.
        for (int i = 0; i < 5; ++i)
            caption(p, {58 + x, ys[i], 85 + x, ys[i] + 14}, rows[i], t, Align::Right, 7);
        caption(p, {114 + x, 372, 200 + x, 385}, "LIMITER", t, Align::Left, 8);
    }
    drawSection(p, {6, 242, 54, 392}, "", t);
    caption(p, {6, 268, 54, 279}, "BAND", t, Align::Centre, 8);
    caption(p, {6, 278, 54, 289}, "LINK", t, Align::Centre, 8);

    drawSection(p, {6, 396, 662, 436}, "", t);
    caption(p, {6, 399, 52, 410}, "AUTO GAIN", t, Align::Centre, 7);
    caption(p, {86, 399, 254, 410}, "LOOK-AHEAD TIME", t, Align::Left, 8);
    caption(p, {262, 399, 330, 410}, "LOOK-AHEAD", t, Align::Centre, 8);
    caption(p, {480, 399, 580, 410}, "SOFT CLIP", t, Align::Centre, 8);
}

} // namespace

// Builds every bitmap for this face and the background last. Each switch takes three consecutive
// ids, starting at 156, 159, 162 and so on, and the background uses id 500, which the preview
// looks up.
PluginArt drawBrassica()
{
    const Theme& t = kTheme;
    PluginArt art;
    art.name = "Brassica";
    auto& out = art.bitmaps;
    switchPair(out, 156, 158, 25, 13, "ON", t, "on switch");
    switchPair(out, 159, 161, 25, 13, "OFF", t, "soft-clip button Off");
    switchPair(out, 162, 164, 25, 13, "1", t, "soft-clip button 1");
    switchPair(out, 165, 167, 25, 13, "2", t, "soft-clip button 2");
    switchPair(out, 168, 170, 25, 13, "3", t, "soft-clip button 3");
    switchPair(out, 171, 173, 25, 13, "6dB", t, "slope button 6dB");
    switchPair(out, 174, 176, 25, 13, "12dB", t, "slope button 12dB");
    switchPair(out, 177, 179, 25, 13, "LINK", t, "band-link switch");
    switchPair(out, 180, 182, 25, 13, "AUTO", t, "Cmp Auto switch");
    switchPair(out, 183, 185, 25, 13, "SOLO", t, "solo switch");
    switchPair(out, 186, 188, 25, 13, "BYP", t, "bypass switch");
    out.push_back(wellArt(192, 39, 14, t, false, "value display"));
    out.push_back(stepArt(193, 15, 7, true, false, t, "step-up button"));
    out.push_back(stepArt(194, 15, 7, true, true, t, "step-up button, disabled"));
    out.push_back(stepArt(195, 15, 7, false, false, t, "step-down button"));
    out.push_back(stepArt(196, 15, 7, false, true, t, "step-down button, disabled"));
    out.push_back(trackArt(197, 101, 10, 10, t, "slider track"));
    out.push_back(handleArt(198, 9, 10, t, "slider handle"));
    {
        // Crossover track: a dark outline, a darker inner groove and eleven tick marks above and
        // below it.
        Painter p(468, 11, t.section);
        p.roundRect(0.5, 3.5, 467.5, 7.5, 2, rgb(6, 6, 8));
        p.roundRect(1, 4, 467, 7, 1.5, mix(t.section, rgb(0, 0, 0), 0.45));
        for (int i = 0; i <= 10; ++i) {
            // Ticks are spread over 459 pixels with integer division: i = 0 gives x 4, i = 1 gives
            // 4 + 45 = 49 and i = 10 gives 463.
            const int x = 4 + (468 - 9) * i / 10;
            // The ticks sit in rows 0..2 and 9..11, clear of the groove between rows 3.5 and 7.5.
            p.vline(x, 0, 2, mix(t.section, t.label, 0.6));
            p.vline(x, 9, 11, mix(t.section, t.label, 0.6));
        }
        out.push_back(take(200, p, 1, "crossover track"));
    }
    {
        Painter p(9, 11, t.section);
        p.roundRect(0.5, 0.5, 8.5, 10.5, 2, rgb(10, 10, 12));
        // Shades from a lightened accent at the top to 70% accent at the bottom, with a dark
        // centre line at x 4 of the 9-pixel width.
        p.roundRectGradient(1.5, 1.5, 7.5, 9.5, 1.5, mix(t.accent, rgb(255, 255, 255), 0.4), scale(t.accent, 0.7));
        p.vline(4, 2, 9, scale(t.accent, 0.3));
        out.push_back(take(201, p, 1, "crossover handle"));
    }
    out.push_back(vuArt(203, 130, 6, 6, false, true, MeterKind::Reduction, "gain-reduction meter"));
    out.push_back(vuArt(204, 6, 130, 130, true, true, MeterKind::Level, "level meter"));
    out.push_back(transferGraphArt(205, 134, 134, 3, 4, 21, t, "compressor graph background"));
    out.push_back(aboutArt(206, 73, 18, "BRASSICA", t));
    // The painter starts filled with the panel colour; drawBackground draws the plate and sections
    // over it.
    Painter bg(670, 440, t.panel);
    drawBackground(bg);
    out.push_back(take(500, bg, 1, "background"));
    return art;
}

} // namespace artgen
