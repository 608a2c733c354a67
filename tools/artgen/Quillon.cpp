// The pitch corrector's face: scenes, MIDI keyboard mode, key and scale, the pitch indicator over the one-octave
// keyboard, the correction dials with their bitmap-font value displays, and the drag cursors of the value fields.
#include "Artwork.h"

#include <algorithm>
#include <string>

namespace artgen {

namespace {

// The palette used by every drawing in this file; it is passed to the shared helpers, and the well
// text colour is the amber of the value displays.
const Theme kTheme{
    rgb(40, 45, 57),    // panel
    rgb(25, 29, 38),    // section
    rgb(74, 84, 106),   // line
    rgb(128, 222, 210), // title
    rgb(160, 190, 198), // label
    rgb(64, 214, 196),  // accent
    rgb(9, 11, 15),     // well
    rgb(255, 180, 64),  // well text: the displays' amber
    rgb(120, 127, 142), // knob
    rgb(70, 77, 94),    // button
};

// The display character set: character i here is frame i of the glyph strip and row i of kDots, 29
// in all, so the string and the dot table must change together.
constexpr const char* kGlyphs = "0123456789 .,=/*-+[]CDEFGAB#b";
// Pitch-class names indexed from C = 0; they are both the Key menu's twelve frames and the labels
// over the pitch indicator.
const char* const kKeyNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const kScaleNames[] = {"Chromatic", "Major", "Minor", "Custom"};
const char* const kAlgorithmNames[] = {"Normal", "Male", "Female"};
// Twelve entries, one per frame of the PC key menu strip 403.
const char* const kPcKeyNames[12] = {"NONE", "TAB", "1", "2", "3", "4", "NUM.", "NUM0", "NUM1", "NUM2", "NUM3", "NUM4"};

// Top-left corner of each pitch class's key picture inside the keyboard, and whether it is a black key.
struct KeyPlace
{
    bool black;
    int x, y;
};
// Indexed by pitch class. White keys sit at y = 89, below the black keys' bottom edge at y = 77,
// so a 25 x 46 cut at C's place holds only white key. Black keys start at y = 31, which with
// height 44 ends at 75, inside the drawn black key.
constexpr KeyPlace kKeys[12] = {{false, 3, 89},  {true, 20, 31},   {false, 33, 89}, {true, 56, 31},
                                {false, 64, 89}, {false, 94, 89},  {true, 110, 31}, {false, 126, 89},
                                {true, 146, 31}, {false, 158, 89}, {true, 182, 31}, {false, 189, 89}};

// Maps a MIDI control change number to its standard controller name. Numbers without a name fall
// to the default, so 3 gives "No.3".
std::string controllerName(int n)
{
    switch (n) {
    case 0:
        return "Bank Select MSB";
    case 1:
        return "Modulation";
    case 5:
        return "Portamento Time";
    case 6:
        return "Data Entry MSB";
    case 7:
        return "Main Volume";
    case 10:
        return "Pan";
    case 11:
        return "Expression";
    case 32:
        return "Bank Select LSB";
    case 38:
        return "Data Entry LSB";
    case 64:
        return "Hold1";
    case 65:
        return "Portamento";
    case 66:
        return "Sostenuto";
    case 67:
        return "Soft Pedal";
    case 71:
        return "Harmonic Content";
    case 72:
        return "Release Time";
    case 73:
        return "Attack Time";
    case 74:
        return "Brightness";
    case 75:
        return "Decay Time";
    case 76:
        return "Vibrato Rate";
    case 77:
        return "Vibrato Depth";
    case 78:
        return "Vibrato Delay";
    case 84:
        return "Portamento Control";
    case 91:
        return "Effect1 Depth";
    case 93:
        return "Effect2 Depth";
    case 94:
        return "Effect3 Depth";
    case 96:
        return "RPN Increment";
    case 97:
        return "RPN Decrement";
    case 98:
        return "NRPN LSB";
    case 99:
        return "NRPN MSB";
    case 100:
        return "RPN LSB";
    case 101:
        return "RPN MSB";
    case 120:
        return "All Sound Off";
    case 121:
        return "Reset All Controllers";
    case 123:
        return "All Note Off";
    case 124:
        return "Omni Off";
    case 125:
        return "Omni On";
    case 126:
        return "Mono";
    case 127:
        return "Poly";
    default:
        return "No." + std::to_string(n);
    }
}

// Text that fits the width: the font shrinks to 6 pixels, then the text is cut and marked with a full stop.
void fitText(Painter& p, const Box& b, std::string s, int size, Rgb c, Align a)
{
    // Shrinks the size one point at a time while the text overflows, down to 6; a starting size of
    // 6 or less is not shrunk.
    const int w = b.width();
    while (size > 6 && p.textWidth(s, size, false) > w)
        --size;
    // Still too wide at the smallest size: characters come off the end until the text plus its
    // full stop fits, stopping at one character, which keeps its full stop even if it still
    // overflows.
    if (p.textWidth(s, size, false) > w) {
        while (s.size() > 1 && p.textWidth(s + ".", size, false) > w)
            s.pop_back();
        s += ".";
    }
    p.text(b, s, size, c, a, false);
}

// A matrix-menu filmstrip: one field per entry showing its text, blank fields for frames without one.
Art menuStrip(int id, int w, int frameHeight, int frames, const std::vector<std::string>& texts, int textRight,
              std::string what)
{
    const Theme& t = kTheme;
    // Frames are stacked vertically, frame f covering rows f * frameHeight up to (f + 1) *
    // frameHeight. Entries past the frame count are dropped, and frames past the entries stay
    // empty wells.
    Painter p(w, frameHeight * frames, t.well);
    for (int f = 0; f < frames; ++f) {
        const Box b{0, f * frameHeight, w, (f + 1) * frameHeight};
        drawWell(p, b, t);
        // textRight is an absolute x; text starts 3 pixels in, and the font size is at most 9 and
        // never taller than a frame.
        if (f < static_cast<int>(texts.size()))
            fitText(p, {b.left + 3, b.top, textRight, b.bottom}, texts[static_cast<std::size_t>(f)],
                    std::min(9, frameHeight), t.wellText, Align::Left);
    }
    return take(id, p, frames, std::move(what));
}

Art menuMark(int id, int w, int h)
{
    const Theme& t = kTheme;
    Painter p(w, h, t.well);
    // A downward triangle spanning the width less half a pixel each side; for 7 x 9 the base runs
    // from x = 0.5 to 6.5 at y = 3 and the apex is at (3.5, 7).
    const double cx = w / 2.0, cy = h / 2.0;
    p.triangle(cx - w / 2.0 + 0.5, cy - 1.5, cx + w / 2.0 - 0.5, cy - 1.5, cx, cy + 2.5, t.accent);
    return take(id, p, 1, "open-menu mark");
}

// A lamp button: four looks (off, pressed, on, pressed while on), an LED and an optional caption below it.
Art lampStrip(int id, int w, int frameHeight, const std::string& text)
{
    const Theme& t = kTheme;
    Painter p(w, frameHeight * 4, t.section);
    for (int f = 0; f < 4; ++f) {
        // Frame order: 0 off, 1 pressed, 2 on, 3 pressed while on, so the upper half is lit and
        // odd frames are pressed.
        const bool lit = f >= 2, pressed = (f % 2) == 1;
        const Box b{0, f * frameHeight, w, (f + 1) * frameHeight};
        drawButton(p, b, "", {false, pressed, false}, t, t.section);
        // Without a caption the LED fills the frame less 6 pixels, giving 5 pixels for strip 401
        // with its 11-pixel frames; with a caption it is a 4-pixel bar above the text.
        const double ledH = text.empty() ? frameHeight - 6.0 : 4.0;
        // A pressed frame shifts the LED and caption down one pixel.
        const double y0 = b.top + 3 + (pressed ? 1 : 0);
        // Unlit means the accent darkened 80% toward black.
        const Rgb led = lit ? t.accent : mix(t.accent, rgb(0, 0, 0), 0.8);
        p.roundRect(6, y0, w - 6, y0 + ledH, 1.5, led);
        if (lit)
            p.line(7, y0 + 1, w - 7, y0 + 1, 0.8, rgb(255, 255, 255), 0.5);
        if (!text.empty())
            p.text({0, b.top + 9 + (pressed ? 1 : 0), w, b.bottom - 2}, text, 8,
                   lit ? t.title : mix(t.label, t.section, 0.2));
    }
    return take(id, p, 4, text.empty() ? "lamp button" : "lamp " + text);
}

void drawKeyboard(Painter& p)
{
    // Black fill first so the gaps between the rounded white keys read as dark seams.
    p.fill({0, 0, p.width(), p.height()}, rgb(12, 12, 14));
    // Edges of the seven white keys over the 218-pixel width; each key is inset half a pixel on
    // both sides.
    const double bounds[] = {0, 30.5, 61, 91.5, 122.5, 154.5, 186, 218};
    for (int k = 0; k < 7; ++k) {
        const double l = bounds[k] + 0.5, r = bounds[k + 1] - 0.5;
        p.roundRectGradient(l, 0, r, 137, 3, rgb(214, 214, 206), rgb(246, 246, 240));
        p.line(l + 1, 1, l + 1, 136, 1.0, rgb(255, 255, 255), 0.6);
    }
    // Only black entries of kKeys are drawn here, after the white keys so they overlap them; they
    // start at y = -2 so their top edge is clipped off.
    for (const KeyPlace& k : kKeys) {
        if (!k.black)
            continue;
        p.roundRect(k.x - 1.5, -2, k.x + 17.5, 77, 2, rgb(6, 6, 8));
        p.roundRectGradient(k.x, -2, k.x + 16, 75, 1.5, rgb(40, 40, 46), rgb(22, 22, 26));
        p.line(k.x + 2, 0, k.x + 2, 72, 1.0, rgb(90, 90, 98), 0.6);
    }
}

// Key filmstrip: frame 0 is the key as the keyboard shows it, later frames glow ever brighter.
Art keyStrip(int id, const Painter& keyboard, const KeyPlace& place, int w, int frameHeight, std::string what)
{
    const Theme& t = kTheme;
    Painter p(w, frameHeight * 8, 0);
    for (int f = 0; f < 8; ++f) {
        // Every frame copies the same keyboard region, and frame 0 is left as copied.
        p.copyFrom(keyboard, {place.x, place.y, place.x + w, place.y + frameHeight}, 0, f * frameHeight);
        if (f == 0)
            continue;
        // The tint toward the accent grows with the frame: f = 1 gives about 0.24 and f = 7 gives
        // 0.8.
        const double amount = 0.15 + 0.65 * f / 7.0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < w; ++x)
                p.setPixel(x, f * frameHeight + y, mix(p.pixel(x, f * frameHeight + y), t.accent, amount));
    }
    return take(id, p, 8, std::move(what));
}

Art limitSlider(int id, bool litAbove, std::string what)
{
    const Theme& t = kTheme;
    // 79 frames of 13 pixels; the 7-pixel handle has w - hw = 90 pixels of travel.
    const int w = 97, fh = 13, frames = 79, hw = 7;
    Painter p(w, fh * frames, t.section);
    for (int f = 0; f < frames; ++f) {
        const double y = f * fh;
        // Integer placement: frame 0 puts the handle at x = 0, frame 39 at 45 and frame 78 at 90,
        // so the handle's right edge meets the track end.
        const int hx = (w - hw) * f / (frames - 1);
        p.roundRect(0.5, y + 4.5, w - 0.5, y + 8.5, 2, rgb(6, 6, 8));
        p.roundRect(1, y + 5, w - 1, y + 8, 1.5, mix(t.section, rgb(0, 0, 0), 0.45));
        // The lit part of the track runs from the handle's centre to the right end when litAbove
        // is set, otherwise from the left end to the centre.
        if (litAbove)
            p.roundRect(hx + hw / 2.0, y + 5, w - 1, y + 8, 1.5, t.accent);
        else
            p.roundRect(1, y + 5, hx + hw / 2.0, y + 8, 1.5, t.accent);
        p.roundRect(hx + 0.5, y + 0.5, hx + hw - 0.5, y + fh - 0.5, 2, rgb(10, 10, 12));
        p.roundRectGradient(hx + 1.5, y + 1.5, hx + hw - 1.5, y + fh - 1.5, 1.5, rgb(236, 236, 232),
                            rgb(150, 150, 146));
        // A dark grip line down the handle at hx + 3, leaving 3 pixels clear at top and bottom.
        p.vline(hx + hw / 2, static_cast<int>(y) + 3, static_cast<int>(y) + fh - 3, rgb(40, 40, 44));
    }
    return take(id, p, frames, std::move(what));
}

// A 5 x 7 dot font in the order of the displays' character set, one row per string, '#' a lit dot: crisp at the
// displays' 7 x 9 cells where an outline font blurs.
constexpr const char* kDots[29][7] = {
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}, // 0
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}, // 1
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}, // 2
    {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}, // 3
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}, // 4
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}, // 5
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}, // 6
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}, // 7
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}, // 8
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}, // 9
    {".....", ".....", ".....", ".....", ".....", ".....", "....."}, // space
    {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}, // .
    {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}, // ,
    {".....", ".....", "#####", ".....", "#####", ".....", "....."}, // =
    {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}, // /
    {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."}, // *
    {".....", ".....", ".....", "#####", ".....", ".....", "....."}, // -
    {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}, // +
    {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}, // [
    {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}, // ]
    {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}, // C
    {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}, // D
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}, // E
    {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}, // F
    {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}, // G
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}, // A
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}, // B
    {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}, // #
    {"#....", "#....", "#....", "###..", "#..#.", "#..#.", "###.."}, // b
};

