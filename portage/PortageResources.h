#pragma once

#include "Resources.h"

namespace portage {

// The file name the exports look their own module up by.
inline constexpr const char* kModuleFileName = "Portage.dll";
extern const platform::ResourceModule kPortageModule;

} // namespace portage
