// The library's resources: the "IDD_ABOUT" dialog and the editor's bitmaps by number.
#pragma once

#include "Resources.h"

#include <span>

namespace brassica {

// The module the library registers at load.
const platform::ResourceModule& resourceModule();
// Registers the module once per process and makes it the one the editor's bitmaps and dialogs come from; answers its
// instance. The library's load does this; in-process tests call it themselves.
HINSTANCE registerResources();
// Stand-in pictures at the real sizes, used when the drawn artwork is not built.
std::span<const platform::BitmapResource> placeholderBitmaps();

} // namespace brassica
