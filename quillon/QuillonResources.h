// The library's resources: the About dialog, the editor's bitmaps and the drag cursors.
#pragma once

#include "Resources.h"

#include <span>

// The editor's bitmaps as drawn in code (placeholders until the generated artwork is built in).
std::span<const platform::BitmapResource> quillonPlaceholderBitmaps();
// The bitmaps the library serves: the generated artwork when it is built, else the placeholders.
std::span<const platform::BitmapResource> quillonBitmaps();
// Cursor resources 100 (moving up), 101 (moving down), 102 (held).
std::span<const platform::CursorResource> quillonCursors();

// Registers the library's resources once per process and makes them the source of the editor's bitmaps; answers
// the module instance. What the system's load notification does for a Windows library.
HINSTANCE registerQuillonResources();