Art glyphStrip()
{
    const Theme& t = kTheme;
    const std::string set = kGlyphs;
    // Each glyph gets a 7 x 9 cell; the 5 x 7 dots start at x = 1 and top = 9i + 1, leaving a
    // one-pixel margin on every side.
    Painter p(7, 9 * static_cast<int>(set.size()), t.well);
    // The halo colour is 18% of the way from the well to the amber.
    const Rgb glow = mix(t.well, t.wellText, 0.18);
    for (std::size_t i = 0; i < set.size(); ++i) {
        const int top = static_cast<int>(i) * 9 + 1;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x) {
                if (kDots[i][y][x] != '#')
                    continue;
                p.setPixel(1 + x, top + y, t.wellText);
                // A faint halo under each dot, as a lit display segment has.
                for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}})
                    if (y + dy < 7 && x + dx < 5 && kDots[i][y + dy][x + dx] != '#' &&
                        p.pixel(1 + x + dx, top + y + dy) == t.well)
                        p.setPixel(1 + x + dx, top + y + dy, glow);
            }
    }
    // One frame per character, 29 frames under the fixed id 134.
    return take(134, p, static_cast<int>(set.size()), "glyph strip of the value displays");
}

Art pointer(int id, bool shown)
{
    const Theme& t = kTheme;
    // A 7 x 18 pointer: the first three fills form an arrowhead narrowing from 7 to 5 to 3 pixels,
    // then a one-pixel stem runs down column 3 from row 4.
    Painter p(7, 18, rgb(255, 0, 255)); // magenta is the pointer's transparent colour
    // The shown pointer is orange; the cleared one is the label colour faded 45% into the section
    // so it barely stands out.
    const Rgb c = shown ? rgb(255, 196, 80) : mix(t.label, t.section, 0.45);
    p.fill({3, 4, 4, 18}, c);
    p.fill({0, 0, 7, 2}, c);
    p.fill({1, 2, 6, 3}, c);
    p.fill({2, 3, 5, 4}, c);
    return take(id, p, 1, shown ? "indicator pointer" : "indicator pointer, cleared");
}

