// Contact sheets: every bitmap of a plug-in laid out on one picture with its id, filmstrips cut into their frames.
#pragma once

#include "Artwork.h"

#include <filesystem>

namespace artgen {

// Writes <Plugin>-sheet.png (everything but the background) and <Plugin>-background.png into the folder.
bool writeSheets(const PluginArt& art, const std::filesystem::path& dir);

} // namespace artgen

namespace artgen {

// The background with the controls' bitmaps at their places, at sample values: a picture of the whole editor.
bool writePreview(const PluginArt& art, const std::filesystem::path& dir);

} // namespace artgen
