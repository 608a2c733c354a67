#include "EditorScreen.h"

#include "Desktop.h"
#include "ScreenDialogs.h"

namespace platform::x11 {

EditorScreen::EditorScreen(EditorView& view) : mView(view) {}

bool EditorScreen::couldBeWindow(void* parent)
{
    return EditorWindow::couldBeWindow(reinterpret_cast<std::uintptr_t>(parent));
}

std::unique_ptr<EditorScreen> EditorScreen::open(void* parent, int width, int height, EditorView& view)
{
    std::unique_ptr<EditorScreen> screen(new EditorScreen(view));
    screen->mWindow = EditorWindow::open(reinterpret_cast<std::uintptr_t>(parent), width, height, screen.get());
    if (screen->mWindow == nullptr)
        return nullptr;
    // Menus, boxes, typed text and file choosers are answered on screen while the editor shows there.
    screen->mAnswers = makeScreenInterface(*screen->mWindow);
    platform::desktop().addScreenInterface(screen->mAnswers.get());
    return screen;
}

EditorScreen::~EditorScreen()
{
    if (mAnswers != nullptr)
        platform::desktop().removeScreenInterface(mAnswers.get());
    mAnswers.reset();
    mWindow.reset();
}

EditorScreen::Scope::Scope(EditorScreen* screen) : mScreen(screen)
{
    if (mScreen != nullptr)
        platform::desktop().enterScreenInterface(mScreen->mAnswers.get());
}

EditorScreen::Scope::~Scope()
{
    if (mScreen != nullptr)
        platform::desktop().leaveScreenInterface(mScreen->mAnswers.get());
}

void EditorScreen::pump(bool input)
{
    if (input && !mWindow->tracking())
        mWindow->pump();
    else
        mWindow->read();
}

void EditorScreen::present(bool whole)
{
    mAnswers->tidy();
    if (whole)
        mWindow->invalidate();
    repaint();
}

void EditorScreen::repaint()
{
    int width = 0, height = 0;
    if (const std::uint32_t* pixels = mView.picture(&width, &height))
        mWindow->present(pixels, width, height);
}

void EditorScreen::press(int x, int y, int bits)
{
    mPressButtons = bits & 7;
    mPressX = x;
    mPressY = y;
    // The press's own implicit grab keeps the pointer's events ours until the button is let go; nothing more is
    // taken from the desktop.
    mWindow->setTracking(true);
    mView.mouse(x, y, bits);
    mWindow->setTracking(false);
    mPressButtons = 0;
}

void EditorScreen::wheel(int x, int y, float distance, int bits)
{
    mView.wheel(x, y, distance, bits);
}

bool EditorScreen::key(bool down, int character, int virtualKey, int modifiers)
{
    return mView.key(down, character, virtualKey, modifiers);
}

// The press may be read some time after it happened (a quick tap can be over already, a drag under way): until
// the control's loop has made one pass, the pressed button reads as held at the press's place, so every control
// sees its press where it was and then follows the pointer from there.
int EditorScreen::read(int* x, int* y)
{
    const int live = mWindow->pointer(x, y);
    if (mPressButtons == 0)
        return live;
    *x = mPressX;
    *y = mPressY;
    return live | mPressButtons;
}

void EditorScreen::pass(bool wait)
{
    mPressButtons = 0;
    mWindow->trackingPass(wait);
}

} // namespace platform::x11