// Cursor: a white arrow shape with a dark outline on transparent pixels.
Art cursor(int id, bool up, bool down, std::string what)
{
    // The same shape is painted twice: in colour, and in white on black as a coverage mask that
    // later becomes the alpha channel.
    Painter colour(32, 32, rgb(0, 0, 0)), mask(32, 32, rgb(0, 0, 0));
    // The stem runs between the arrow heads, or from the single head to the far end.
    const double top = up ? 11.5 : 5.5, bottom = down ? 20.5 : 26.5;
    // The outline is drawn first at a larger size in the edge colour, then the smaller body on
    // top, so a rim of edge colour remains.
    auto shape = [&](Painter& p, Rgb edge, Rgb body) {
        p.roundRect(12.5, top - 1, 19.5, bottom + 1, 1.5, edge);
        if (up)
            p.triangle(7.5, 13, 24.5, 13, 16, 1.5, edge);
        if (down)
            p.triangle(7.5, 19, 24.5, 19, 16, 30.5, edge);
        p.roundRect(14, top, 18, bottom, 0.8, body);
        if (up)
            p.triangle(10.5, 11.6, 21.5, 11.6, 16, 4.4, body);
        if (down)
            p.triangle(10.5, 20.4, 21.5, 20.4, 16, 27.6, body);
    };
    shape(colour, rgb(0, 0, 0), rgb(255, 255, 255));
    shape(mask, rgb(255, 255, 255), rgb(255, 255, 255));
    Art a = take(id, colour, 1, std::move(what));
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        // Alpha is the mask's red byte, read at column i % 32 and row i / 32 because the picture
        // is 32 x 32 row-major; partly covered edge pixels give partial alpha.
        const std::uint32_t alpha = (mask.pixel(static_cast<int>(i % 32), static_cast<int>(i / 32)) >> 16) & 0xFF;
        // Pixels are ARGB, with alpha in the top byte and colour in the lower 24 bits, the layout
        // the contact sheet's over() reads.
        a.pixels[i] = (alpha << 24) | (a.pixels[i] & 0xFFFFFF);
        // Fully transparent pixels are zeroed so no colour is left behind them.
        if (alpha == 0)
            a.pixels[i] = 0;
    }
    // The hot spot is the centre, where the stem and heads meet.
    a.hotX = 16;
    a.hotY = 16;
    return a;
}

