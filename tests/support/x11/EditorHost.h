// A built library's editor opened in a host's window on the test's X server, and what it drew in memory on the
// desktop it shares with the test, to compare with the screen.
#pragma once

#include "Desktop.h"
#include "Surface.h"
#include "TestHost.h"
#include "VstLoader.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace xtest {

struct OpenEditor
{
    std::unique_ptr<corvan::host::Plugin> plugin;
    std::unique_ptr<HostWindow> host;
    int width = 0;
    int height = 0;
    long opened = 0; // what effEditOpen answered
    void idle() { plugin->dispatch(effEditIdle); }
};

// The index of the parameter the host reads by that name; a failure of the test when there is none.
inline int paramIndex(corvan::host::Plugin& p, const std::string& name)
{
    for (int i = 0; i < p.numParams(); ++i)
        if (p.paramName(i) == name)
            return i;
    ADD_FAILURE() << "no parameter " << name;
    return -1;
}

// A control of each editor that a drag moves (in linear knob mode, effSetEditKnobMode 2), from and to.
struct DragPlaces
{
    const char* library;
    int fromX, fromY, toX, toY;
};
inline const DragPlaces kDragPlaces[] = {
    {"OstrandStripline", 232, 160, 232, 100},
    {"Larkspur", 232, 80, 232, 20},
    {"Brassica", 88, 418, 226, 418},
    {"Quillon", 402, 92, 402, 32},
};

// Loads the library, opens its editor in a host's window at (x, y) (managed: a top-level window the window manager
// frames, which must show) and idles it a few times. A failure is reported and leaves `host` or `plugin` null.
inline OpenEditor openEditor(const std::string& library, int knobMode = -1, int x = 0, int y = 0, bool managed = false)
{
    OpenEditor e;
    std::string error;
    e.plugin = corvan::host::Plugin::load(corvan::test::pluginPath(library), &error);
    if (!e.plugin) {
        ADD_FAILURE() << error;
        return e;
    }
    e.plugin->start(44100.0f, 256);
    ERect* rect = nullptr;
    e.plugin->dispatch(effEditGetRect, 0, 0, &rect);
    if (rect == nullptr) {
        ADD_FAILURE() << "no editor size";
        return e;
    }
    e.width = rect->right - rect->left;
    e.height = rect->bottom - rect->top;
    if (knobMode >= 0)
        e.plugin->dispatch(effSetEditKnobMode, 0, knobMode);
    e.host = std::make_unique<HostWindow>(e.width, e.height, x, y, managed);
    if (e.host->display() == nullptr) {
        ADD_FAILURE() << "cannot connect to the X server " << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        e.host.reset();
        return e;
    }
    if (managed && !e.host->mapped()) {
        ADD_FAILURE() << "no host window";
        e.host.reset();
        return e;
    }
    e.opened = static_cast<long>(e.plugin->dispatch(effEditOpen, 0, 0, e.host->handle()));
    for (int i = 0; i < 5; ++i)
        e.idle();
    return e;
}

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
