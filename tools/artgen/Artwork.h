// The catalogue of drawn bitmaps and cursors of each plug-in, and the drawing pieces the catalogues share.
#pragma once

#include "Painter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

// One drawn resource: pixels 0xAARRGGBB, rows from the top; a filmstrip holds `frames` pictures of `frameHeight`
// rows one below the other.
struct Art
{
    int id = 0;
    int width = 0;
    int height = 0;
    int frames = 1;
    int frameHeight = 0;
    int hotX = 0; // cursors only
    int hotY = 0;
    std::string what;
    std::vector<std::uint32_t> pixels;
};

struct PluginArt
{
    std::string name; // "Stripline", "Larkspur", "Brassica", "Quillon"
    std::vector<Art> bitmaps;
    std::vector<Art> cursors;
};

PluginArt drawStripline();
PluginArt drawLarkspur();
PluginArt drawBrassica();
PluginArt drawQuillon();

// The colours of one device.
struct Theme
{
    Rgb panel;    // the face plate
    Rgb section;  // the recessed section panels
    Rgb line;     // panel and section edges
    Rgb title;    // section titles
    Rgb label;    // control captions
    Rgb accent;   // lit lamps, value arcs, filled tracks
    Rgb well;     // value displays and graph wells
    Rgb wellText; // text drawn in wells
    Rgb knob;     // knob caps
    Rgb button;   // unlit button faces
};

// A picture of the whole painter, opaque, as an art record of `frames` equal frames.
Art take(int id, const Painter& p, int frames, std::string what);
// A region of a painter (e.g. a patch of a background).
Art crop(int id, const Painter& p, const Box& b, std::string what);

// Rotary filmstrip: frames of w x frameHeight, the value's angle running from a0 to a1 degrees clockwise from
// straight down; bipolar knobs light their arc from the middle.
Art knobStrip(int id, int w, int frameHeight, int frames, double a0, double a1, bool bipolar, const Theme& t,
              std::string what);
void drawKnob(Painter& p, double cx, double cy, double radius, double angle, double a0, double a1, double from,
              const Theme& t, Rgb under);

// Button looks. A button face with its caption; lit faces glow in the accent colour.
struct ButtonLook
{
    bool lit = false;
    bool pressed = false;
    bool disabled = false;
};
void drawButton(Painter& p, const Box& b, const std::string& caption, ButtonLook look, const Theme& t, Rgb under);
// A filmstrip of buttons, one look per frame.
Art buttonStrip(int id, int w, int frameHeight, const std::vector<ButtonLook>& looks, const std::string& caption,
                const Theme& t, std::string what);
// The four frames of a three-state button: off, pressed, on, pressed while on.
std::vector<ButtonLook> threeStateLooks();
// Two frames: off and on (optionally the disabled looks).
std::vector<ButtonLook> onOffLooks(bool disabled = false);

// A recessed value well (display or menu field) over the whole painter.
void drawWell(Painter& p, const Box& b, const Theme& t, bool menuArrow = false);
Art wellArt(int id, int w, int h, const Theme& t, bool menuArrow, std::string what);

// Step buttons: two frames (released, pressed) of an up or down arrow.
Art stepArt(int id, int w, int frameHeight, bool up, bool disabled, const Theme& t, std::string what);

// Segmented meters drawn along the long side. Segment k lights in `litColour(k / (n - 1))`.
enum class MeterKind { Level, Reduction };
void drawMeterBar(Painter& p, const Box& b, int segments, bool vertical, bool fromFar, bool lit, MeterKind kind);

// Sections of a face plate: a recessed panel with its title in the top-left corner.
void drawSection(Painter& p, const Box& b, const std::string& title, const Theme& t);
void drawPlate(Painter& p, const Theme& t);
void caption(Painter& p, const Box& b, const std::string& s, const Theme& t, Align a = Align::Centre, int size = 9);
// Scale marks around a rotary control: small ticks at the sweep's ends and middle.
void dialTicks(Painter& p, double cx, double cy, double r, double a0, double a1, int ticks, const Theme& t);

} // namespace artgen

namespace artgen {

// Slider track of w x h per picture: the empty groove at the top and the filled one at fillOffset below it.
Art trackArt(int id, int w, int h, int fillOffset, const Theme& t, std::string what);
Art handleArt(int id, int w, int h, const Theme& t, std::string what);
// A 32-segment meter bitmap: the unlit picture at the top, the lit one at litOffset.
Art vuArt(int id, int w, int h, int litOffset, bool vertical, bool fromFar, MeterKind kind, std::string what);
// The product-name About button: two frames of h, released and pressed.
Art aboutArt(int id, int w, int h, const std::string& name, const Theme& t);
// A two-frame switch (off, on), with its disabled twin at disabledId.
void switchPair(std::vector<Art>& out, int id, int disabledId, int w, int h, const std::string& caption, const Theme& t,
                const std::string& what);

} // namespace artgen

namespace artgen {

// Transfer-curve well of a graph that puts input -60 dB at originX and output 0 dB at originY, with `pxPer10dB`
// on both axes: a line every 10 dB, 0 dB brighter, and the unity diagonal.
Art transferGraphArt(int id, int w, int h, int originX, int originY, int pxPer10dB, const Theme& t, std::string what);
// Frequency-response well of a graph with `pxPerDecade` from 1 Hz at originX and 0 dB at row zeroRow.
Art responseGraphArt(int id, int w, int h, int originX, int zeroRow, int pxPerDecade, int pxPer10dB, const Theme& t,
                     std::string what);
void gridLabel(Painter& p, int x, int y, const std::string& s, const Theme& t, Align a);

} // namespace artgen
