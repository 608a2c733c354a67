// Pictures made in code for an editor's bitmaps, used by builds without the drawn artwork, and the resource records
// that hand them to the library's resource store.
#pragma once

#include "Resources.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Pixels are 0xAARRGGBB, row by row from the top; drawing outside the picture is dropped.
struct PlaceholderPicture
{
    int id;
    int width;
    int height;
    std::vector<std::uint32_t> pixels;

    PlaceholderPicture(int i, int w, int h, std::uint32_t fillColour)
        : id(i), width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fillColour)
    {
    }
    void set(int x, int y, std::uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = c;
    }
    void fill(int l, int t, int r, int b, std::uint32_t c)
    {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                set(x, y, c);
    }
    void frame(int l, int t, int r, int b, std::uint32_t c)
    {
        for (int x = l; x < r; ++x) {
            set(x, t, c);
            set(x, b - 1, c);
        }
        for (int y = t; y < b; ++y) {
            set(l, y, c);
            set(r - 1, y, c);
        }
    }
};

// One bitmap record per picture, pointing into its pixels: the pictures must outlive the records.
inline std::vector<platform::BitmapResource> placeholderBitmapTable(const std::vector<PlaceholderPicture>& pictures)
{
    std::vector<platform::BitmapResource> table;
    table.reserve(pictures.size());
    for (const PlaceholderPicture& p : pictures)
        table.push_back(platform::BitmapResource{p.id, p.width, p.height, p.pixels.data()});
    return table;
}
