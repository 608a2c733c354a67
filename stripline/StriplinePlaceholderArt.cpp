// Plain stand-in pictures of the editor's bitmaps, in the sizes and frame layouts the controls expect, until the
// generated artwork is linked in.
#include "PlaceholderPicture.h"
#include "Resources.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace {

struct ArtSpec
{
    int id;
    int width;
    int height;
    int frames;
    std::uint32_t colour; // 0xRRGGBB
    enum Kind { kPlain, kDial, kMeterLit, kMeterUnlit, kBackground } kind;
};

constexpr ArtSpec kSpecs[] = {
    {156, 48, 56, 4, 0x4A5866, ArtSpec::kPlain},        {157, 38, 56, 4, 0x5A4A4A, ArtSpec::kPlain},
    {158, 38, 56, 4, 0x4A5A4A, ArtSpec::kPlain},        {159, 38, 56, 4, 0x4A4A5A, ArtSpec::kPlain},
    {160, 50, 66, 2, 0x3C5A78, ArtSpec::kPlain},        {161, 50, 66, 2, 0x785A3C, ArtSpec::kPlain},
    {162, 27, 837, 31, 0x8C8C8C, ArtSpec::kDial},       {163, 27, 837, 31, 0x6E8CA0, ArtSpec::kDial},
    {164, 27, 837, 31, 0x8CA06E, ArtSpec::kDial},       {165, 27, 837, 31, 0xA08C6E, ArtSpec::kDial},
    {166, 27, 54, 2, 0xA06E6E, ArtSpec::kDial},         {167, 37, 13, 1, 0x101820, ArtSpec::kPlain},
    {168, 41, 13, 1, 0x101820, ArtSpec::kPlain},        {169, 43, 13, 1, 0x28323C, ArtSpec::kPlain},
    {170, 149, 15, 1, 0x101820, ArtSpec::kPlain},       {171, 109, 16, 1, 0x142028, ArtSpec::kPlain},
    {172, 37, 14, 1, 0x142028, ArtSpec::kPlain},        {173, 118, 14, 1, 0x142028, ArtSpec::kPlain},
    {174, 43, 64, 1, 0x2A3440, ArtSpec::kPlain},        {175, 43, 64, 1, 0x34404C, ArtSpec::kPlain},
    {176, 91, 15, 1, 0x101820, ArtSpec::kPlain},        {177, 8, 77, 1, 0x302010, ArtSpec::kMeterUnlit},
    {178, 8, 77, 1, 0xF0A020, ArtSpec::kMeterLit},      {179, 5, 84, 1, 0x103010, ArtSpec::kMeterUnlit},
    {180, 5, 84, 1, 0x40F040, ArtSpec::kMeterLit},      {181, 91, 91, 1, 0x0C1822, ArtSpec::kPlain},
    {182, 206, 103, 1, 0x0C1822, ArtSpec::kPlain},      {183, 271, 43, 1, 0x3A4E62, ArtSpec::kPlain},
    {184, 271, 43, 1, 0x262E36, ArtSpec::kPlain},       {185, 80, 36, 2, 0x505A64, ArtSpec::kPlain},
    {500, 541, 416, 1, 0x1E252C, ArtSpec::kBackground},
};

std::uint32_t shade(std::uint32_t rgb, int delta)
{
    auto channel = [&](int shift) {
        int c = static_cast<int>((rgb >> shift) & 0xFFu) + delta;
        c = c < 0 ? 0 : c > 255 ? 255 : c;
        return static_cast<std::uint32_t>(c) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

PlaceholderPicture paint(const ArtSpec& s)
{
    PlaceholderPicture picture(s.id, s.width, s.height, 0);
    const int fh = s.height / s.frames;
    for (int y = 0; y < s.height; ++y) {
        const int frame = y / fh;
        const int fy = y % fh;
        for (int x = 0; x < s.width; ++x) {
            std::uint32_t c = shade(s.colour, frame * 40 / (s.frames > 1 ? s.frames - 1 : 1));
            const bool edge = x == 0 || fy == 0 || x == s.width - 1 || fy == fh - 1;
            switch (s.kind) {
            case ArtSpec::kPlain:
                if (edge)
                    c = shade(s.colour, 40);
                break;
            case ArtSpec::kDial: {
                // A round knob with a pointer that turns with the frame over 15..345 degrees.
                const double cx = x - 13.0;
                const double cy = fy - 13.0;
                const double r = std::sqrt(cx * cx + cy * cy);
                if (r > 12.5) {
                    c = 0xFF1E252C;
                    break;
                }
                c = shade(s.colour, -static_cast<int>(r * 2));
                const double angle = (15.0 + 330.0 * frame / (s.frames > 1 ? s.frames - 1 : 1)) * 3.14159265 / 180.0;
                const double px0 = -std::sin(angle);
                const double py0 = std::cos(angle);
                const double along = cx * px0 + cy * py0;
                const double across = std::fabs(cx * py0 - cy * px0);
                if (along > 2.0 && along < 12.0 && across < 1.2)
                    c = 0xFFFFFFFF;
                break;
            }
            case ArtSpec::kMeterLit:
            case ArtSpec::kMeterUnlit:
                c = (fy % 7 == 6) ? 0xFF000000 : shade(s.colour, -fy / 4);
                break;
            case ArtSpec::kBackground: {
                const bool inPanel =
                    (y >= 30 && y < 110 && x >= 5 && x < 285) || (y >= 120 && y < 185 && x >= 5 && x < 285) ||
                    (y >= 190 && y < 412 && x >= 5 && x < 290) || (y >= 50 && y < 412 && x >= 300 && x < 536);
                c = inPanel ? 0xFF2A333C : shade(s.colour, (y / 8) % 2);
                break;
            }
            }
            picture.set(x, y, c);
        }
    }
    return picture;
}

} // namespace

std::span<const platform::BitmapResource> striplinePlaceholderBitmaps()
{
    static const std::vector<PlaceholderPicture> pictures = [] {
        std::vector<PlaceholderPicture> all;
        for (const ArtSpec& s : kSpecs)
            all.push_back(paint(s));
        return all;
    }();
    static const std::vector<platform::BitmapResource> table = placeholderBitmapTable(pictures);
    return table;
}
