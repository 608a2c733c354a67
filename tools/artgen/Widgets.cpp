/*
 * Draws widget skins with Painter and packs each one as an Art record. Every *Art and *Strip
 * function makes a canvas tall enough for all its frames, stacked top to bottom. A draw* helper
 * paints each frame at its row offset, and take then copies the canvas out with frame count and
 * per-frame height. The draw* helpers take a Painter and a Box, so they can also paint into a
 * larger canvas. Colours come from the Theme, mostly shaded through mix and scale.
 */
#include "Artwork.h"

#include <algorithm>
#include <cmath>

namespace artgen {

// Copies the canvas out row by row, top row first, into one flat vector, forcing the top byte of
// every pixel to 0xFF so each pixel is opaque.
Art take(int id, const Painter& p, int frames, std::string what)
{
    Art a;
    a.id = id;
    a.width = p.width();
    a.height = p.height();
    a.frames = frames;
    // Frames below 1 count as 1, so zero frames cannot divide by zero; integer division drops any
    // remainder, e.g. height 100 with 3 frames gives frameHeight 33.
    a.frameHeight = p.height() / std::max(1, frames);
    a.what = std::move(what);
    // The product is computed in size_t, so a large width times height does not overflow int
    // before the reserve.
    a.pixels.reserve(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            a.pixels.push_back(0xFF000000u | p.pixel(x, y));
    return a;
}

// Makes a canvas the size of the box, copies that region of p to its origin and returns it as a
// single-frame Art.
Art crop(int id, const Painter& p, const Box& b, std::string what)
{
    Painter c(b.width(), b.height(), 0);
    c.copyFrom(p, b, 0, 0);
    return take(id, c, 1, std::move(what));
}

void drawKnob(Painter& p, double cx, double cy, double radius, double angle, double a0, double a1, double from,
              const Theme& t, Rgb under)
{
    // Knobs of radius 17 or more get a thicker ring and pointer; track is the ring's thickness
    // measured inward from radius.
    const double track = radius >= 17 ? 3.0 : 2.2;
    // The scale track, then the value's arc from its rest position to the pointer.
    p.arc(cx, cy, radius - track, radius, a0, a1, mix(under, rgb(0, 0, 0), 0.55));
    // The value arc is skipped when the pointer is within 0.5 of its rest angle, so the rest frame
    // shows only the track. min and max order the ends, so the arc also draws when the pointer
    // sits below its rest position, as a bipolar knob does left of centre.
    if (std::abs(angle - from) > 0.5)
        p.arc(cx, cy, radius - track, radius, std::min(from, angle), std::max(from, angle), t.accent);
    // The cap leaves a 1.6 gap inside the track ring.
    const double cap = radius - track - 1.6;
    p.disc(cx + 0.6, cy + 1.0, cap + 0.6, mix(under, rgb(0, 0, 0), 0.6)); // drop shadow
    p.knobCap(cx, cy, cap, t.knob);
    // The pointer runs from a quarter of the cap radius out to 92% of it, along the value's angle.
    const Polar in = polar(cx, cy, cap * 0.25, angle);
    const Polar out = polar(cx, cy, cap * 0.92, angle);
    p.line(in.x, in.y, out.x, out.y, radius >= 17 ? 2.4 : 1.8, rgb(250, 250, 245));
}

// Frame f gets an angle interpolated linearly from a0 to a1, e.g. 5 frames with a0 -135 and a1 135
// give -135, -67.5, 0, 67.5, 135; a single frame sits at a0. Bipolar knobs fill from the middle
// angle, all others fill from a0.
Art knobStrip(int id, int w, int frameHeight, int frames, double a0, double a1, bool bipolar, const Theme& t,
              std::string what)
{
    Painter p(w, frameHeight * frames, t.section);
    // The knob fits the smaller of width and frame height, and its centre x is half that side.
    const double side = std::min(w, frameHeight);
    // Keeping the radius half a pixel inside the side keeps the ring's outer edge within the
    // frame.
    const double cx = side / 2.0, radius = side / 2.0 - 0.5;
    for (int f = 0; f < frames; ++f) {
        const double v = frames > 1 ? static_cast<double>(f) / (frames - 1) : 0.0;
        const double angle = a0 + v * (a1 - a0);
        drawKnob(p, cx, f * frameHeight + frameHeight / 2.0, radius, angle, a0, a1, bipolar ? (a0 + a1) / 2.0 : a0, t,
                 t.section);
    }
    return take(id, p, frames, std::move(what));
}

// Applies the look flags in order: lit, then pressed, then disabled, each reshading the previous
// result. The face is a gradient from face0 to face1. Pressed swaps the two and darkens both by
// 0.85, so the shading inverts. Disabled fades the face 60% toward the under colour.
void drawButton(Painter& p, const Box& b, const std::string& caption, ButtonLook look, const Theme& t, Rgb under)
{
    p.fill(b, under);
    // Half-pixel insets put the outline's edges on pixel centres.
    const double l = b.left + 0.5, top = b.top + 0.5, r = b.right - 0.5, bot = b.bottom - 0.5;
    // Corners are at most 3 and at most a third of the height, e.g. a 6-pixel-tall button gets
    // radius 2.
    const double radius = std::min(3.0, b.height() / 3.0);
    Rgb face0 = t.button, face1 = scale(t.button, 0.72);
    Rgb ink = mix(t.label, rgb(255, 255, 255), 0.2);
    if (look.lit) {
        face0 = mix(t.accent, rgb(255, 255, 255), 0.25);
        face1 = scale(t.accent, 0.85);
        ink = scale(t.accent, 0.22);
    }
    if (look.pressed) {
        std::swap(face0, face1);
        face0 = scale(face0, 0.85);
        face1 = scale(face1, 0.85);
    }
    if (look.disabled) {
        face0 = mix(face0, under, 0.6);
        face1 = mix(face1, under, 0.6);
        ink = mix(ink, face1, 0.6);
    }
    p.roundRect(l, top, r, bot, radius, rgb(8, 8, 10)); // rim
    p.roundRectGradient(l + 1, top + 1, r - 1, bot - 1, std::max(0.5, radius - 1), face0, face1);
    // Only raised, enabled faces get the top highlight line, which is stronger when lit.
    if (!look.pressed && !look.disabled)
        p.line(l + radius, top + 1.5, r - radius, top + 1.5, 1.0, rgb(255, 255, 255), look.lit ? 0.45 : 0.18);
    // The caption starts at height minus 4, clamped to 7..11, so height 20 gives 11. It then
    // shrinks one step at a time until it fits within width minus 4. It stops at 6 even if still
    // too wide.
    int size = std::clamp(b.height() - 4, 7, 11);
    while (size > 6 && p.textWidth(caption, size) > b.width() - 4)
        --size;
    Box tb = b;
    // A pressed caption drops one pixel to follow the sunken face.
    if (look.pressed) {
        tb.top += 1;
        tb.bottom += 1;
    }
    p.text(tb, caption, size, ink);
}

// Draws one frame per look, in the order of looks, each frameHeight tall; an empty vector gives
// frames 0.
Art buttonStrip(int id, int w, int frameHeight, const std::vector<ButtonLook>& looks, const std::string& caption,
                const Theme& t, std::string what)
{
    const int n = static_cast<int>(looks.size());
    Painter p(w, frameHeight * n, t.section);
    for (int f = 0; f < n; ++f)
        drawButton(p, {0, f * frameHeight, w, (f + 1) * frameHeight}, caption, looks[static_cast<std::size_t>(f)], t,
                   t.section);
    return take(id, p, n, std::move(what));
}

// Four looks covering every combination of the first two fields, with the third field false in all
// of them.
std::vector<ButtonLook> threeStateLooks()
{
    return {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, false}};
}

// Two looks that differ only in the first field; both carry the given flag as their third field.
std::vector<ButtonLook> onOffLooks(bool disabled)
{
    return {{false, false, disabled}, {true, false, disabled}};
}

// Fills the well and bevels it, darkened from the well colour on one side and lightened from the
// section colour on the other. The optional menu arrow is a small downward triangle 7.5 pixels in
// from the right edge, centred vertically.
void drawWell(Painter& p, const Box& b, const Theme& t, bool menuArrow)
{
    p.fill(b, t.well);
    p.bevel(b, mix(t.well, rgb(0, 0, 0), 0.6), mix(t.section, rgb(255, 255, 255), 0.18));
    if (menuArrow) {
        const double cy = b.top + b.height() / 2.0, x = b.right - 7.5;
        p.triangle(x - 3, cy - 1.5, x + 3, cy - 1.5, x, cy + 2, t.wellText, 0.7);
    }
}

Art wellArt(int id, int w, int h, const Theme& t, bool menuArrow, std::string what)
{
    Painter p(w, h, t.well);
    drawWell(p, {0, 0, w, h}, t, menuArrow);
    return take(id, p, 1, std::move(what));
}

// Two frames: rest, then pressed. Pressed darkens the face, inks the arrow with the accent and
// gives the bevel a dark first edge, so it looks sunken. Disabled fades the face toward the
// section colour and the ink toward the face.
Art stepArt(int id, int w, int frameHeight, bool up, bool disabled, const Theme& t, std::string what)
{
    Painter p(w, frameHeight * 2, t.section);
    for (int f = 0; f < 2; ++f) {
        const Box b{0, f * frameHeight, w, (f + 1) * frameHeight};
        const bool pressed = f == 1;
        Rgb face = pressed ? scale(t.button, 0.7) : t.button;
        Rgb ink = pressed ? t.accent : mix(t.label, rgb(255, 255, 255), 0.3);
        if (disabled) {
            face = mix(face, t.section, 0.6);
            ink = mix(ink, face, 0.65);
        }
        p.fill(b, face);
        p.bevel(b, pressed ? scale(face, 0.6) : scale(face, 1.4), scale(face, 0.55));
        const double cx = w / 2.0, cy = b.top + frameHeight / 2.0;
        // The arrow's half-width is at most 3.5 and at most a third of the width. Its half-height
        // is at most 2 and at most half the frame height minus 1, e.g. frame height 5 gives 1.5.
        const double hw = std::min(3.5, w / 3.0), hh = std::min(2.0, frameHeight / 2.0 - 1.0);
        if (up)
            p.triangle(cx - hw, cy + hh, cx + hw, cy + hh, cx, cy - hh, ink);
        else
            p.triangle(cx - hw, cy - hh, cx + hw, cy - hh, cx, cy + hh, ink);
    }
    return take(id, p, 2, std::move(what));
}

// Splits the meter's length into segments by integer division, so the segments together cover the
// whole length. For length 100 and 32 segments, segment 0 spans 0..3 and segment 1 spans 3..6.
void drawMeterBar(Painter& p, const Box& b, int segments, bool vertical, bool fromFar, bool lit, MeterKind kind)
{
    p.fill(b, rgb(10, 10, 12));
    const int length = vertical ? b.height() : b.width();
    for (int k = 0; k < segments; ++k) {
        // Segment k is the k-th from where the meter starts growing.
        const int s0 = length * k / segments, s1 = length * (k + 1) / segments;
        // A segment under 2 pixels would be left empty by the one-pixel gap, so it is skipped.
        if (s1 - s0 < 2)
            continue;
        // pos runs from 0 at the first segment to 1 at the last. Level meters go green below 0.7,
        // yellow below 0.9 and red above. Other kinds blend along one orange gradient.
        const double pos = segments > 1 ? static_cast<double>(k) / (segments - 1) : 0.0;
        Rgb c;
        if (kind == MeterKind::Level)
            c = pos < 0.7 ? rgb(70, 210, 90) : pos < 0.9 ? rgb(235, 205, 60) : rgb(240, 70, 50);
        else
            c = mix(rgb(255, 190, 60), rgb(255, 120, 40), pos);
        // Unlit segments keep 16% of their colour over the dark background.
        if (!lit)
            c = mix(rgb(10, 10, 12), c, 0.16);
        int a0 = s0, a1 = s1 - 1; // one dark pixel between segments
        // Mirrors the segment, so the meter grows from the far end, e.g. length 100 with s0 0 and
        // s1 3 becomes 98..100 instead of 0..2.
        if (fromFar) {
            a0 = length - s1 + 1;
            a1 = length - s0;
        }
        if (vertical)
            p.fill({b.left, b.top + a0, b.right, b.top + a1}, c);
        else
            p.fill({b.left + a0, b.top, b.left + a1, b.bottom}, c);
    }
}

// Fills the whole canvas with a gradient from a lightened to a darkened panel colour, then adds a
// dark border and a light line along row 1.
void drawPlate(Painter& p, const Theme& t)
{
    p.gradient({0, 0, p.width(), p.height()}, mix(t.panel, rgb(255, 255, 255), 0.06), scale(t.panel, 0.82));
    p.frame({0, 0, p.width(), p.height()}, scale(t.panel, 0.5));
    p.hline(1, p.width() - 1, 1, mix(t.panel, rgb(255, 255, 255), 0.2));
}

// Draws two nested rounded rectangles, an outer one in the line colour and an inner one in the
// section colour. A title is set at size 10, 7 pixels in. A faint rule runs from 3 pixels past the
// title's measured width to 8 pixels short of the right edge, at row top + 9.
void drawSection(Painter& p, const Box& b, const std::string& title, const Theme& t)
{
    p.roundRect(b.left + 0.5, b.top + 0.5, b.right - 0.5, b.bottom - 0.5, 4, scale(t.line, 0.9));
    p.roundRect(b.left + 1.5, b.top + 1.5, b.right - 1.5, b.bottom - 1.5, 3, t.section);
    if (!title.empty()) {
        p.text({b.left + 7, b.top + 2, b.right - 4, b.top + 15}, title, 10, t.title, Align::Left);
        const int w = p.textWidth(title, 10);
        p.hline(b.left + 10 + w, b.right - 8, b.top + 9, mix(t.section, t.title, 0.25));
    }
}

void caption(Painter& p, const Box& b, const std::string& s, const Theme& t, Align a, int size)
{
    p.text(b, s, size, t.label, a);
}

// Spaces the ticks evenly from a0 to a1, both ends included; max(1, ticks - 1) leaves a single
// tick at a0 instead of dividing by zero. Each tick is a stroke from r out to r + 3.
void dialTicks(Painter& p, double cx, double cy, double r, double a0, double a1, int ticks, const Theme& t)
{
    for (int i = 0; i < ticks; ++i) {
        const double a = a0 + (a1 - a0) * i / std::max(1, ticks - 1);
        const Polar q0 = polar(cx, cy, r, a), q1 = polar(cx, cy, r + 3, a);
        p.line(q0.x, q0.y, q1.x, q1.y, 1.1, mix(t.section, t.label, 0.7));
    }
}

} // namespace artgen

