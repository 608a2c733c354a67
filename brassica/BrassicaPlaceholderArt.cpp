// Plain stand-in pictures of every bitmap the editor names, at their real sizes and frame counts, for builds without
// the drawn artwork. Each filmstrip frame is its own shade so that a test or a person can tell the frames apart.
#include "BrassicaResources.h"

#include "PlaceholderPicture.h"

#include <cstdint>
#include <vector>

namespace brassica {
namespace {

struct Sheet
{
    int id;
    int width;
    int frameHeight;
    int frames;
    std::uint32_t colour; // 0xRRGGBB of frame 0; later frames are lighter
};

// Sizes follow the controls that show them: switches 25 x 13 in two frames, step buttons 15 x 7 in two frames, the
// slider track with its filled picture below it, meters with their lit picture below the unlit one.
constexpr Sheet kSheets[] = {
    {500, 670, 440, 1, 0x2A2E33}, {156, 25, 13, 2, 0x404850}, {158, 25, 13, 2, 0x5A5A5A},   {159, 25, 13, 2, 0x404850},
    {161, 25, 13, 2, 0x5A5A5A},   {162, 25, 13, 2, 0x404850}, {164, 25, 13, 2, 0x5A5A5A},   {165, 25, 13, 2, 0x404850},
    {167, 25, 13, 2, 0x5A5A5A},   {168, 25, 13, 2, 0x404850}, {170, 25, 13, 2, 0x5A5A5A},   {171, 25, 13, 2, 0x404850},
    {173, 25, 13, 2, 0x5A5A5A},   {174, 25, 13, 2, 0x404850}, {176, 25, 13, 2, 0x5A5A5A},   {177, 25, 13, 2, 0x504040},
    {179, 25, 13, 2, 0x5A5A5A},   {180, 25, 13, 2, 0x405040}, {182, 25, 13, 2, 0x5A5A5A},   {183, 25, 13, 2, 0x505030},
    {185, 25, 13, 2, 0x5A5A5A},   {186, 25, 13, 2, 0x503030}, {188, 25, 13, 2, 0x5A5A5A},   {192, 39, 14, 1, 0x101418},
    {193, 15, 7, 2, 0x38404A},    {194, 15, 7, 2, 0x5A5A5A},  {195, 15, 7, 2, 0x38404A},    {196, 15, 7, 2, 0x5A5A5A},
    {197, 101, 10, 2, 0x181C20},  {198, 7, 10, 1, 0xC8CDD2},  {200, 468, 11, 1, 0x181C20},  {201, 8, 11, 1, 0xE0B040},
    {203, 130, 6, 2, 0x202020},   {204, 6, 130, 2, 0x202020}, {205, 134, 134, 1, 0x0C1A24}, {206, 73, 18, 2, 0x34404C},
};

std::uint32_t lighter(std::uint32_t rgb, int steps)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = static_cast<int>((rgb >> shift) & 0xFF) + 0x50 * steps;
        out |= static_cast<std::uint32_t>(c > 0xFF ? 0xFF : c) << shift;
    }
    return out;
}

// Each frame: its shade with a one-pixel rim a little lighter still.
PlaceholderPicture paint(const Sheet& s)
{
    PlaceholderPicture picture(s.id, s.width, s.frameHeight * s.frames, 0);
    for (int f = 0; f < s.frames; ++f) {
        const std::uint32_t fill = lighter(s.colour, f);
        const std::uint32_t rim = lighter(fill, 1);
        for (int y = 0; y < s.frameHeight; ++y)
            for (int x = 0; x < s.width; ++x) {
                const bool edge = x == 0 || y == 0 || x == s.width - 1 || y == s.frameHeight - 1;
                picture.set(x, f * s.frameHeight + y, 0xFF000000u | (edge && s.id != 500 ? rim : fill));
            }
    }
    return picture;
}

} // namespace

std::span<const platform::BitmapResource> placeholderBitmaps()
{
    static const std::vector<PlaceholderPicture> pictures = [] {
        std::vector<PlaceholderPicture> all;
        for (const Sheet& s : kSheets)
            all.push_back(paint(s));
        return all;
    }();
    static const std::vector<platform::BitmapResource> table = placeholderBitmapTable(pictures);
    return table;
}

} // namespace brassica
