// Where the person answers while an editor shows on screen: popup menus at the pointer, message boxes, typed text
// and file choosers become windows on the editor's display, each running its own modal loop on the editor's
// connection until the person answers with the mouse or the keys.
#pragma once

#include "EditorWindow.h"
#include "UserInterface.h"

#include <memory>

namespace platform::x11 {

class ScreenInterface : public platform::UserInterface
{
public:
    // Takes down the window of a modal dialog that has ended; the editor calls it on every idle.
    virtual void tidy() = 0;
};

std::unique_ptr<ScreenInterface> makeScreenInterface(EditorWindow& owner);

} // namespace platform::x11
