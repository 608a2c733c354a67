#include "AEffGUIEditor.h"

#include "Desktop.h"

#ifdef CORVAN_HAVE_X11
#include "EditorWindow.h"
#include "ScreenDialogs.h"

// The editor on screen: the window's presses, wheel and keys become the frame's input, and while a control's loop
// tracks a press it reads the window's live pointer.
class AEffGUIEditorScreen final : public platform::x11::WindowClient, public platform::vstgui::LivePointer
{
public:
    explicit AEffGUIEditorScreen(AEffGUIEditor* editor) : mEditor(editor) {}
    ~AEffGUIEditorScreen() override
    {
        if (mAnswers != nullptr)
            platform::desktop().removeScreenInterface(mAnswers.get());
    }
    AEffGUIEditorScreen(const AEffGUIEditorScreen&) = delete;
    AEffGUIEditorScreen& operator=(const AEffGUIEditorScreen&) = delete;

    bool open(void* parent, int width, int height)
    {
        mWindow = platform::x11::EditorWindow::open(reinterpret_cast<std::uintptr_t>(parent), width, height, this);
        if (mWindow == nullptr)
            return false;
        // Menus, boxes, typed text and file choosers are answered on screen while the editor shows there.
        mAnswers = platform::x11::makeScreenInterface(*mWindow);
        platform::desktop().addScreenInterface(mAnswers.get());
        return true;
    }
    platform::x11::EditorWindow& window() { return *mWindow; }
    platform::x11::ScreenInterface& answers() { return *mAnswers; }

    void press(int x, int y, int bits) override
    {
        CFrame* frame = mEditor->getFrame();
        if (frame == nullptr)
            return;
        auto& input = platform::vstgui::Input::get();
        mPressButtons = bits & 7;
        mPressX = x;
        mPressY = y;
        input.setLive(this, x, y);
        mWindow->setTracking(true);
        mWindow->grabPointer(true);
        {
            CDrawContext context(frame, nullptr);
            CPoint where(x, y);
            platform::desktop().setModifierKeys(static_cast<unsigned>(bits & ~7));
            frame->mouse(&context, where);
        }
        mWindow->grabPointer(false);
        mWindow->setTracking(false);
        mPressButtons = 0;
        input.setLive(nullptr);
    }

    void wheel(int x, int y, float distance, int bits) override
    {
        CFrame* frame = mEditor->getFrame();
        if (frame == nullptr)
            return;
        platform::desktop().setModifierKeys(static_cast<unsigned>(bits));
        frame->wheel(CPoint(x, y), distance);
        platform::desktop().setModifierKeys(0);
    }

    void key(bool down, int character, int virtualKey, int modifiers) override
    {
        VstKeyCode code{character, static_cast<unsigned char>(virtualKey), static_cast<unsigned char>(modifiers)};
        platform::desktop().setModifierKeys(((modifiers & MODIFIER_SHIFT) != 0 ? platform::vstgui::kShift : 0) |
                                            ((modifiers & MODIFIER_CONTROL) != 0 ? platform::vstgui::kControl : 0) |
                                            ((modifiers & MODIFIER_ALTERNATE) != 0 ? platform::vstgui::kAlt : 0));
        if (down)
            mEditor->onKeyDown(code);
        else
            mEditor->onKeyUp(code);
        platform::desktop().setModifierKeys(0);
    }

    // The press may be read some time after it happened (a quick tap can be over already, a drag under way): until
    // the control's loop has made one pass, the pressed button reads as held at the press's place, so every control
    // sees its press where it was and then follows the pointer from there.
    int read(int* x, int* y) override
    {
        const int live = mWindow->pointer(x, y);
        if (mPressButtons == 0)
            return live;
        *x = mPressX;
        *y = mPressY;
        return live | mPressButtons;
    }
    void pass() override
    {
        mPressButtons = 0;
        mWindow->trackingPass();
    }

private:
    AEffGUIEditor* mEditor;
    std::unique_ptr<platform::x11::EditorWindow> mWindow;
    std::unique_ptr<platform::x11::ScreenInterface> mAnswers;
    int mPressButtons = 0;
    int mPressX = 0;
    int mPressY = 0;
};
#else
class AEffGUIEditorScreen
{
};
#endif

AEffGUIEditor::AEffGUIEditor(AudioEffect* owner) : AEffEditor(owner)
{
    if (owner != nullptr)
        owner->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor()
{
    mScreen.reset();
    delete frame;
    frame = nullptr;
}

bool AEffGUIEditor::getRect(ERect** r)
{
    if (r == nullptr)
        return false;
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr)
{
    systemWindow = ptr;
    postUpdate();
    mScreen.reset();
#ifdef CORVAN_HAVE_X11
    // A window of our own desktop (tests, the headless host) keeps the editor in memory.
    if (ptr != nullptr && platform::desktop().window(static_cast<HWND>(ptr)) == nullptr) {
        auto screen = std::make_unique<AEffGUIEditorScreen>(this);
        if (screen->open(ptr, rect.right - rect.left, rect.bottom - rect.top)) {
            mScreen = std::move(screen);
            mScreenDrawPending = true;
        }
    }
#endif
    return false;
}

void AEffGUIEditor::close()
{
    mScreen.reset();
    systemWindow = nullptr;
}

std::uintptr_t AEffGUIEditor::screenWindow() const
{
#ifdef CORVAN_HAVE_X11
    return mScreen != nullptr ? mScreen->window().window() : 0;
#else
    return 0;
#endif
}

void AEffGUIEditor::idle()
{
#ifdef CORVAN_HAVE_X11
    if (mScreen != nullptr && !mScreen->window().tracking())
        mScreen->window().pump();
#endif
    if (mUpdateFlag.exchange(false, std::memory_order_acq_rel))
        update();
    if (frame != nullptr)
        frame->idle();
#ifdef CORVAN_HAVE_X11
    if (mScreen != nullptr)
        mScreen->answers().tidy();
    if (mScreen != nullptr && frame != nullptr) {
        // The background and every control once, at the first idle that has the frame; later only what changes.
        if (mScreenDrawPending) {
            mScreenDrawPending = false;
            frame->draw();
        }
        mScreen->window().present(frame->surface().pixels().data(), frame->surface().width(),
                                  frame->surface().height());
    }
#endif
}

VstInt32 AEffGUIEditor::onKeyDown(VstKeyCode& /*keyCode*/)
{
    return -1;
}

VstInt32 AEffGUIEditor::onKeyUp(VstKeyCode& /*keyCode*/)
{
    return -1;
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode)
{
    sKnobMode = mode;
    return true;
}

bool AEffGUIEditor::onWheel(float /*distance*/)
{
    return false;
}

void AEffGUIEditor::setParameter(VstInt32 /*index*/, float /*value*/)
{
    postUpdate();
}

void AEffGUIEditor::draw(ERect* /*rect*/)
{
    if (frame != nullptr)
        frame->draw();
}

void AEffGUIEditor::doIdleStuff()
{
    // A control's loop inside an idle pass must not start another one.
    if (mInIdle)
        return;
    mInIdle = true;
    idle();
    if (effect != nullptr)
        effect->masterIdle();
    mInIdle = false;
}
