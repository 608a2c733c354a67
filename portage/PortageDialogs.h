// What the setup pages share: the module's resources, the placement window, the cancel confirmation.
#pragma once

#include "Win32.h"

#include <optional>
#include <string>

namespace portage {

// The largest number of characters in a folder path: search patterns, found folders and list texts.
inline constexpr std::size_t kMaxPathChars = MAX_PATH - 1;

// Portage's own module, or null when it cannot be found under its file name.
HINSTANCE module();
std::string loadString(UINT id);

// The setup program's current page, whose place a page takes: the first top-level window, in z-order, that
// belongs to this process, is not the dialog and does not touch the left screen edge; with its screen rectangle.
struct Placement
{
    HWND window;
    RECT rect;
};

// The placement of `dialog`, or nothing when there is no such window: a page then does nothing else at its
// initialisation.
std::optional<Placement> findPlacement(HWND dialog);

// How a page takes the placement window's rectangle: in its place in the z-order and not repainted, or made
// topmost and shown in front of it.
enum class Stacking { Kept, Topmost };
void takePlace(HWND dialog, const Placement& placement, Stacking stacking);

// Asks whether the installation should really be cancelled; true for OK.
bool confirmCancel(HWND dialog);

// The result of a modal page whose dialog could not run: the setup cannot go on, as after Cancel.
int pageResult(INT_PTR dialogResult);

// The text of the summary page for the product bits.
std::string buildSummary(int productBits);

// ASCII names compared without regard to case.
bool sameNameNoCase(const char* a, const char* b);

} // namespace portage