namespace artgen {

// Two frames, the second starting fillOffset rows below the first: a dark empty track, then the
// accent-filled track with a highlight. Each is a 4-pixel bar centred in h; take reports the frame
// height as (fillOffset + h) / 2.
Art trackArt(int id, int w, int h, int fillOffset, const Theme& t, std::string what)
{
    Painter p(w, fillOffset + h, t.section);
    for (int f = 0; f < 2; ++f) {
        const double y0 = f * fillOffset + h / 2.0 - 2.0, y1 = y0 + 4.0;
        p.roundRect(0.5, y0 - 0.5, w - 0.5, y1 + 0.5, 2.0, rgb(6, 6, 8));
        p.roundRect(1.0, y0, w - 1.0, y1, 1.5, f == 0 ? mix(t.section, rgb(0, 0, 0), 0.45) : t.accent);
        if (f == 1)
            p.line(2, y0 + 0.8, w - 2, y0 + 0.8, 0.8, rgb(255, 255, 255), 0.35);
    }
    return take(id, p, 2, std::move(what));
}

// One frame: a dark rim, a light-to-grey gradient face and a grip line down column w / 2.
Art handleArt(int id, int w, int h, const Theme& t, std::string what)
{
    Painter p(w, h, t.section);
    p.roundRect(0.5, 0.5, w - 0.5, h - 0.5, 2, rgb(10, 10, 12));
    p.roundRectGradient(1.5, 1.5, w - 1.5, h - 1.5, 1.5, rgb(236, 236, 232), rgb(150, 150, 146));
    p.vline(w / 2, 2, h - 2, rgb(40, 40, 44));
    return take(id, p, 1, std::move(what));
}

// The unlit bar sits at the top and the lit bar at litOffset, both with 32 segments. The canvas
// starts as colour 0, and take makes it opaque.
Art vuArt(int id, int w, int h, int litOffset, bool vertical, bool fromFar, MeterKind kind, std::string what)
{
    Painter p(w, litOffset + h, 0);
    drawMeterBar(p, {0, 0, w, h}, 32, vertical, fromFar, false, kind);
    drawMeterBar(p, {0, litOffset, w, litOffset + h}, 32, vertical, fromFar, true, kind);
    return take(id, p, 2, std::move(what));
}

// Two frames of height h: the plain button, then an accent-coloured highlighted one; the
// description is always "About button".
Art aboutArt(int id, int w, int h, const std::string& name, const Theme& t)
{
    Painter p(w, 2 * h, t.panel);
    for (int f = 0; f < 2; ++f) {
        const double y = f * h;
        p.roundRect(0.5, y + 0.5, w - 0.5, y + h - 0.5, 3, f == 1 ? t.accent : mix(t.panel, t.line, 0.6));
        p.roundRect(1.5, y + 1.5, w - 1.5, y + h - 1.5, 2, f == 1 ? scale(t.accent, 0.35) : scale(t.panel, 0.8));
        p.text({0, f * h, w, f * h + h}, name, 11, f == 1 ? rgb(255, 255, 255) : t.title);
    }
    return take(id, p, 2, "About button");
}

// Always appends the enabled on/off strip. The disabled strip is appended only when disabledId is
// non-zero, with ", disabled" added to its description.
void switchPair(std::vector<Art>& out, int id, int disabledId, int w, int h, const std::string& caption, const Theme& t,
                const std::string& what)
{
    out.push_back(buttonStrip(id, w, h, onOffLooks(false), caption, t, what));
    if (disabledId != 0)
        out.push_back(buttonStrip(disabledId, w, h, onOffLooks(true), caption, t, what + ", disabled"));
}

} // namespace artgen

