// What the setup pages share: the module's resources, the placement window, the cancel confirmation.
#pragma once

#include "Win32.h"

#include <string>

namespace portage {

// The largest number of characters in a folder path: search patterns, found folders and list texts.
inline constexpr std::size_t kMaxPathChars = MAX_PATH - 1;

// Portage's own module, or null when it cannot be found under its file name.
HINSTANCE module();
std::string loadString(UINT id);

// The first top-level window, in z-order, that belongs to this process, is not `dialog` and does not touch the
// left screen edge: the setup program's current page, whose place the dialog takes. Null when there is none.
HWND findPlacementWindow(HWND dialog);

// Asks whether the installation should really be cancelled; true for OK.
bool confirmCancel(HWND dialog);

// The result of a modal page whose dialog could not run: the setup cannot go on, as after Cancel.
int pageResult(INT_PTR dialogResult);

// The text of the summary page for the product bits.
std::string buildSummary(int productBits);

// ASCII names compared without regard to case.
bool sameNameNoCase(const char* a, const char* b);

} // namespace portage