void valueWell(Painter& p, const Box& b)
{
    drawWell(p, b, kTheme);
}

// Draws the 530 x 320 editor plate; the boxes place captions, value wells and dial ticks to line
// up with the controls drawn elsewhere.
void drawBackground(Painter& p)
{
    const Theme& t = kTheme;
    drawPlate(p, t);
    p.text({28, 5, 99, 23}, "QUILLON", 14, t.title);
    p.text({200, 5, 522, 23}, "PITCH CORRECTOR", 11, mix(t.title, t.panel, 0.25), Align::Right);

    drawSection(p, {6, 28, 362, 100}, "SCENES", t);
    caption(p, {36, 48, 96, 60}, "BYPASS", t, Align::Centre, 8);
    for (int s = 0; s < 3; ++s)
        caption(p, {96 + 60 * s, 48, 156 + 60 * s, 60}, "SCENE " + std::to_string(s + 1), t, Align::Centre, 8);
    caption(p, {277, 91, 357, 100}, "SCENE MIDI CC", t, Align::Centre, 7);
    caption(p, {8, 79, 37, 90}, "KEY", t, Align::Right, 7);

    drawSection(p, {6, 104, 132, 314}, "MIDI & SCALE", t);
    caption(p, {20, 129, 135, 141}, "MIDI KEYBOARD", t, Align::Left, 8);
    caption(p, {41, 187, 113, 198}, "KEY", t, Align::Left, 8);
    caption(p, {41, 215, 113, 226}, "SCALE", t, Align::Left, 8);
    caption(p, {30, 249, 86, 261}, "HI LIMIT", t, Align::Left, 8);
    caption(p, {30, 280, 86, 292}, "LO LIMIT", t, Align::Left, 8);
    valueWell(p, {86, 248, 122, 262});
    valueWell(p, {86, 279, 122, 293});

    drawSection(p, {134, 104, 364, 314}, "", t);
    // Twelve note names 18 pixels apart from x = 142, C in the title colour; they sit over the
    // indicator background's ticks at 11 + 18 * pc, whose C tick is also the longer, brighter one.
    for (int pc = 0; pc < 12; ++pc)
        p.text({142 + 18 * pc - 2, 159, 142 + 18 * pc + 18, 168}, kKeyNames[pc], 7,
               (pc == 0) ? t.title : mix(t.label, t.section, 0.25), Align::Centre, false);

    drawSection(p, {366, 28, 524, 314}, "", t);
    caption(p, {368, 34, 414, 47}, "VOICE", t, Align::Right, 8);
    caption(p, {366, 58, 438, 70}, "DETECT", t, Align::Centre, 8);
    caption(p, {436, 58, 508, 70}, "CORRECT", t, Align::Centre, 8);
    caption(p, {418, 139, 522, 151}, "KEEP FORMANT", t, Align::Left, 8);
    caption(p, {366, 156, 438, 168}, "PITCH", t, Align::Centre, 8);
    caption(p, {436, 156, 508, 168}, "FORMANT", t, Align::Centre, 8);
    caption(p, {366, 246, 440, 258}, "TUNE IN", t, Align::Centre, 8);
    caption(p, {436, 246, 510, 258}, "TUNE OUT", t, Align::Centre, 8);
    for (const Box& b : {Box{376, 117, 426, 131}, Box{446, 117, 496, 131}, Box{376, 215, 426, 229},
                         Box{446, 215, 496, 229}, Box{376, 293, 426, 307}, Box{446, 293, 496, 307}})
        valueWell(p, b);
    // Tick rings for the 42-pixel dials at x 381 and 451, rows 71 and 169: centres at offset 21,
    // 11 ticks over the knobs' 30 to 330 degree sweep.
    for (int x : {381, 451}) {
        dialTicks(p, x + 21, 71 + 21, 21.5, 30, 330, 11, t);
        dialTicks(p, x + 21, 169 + 21, 21.5, 30, 330, 11, t);
    }
    // The smaller tune dials get tick rings centred at offset 18 with only 3 ticks.
    for (int x : {386, 456})
        dialTicks(p, x + 18, 259 + 18, 18.5, 30, 330, 3, t);
}

} // namespace

