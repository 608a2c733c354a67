// What a library's editor drew in memory on the desktop it shares with the test, to compare with the screen.
#pragma once

#include "Desktop.h"
#include "Surface.h"

namespace xtest {

// The newest memory picture of the given size that a library's editor drew on the desktop it shares with us.
inline const platform::gdi::Surface* memoryPicture(int width, int height)
{
    auto& d = platform::desktop();
    for (HWND h : d.zOrder())
        if (const platform::Window* w = d.window(h); w != nullptr && w->surface != nullptr) {
            const auto* s = static_cast<const platform::gdi::Surface*>(w->surface);
            if (s->width() == width && s->height() == height)
                return s;
        }
    return nullptr;
}

// How many pixels two pictures of one size differ in; -1 when their sizes differ.
inline int differingPixels(const platform::gdi::Surface& a, const platform::gdi::Surface& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i)
        n += a.pixels()[i] != b.pixels()[i] ? 1 : 0;
    return n;
}

} // namespace xtest