namespace artgen {

// The label box is 30 by 10 pixels, vertically centred on y. It starts at x for Left, ends at x
// for Right and is centred on x otherwise.
void gridLabel(Painter& p, int x, int y, const std::string& s, const Theme& t, Align a)
{
    const int w = 30;
    const Box b = a == Align::Left    ? Box{x, y - 5, x + w, y + 5}
                  : a == Align::Right ? Box{x - w, y - 5, x, y + 5}
                                      : Box{x - w / 2, y - 5, x + w / 2, y + 5};
    p.text(b, s, 7, mix(t.well, t.label, 0.55), a, false);
}

// Draws seven vertical and seven horizontal grid lines, pxPer10dB apart from the origin; the last
// vertical and first horizontal lines use the stronger zero shade. A dotted diagonal, one dot
// every 3 pixels, runs from (originX, originY + span) to (originX + span, originY), e.g. span 120
// when pxPer10dB is 20.
Art transferGraphArt(int id, int w, int h, int originX, int originY, int pxPer10dB, const Theme& t, std::string what)
{
    Painter p(w, h, t.well);
    const Rgb minor = mix(t.well, t.label, 0.13), zero = mix(t.well, t.label, 0.3);
    for (int k = 0; k <= 6; ++k) {
        p.vline(originX + k * pxPer10dB, 0, h, k == 6 ? zero : minor);
        p.hline(0, w, originY + k * pxPer10dB, k == 0 ? zero : minor);
    }
    const int span = 6 * pxPer10dB;
    for (int i = 0; i <= span; i += 3)
        p.setPixel(originX + i, originY + span - i, mix(t.well, t.label, 0.45));
    gridLabel(p, originX + span - 2, originY + 7, "0", t, Align::Right);
    gridLabel(p, originX + 2, originY + span - 7, "-60", t, Align::Left);
    p.bevel({0, 0, w, h}, mix(t.well, rgb(0, 0, 0), 0.5), mix(t.section, rgb(255, 255, 255), 0.18));
    return take(id, p, 1, std::move(what));
}

// Vertical lines sit at originX plus pxPerDecade times (decade + log10 m), for m 1..9 in decades
// 1..4; m 1 marks each decade's start more strongly. For example, pxPerDecade 50, decade 1 and m 2
// give 50 × 1.301, which rounds to 65. Lines at or past w are skipped.
Art responseGraphArt(int id, int w, int h, int originX, int zeroRow, int pxPerDecade, int pxPer10dB, const Theme& t,
                     std::string what)
{
    Painter p(w, h, t.well);
    const Rgb faint = mix(t.well, t.label, 0.08), minor = mix(t.well, t.label, 0.16), zero = mix(t.well, t.label, 0.32);
    for (int decade = 1; decade <= 4; ++decade)
        for (int m = 1; m < 10; ++m) {
            const int x = originX + static_cast<int>(std::lround(pxPerDecade * (decade + std::log10(m))));
            if (x < w)
                p.vline(x, 0, h, m == 1 ? minor : faint);
        }
    // Draws horizontal lines for three 10 dB steps either side of zeroRow, only where they fall
    // strictly inside the canvas.
    for (int k = -3; k <= 3; ++k) {
        const int y = zeroRow - k * pxPer10dB;
        if (y > 0 && y < h)
            p.hline(0, w, y, k == 0 ? zero : minor);
    }
    const char* decades[] = {"10", "100", "1k", "10k"};
    // Labels start at d = 2 and use decades[d - 1], so the first entry is never drawn.
    for (int d = 2; d <= 4; ++d)
        gridLabel(p, originX + d * pxPerDecade + 2, h - 6, decades[d - 1], t, Align::Left);
    gridLabel(p, 3, zeroRow - pxPer10dB + 5, "+10", t, Align::Left);
    gridLabel(p, 3, zeroRow + pxPer10dB - 5, "-10", t, Align::Left);
    p.bevel({0, 0, w, h}, mix(t.well, rgb(0, 0, 0), 0.5), mix(t.section, rgb(255, 255, 255), 0.18));
    return take(id, p, 1, std::move(what));
}

} // namespace artgen
