// The vocal processor's face: input, compressor with its transfer graph, enhancer, equaliser with its response
// graph, de-esser, gate and delay.
#include "Artwork.h"

namespace artgen {

namespace {

// Palette shared by the background and all of this face's control bitmaps.
const Theme kTheme{
    rgb(50, 48, 66),    // panel
    rgb(32, 31, 45),    // section
    rgb(88, 84, 116),   // line
    rgb(196, 186, 240), // title
    rgb(172, 166, 204), // label
    rgb(156, 136, 255), // accent
    rgb(12, 11, 19),    // well
    rgb(204, 194, 255), // well text
    rgb(128, 124, 148), // knob
    rgb(78, 74, 100),   // button
};

// Right-aligned 8-pixel caption in a 70-wide, 14-tall box ending at right, so right = 73 spans x
// 3..73 and leaves room for a slider track starting at 76.
void rowLabel(Painter& p, int right, int y, const char* s)
{
    caption(p, {right - 70, y, right, y + 14}, s, kTheme, Align::Right, 8);
}

// Paints the full 550×480 face, with sections drawn before the frames and captions that sit on
// them.
void drawBackground(Painter& p)
{
    const Theme& t = kTheme;
    drawPlate(p, t);
    p.text({200, 3, 540, 21}, "LARKSPUR  VOCAL PROCESSOR", 11, mix(t.title, t.panel, 0.2), Align::Right);

    drawSection(p, {6, 26, 290, 104}, "INPUT", t);
    caption(p, {16, 60, 65, 71}, "PHASE", t, Align::Centre, 8);
    caption(p, {110, 72, 206, 88}, "HIGH-PASS", t, Align::Right, 9);
    // Centred on the 38-pixel dial placed at (213, 61), which is 213 + 19 and 61 + 19 plus the
    // half-pixel centre. The 30..330 sweep matches the sweep given to the dial strip.
    dialTicks(p, 232.5, 80.5, 20, 30, 330, 3, t);

    drawSection(p, {6, 106, 290, 396}, "COMPRESSOR", t);
    // Frame 138 square around the 134-square compressor graph placed at (42, 130).
    p.frame({40, 128, 178, 266}, mix(t.section, t.line, 0.8));
    // Ten-wide frame around the 6-wide compressor gain-reduction meter placed at (194, 133).
    p.frame({192, 131, 202, 265}, mix(t.section, t.line, 0.8));
    caption(p, {204, 131, 232, 143}, "GR", t, Align::Left, 8);
    const char* rows[] = {"THRESHOLD", "RATIO", "ATTACK", "RELEASE", "OUT GAIN"};
    // These y values are also used by the preview to place the sliders and value wells on each
    // row.
    const int ys[] = {280, 299, 318, 337, 356};
    for (int i = 0; i < 5; ++i)
        rowLabel(p, 73, ys[i], rows[i]);
    caption(p, {45, 375, 200, 388}, "AUTO MAKE-UP GAIN", t, Align::Left, 8);

    drawSection(p, {6, 400, 290, 474}, "ENHANCER", t);
    rowLabel(p, 73, 448, "DRIVE");

    drawSection(p, {296, 22, 544, 234}, "EQUALISER", t);
    // Frame 215×97 around the 211×93 equaliser graph placed two pixels inside at (317, 46).
    p.frame({315, 44, 530, 141}, mix(t.section, t.line, 0.8));
    rowLabel(p, 317, 164, "FRQ");
    rowLabel(p, 317, 183, "GAIN");
    rowLabel(p, 317, 202, "Q");

    drawSection(p, {296, 236, 544, 318}, "DE-ESSER", t);
    rowLabel(p, 348, 261, "FREQ");
    rowLabel(p, 348, 280, "THRESHOLD");
    // Frame around the 97-wide de-esser gain-reduction meter placed at (353, 303).
    p.frame({351, 301, 452, 311}, mix(t.section, t.line, 0.8));
    caption(p, {320, 300, 349, 312}, "GR", t, Align::Right, 8);

    drawSection(p, {296, 320, 544, 402}, "GATE", t);
    rowLabel(p, 348, 344, "THRESHOLD");
    rowLabel(p, 348, 363, "ATTACK");
    rowLabel(p, 348, 382, "RELEASE");

    drawSection(p, {296, 404, 544, 474}, "DELAY", t);
    rowLabel(p, 348, 428, "TIME");
    rowLabel(p, 348, 447, "MIX");
}

} // namespace

// Builds this face's control bitmaps and then the background with id 500. Switches take three ids
// each, and the longer-labelled switches are 49 wide instead of 25.
PluginArt drawLarkspur()
{
    const Theme& t = kTheme;
    PluginArt art;
    art.name = "Larkspur";
    auto& out = art.bitmaps;
    switchPair(out, 156, 158, 25, 13, "ON", t, "on switch");
    switchPair(out, 159, 161, 25, 13, "AUTO", t, "Cmp Auto switch");
    switchPair(out, 162, 164, 49, 13, "INVERT", t, "PhaseInv switch");
    switchPair(out, 165, 167, 49, 13, "MONITOR", t, "DES Mon switch");
    switchPair(out, 168, 170, 49, 13, "LOW", t, "band button low");
    switchPair(out, 171, 173, 49, 13, "MID", t, "band button mid");
    switchPair(out, 174, 176, 49, 13, "HIGH", t, "band button high");
    out.push_back(wellArt(180, 39, 14, t, false, "value display"));
    out.push_back(stepArt(181, 15, 7, true, false, t, "step-up button"));
    out.push_back(stepArt(182, 15, 7, true, true, t, "step-up button, disabled"));
    out.push_back(stepArt(183, 15, 7, false, false, t, "step-down button"));
    out.push_back(stepArt(184, 15, 7, false, true, t, "step-down button, disabled"));
    // The 30..330 sweep matches the tick marks drawBackground draws around this dial.
    out.push_back(knobStrip(185, 38, 38, 29, 30, 330, false, t, "HPF Frq dial"));
    out.push_back(trackArt(187, 101, 10, 10, t, "slider track"));
    out.push_back(handleArt(188, 9, 10, t, "slider handle"));
    out.push_back(vuArt(190, 97, 6, 6, false, false, MeterKind::Reduction, "de-esser gain-reduction meter"));
    out.push_back(vuArt(191, 6, 130, 130, true, false, MeterKind::Reduction, "compressor gain-reduction meter"));
    // The graphs put input -60 dB at (3, 4 + 126), 0 dB at (129, 4), 21 pixels per 10 dB; the equaliser 47 pixels
    // per decade from 1 Hz at x 5 and 0 dB at row 49, 22 pixels per 10 dB.
    out.push_back(transferGraphArt(192, 134, 134, 3, 4, 21, t, "compressor graph background"));
    // In the compressor graph, −30 dB input lands at x 129 − 63 = 66. In the equaliser, 1 kHz is
    // three decades above 1 Hz, so it lands at x 5 + 3 × 47 = 146, and +10 dB lands at row 49 − 22
    // = 27.
    out.push_back(responseGraphArt(193, 211, 93, 5, 49, 47, 22, t, "equaliser graph background"));
    out.push_back(aboutArt(194, 73, 18, "LARKSPUR", t));
    // The background is drawn last, onto a painter filled with the panel colour.
    Painter bg(550, 480, t.panel);
    drawBackground(bg);
    out.push_back(take(500, bg, 1, "background"));
    return art;
}

} // namespace artgen