PluginArt drawQuillon()
{
    const Theme& t = kTheme;
    PluginArt art;
    art.name = "Quillon";
    auto& out = art.bitmaps;

    // Glyph strip 134 comes first.
    out.push_back(glyphStrip());
    {
        // Two 10-pixel frames of a 225-wide bar: frame 0 dark, frame 1 orange with a pale
        // highlight line.
        Painter p(225, 20, t.section);
        for (int f = 0; f < 2; ++f) {
            const double y = f * 10;
            p.roundRect(0.5, y + 2.5, 224.5, y + 8.5, 2.5, rgb(6, 6, 8));
            p.roundRect(1.5, y + 3.5, 223.5, y + 7.5, 1.5, f == 1 ? rgb(255, 120, 60) : rgb(44, 30, 28));
            if (f == 1)
                p.line(4, y + 4.5, 221, y + 4.5, 0.8, rgb(255, 230, 200), 0.6);
        }
        out.push_back(take(300, p, 2, "LED frame"));
    }
    // No caption, so the LED fills most of each 11-pixel frame.
    out.push_back(lampStrip(401, 33, 11, ""));
    out.push_back(buttonStrip(402, 60, 16, onOffLooks(false), "STORE", t, "store switch"));
    out.push_back(menuStrip(403, 55, 11, 12, {std::begin(kPcKeyNames), std::end(kPcKeyNames)}, 44, "PC key menus"));
    {
        // "NONE" takes frame 0, so controller n shows in frame n + 1; 129 names for 129 frames.
        std::vector<std::string> names{"NONE"};
        for (int n = 0; n < 128; ++n)
            names.push_back(controllerName(n));
        out.push_back(menuStrip(404, 68, 11, 129, names, 57, "Scene MIDI menu"));
    }
    out.push_back(lampStrip(405, 43, 27, "SCALE"));
    out.push_back(lampStrip(406, 43, 27, "NOTE"));
    {
        // A single dimmed well with a greyed "MIDI".
        Painter p(72, 9, t.well);
        drawWell(p, {0, 0, 72, 9}, t);
        p.fill({1, 1, 71, 8}, mix(t.well, t.section, 0.6));
        p.text({3, 0, 64, 9}, "MIDI", 8, mix(t.label, t.section, 0.55), Align::Left, false);
        out.push_back(take(407, p, 1, "disabled look of the Key and Scale menus"));
    }
    out.push_back(menuStrip(408, 72, 9, 12, {std::begin(kKeyNames), std::end(kKeyNames)}, 64, "Key menu"));
    {
        // Two 3-pixel frames: dark LED, then the lit accent LED.
        Painter p(16, 6, t.section);
        p.roundRect(1, 0.5, 15, 2.5, 1, rgb(30, 52, 50));
        p.roundRect(1, 3.5, 15, 5.5, 1, t.accent);
        out.push_back(take(409, p, 2, "key LED"));
    }
    // Five frames for four names, so the last Scale frame is blank; the Algorithm menu below has
    // eight frames for three names.
    out.push_back(menuStrip(411, 72, 9, 5, {std::begin(kScaleNames), std::end(kScaleNames)}, 64, "Scale menu"));
    out.push_back(
        menuStrip(412, 72, 9, 8, {std::begin(kAlgorithmNames), std::end(kAlgorithmNames)}, 64, "Algorithm menu"));
    out.push_back(buttonStrip(414, 33, 12, threeStateLooks(), "ON", t, "KpFormant SW button"));
    {
        // Ticks at x = 11 + 18 * pc; the C tick starts at row 13 instead of 15 and is brighter.
        Painter p(220, 18, t.well);
        drawWell(p, {0, 0, 220, 18}, t);
        for (int pc = 0; pc < 12; ++pc) {
            const int x = 11 + 18 * pc;
            p.vline(x, pc == 0 ? 13 : 15, 17, mix(t.well, t.label, pc == 0 ? 0.7 : 0.4));
        }
        out.push_back(take(420, p, 1, "indicator background"));
    }
    out.push_back(pointer(421, true));
    // The keyboard is drawn once; the white and black key strips cut their frames from it before
    // it is itself stored as the background.
    Painter keyboard(218, 139, 0);
    drawKeyboard(keyboard);
    out.push_back(keyStrip(422, keyboard, kKeys[0], 25, 46, "white key filmstrip"));
    out.push_back(keyStrip(423, keyboard, kKeys[1], 16, 44, "black key filmstrip"));
    out.push_back(take(424, keyboard, 1, "keyboard background"));
    out.push_back(pointer(425, false));
    // The Hi Limit track is lit below the handle and the Lo Limit track above it.
    out.push_back(limitSlider(426, false, "Hi Limit slider"));
    out.push_back(limitSlider(427, true, "Lo Limit slider"));
    out.push_back(menuMark(600, 7, 9));
    out.push_back(menuMark(601, 5, 11));
    out.push_back(knobStrip(1140, 42, 42, 51, 30, 330, false, t, "PitDetect dial"));
    out.push_back(knobStrip(1191, 42, 42, 51, 30, 330, false, t, "PitCorrect dial"));
    out.push_back(knobStrip(1242, 42, 42, 49, 30, 330, true, t, "PitchShift dial"));
    out.push_back(knobStrip(1291, 42, 42, 49, 30, 330, true, t, "FormantShift dial"));
    out.push_back(knobStrip(1340, 37, 36, 41, 30, 330, true, t, "MTune IN dial"));
    out.push_back(knobStrip(1381, 37, 36, 41, 30, 330, true, t, "MTune OUT dial"));
    // The editor background takes id 500, the id the contact sheet writes to its own file.
    Painter bg(530, 320, t.panel);
    drawBackground(bg);
    out.push_back(take(500, bg, 1, "background"));

    // Cursors go to their own list, apart from the bitmaps.
    art.cursors.push_back(cursor(100, true, false, "drag cursor, moving up"));
    art.cursors.push_back(cursor(101, false, true, "drag cursor, moving down"));
    art.cursors.push_back(cursor(102, true, true, "drag cursor, held"));
    return art;
}

} // namespace artgen
