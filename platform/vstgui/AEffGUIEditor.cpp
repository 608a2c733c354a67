#include "AEffGUIEditor.h"

#include "Desktop.h"

#include <cstdlib>

#ifdef CORVAN_HAVE_X11
#include "EditorScreen.h"
#include "ModalTask.h"

namespace {

// While an editor's call runs on screen, its frame's window is the active one: the boxes its code opens are owned by
// its own window, whichever other editors of the library show.
class ActiveFrame
{
public:
    explicit ActiveFrame(CFrame* frame)
        : mWindow(frame != nullptr ? static_cast<HWND>(frame->getSystemWindow()) : nullptr)
    {
        if (mWindow != nullptr)
            platform::desktop().enterActiveWindow(mWindow);
    }
    ~ActiveFrame()
    {
        if (mWindow != nullptr)
            platform::desktop().leaveActiveWindow(mWindow);
    }
    ActiveFrame(const ActiveFrame&) = delete;
    ActiveFrame& operator=(const ActiveFrame&) = delete;

private:
    HWND mWindow;
};

// A popup's loop that the host's close has told to end ends at its next pass; this many passes are far more than
// the longest chain of popups one handler opens, and keep a loop that never ends from holding the host's close.
constexpr int kMaxUnwindPasses = 1000;

} // namespace

// The editor's side of its window on screen: the window's presses, wheel and keys become the frame's input, and
// while a control's loop tracks a press it reads the window's live pointer.
class AEffGUIEditorScreen final : public platform::x11::EditorView, public platform::vstgui::LivePointer
{
public:
    explicit AEffGUIEditorScreen(AEffGUIEditor* editor) : mEditor(editor) {}
    AEffGUIEditorScreen(const AEffGUIEditorScreen&) = delete;
    AEffGUIEditorScreen& operator=(const AEffGUIEditorScreen&) = delete;

    bool open(void* parent, int width, int height)
    {
        mScreen = platform::x11::EditorScreen::open(parent, width, height, *this);
        return mScreen != nullptr;
    }
    platform::x11::EditorScreen& screen() { return *mScreen; }

    void mouse(int x, int y, int bits) override
    {
        CFrame* frame = mEditor->getFrame();
        if (frame == nullptr)
            return;
        auto& input = platform::vstgui::Input::get();
        input.setLive(this, x, y);
        {
            CDrawContext context(frame, nullptr);
            CPoint where(x, y);
            platform::desktop().setModifierKeys(static_cast<unsigned>(bits & ~7));
            frame->mouse(&context, where);
        }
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

    bool key(bool down, int character, int virtualKey, int modifiers) override
    {
        VstKeyCode code{character, static_cast<unsigned char>(virtualKey), static_cast<unsigned char>(modifiers)};
        platform::desktop().setModifierKeys(((modifiers & MODIFIER_SHIFT) != 0 ? platform::vstgui::kShift : 0) |
                                            ((modifiers & MODIFIER_CONTROL) != 0 ? platform::vstgui::kControl : 0) |
                                            ((modifiers & MODIFIER_ALTERNATE) != 0 ? platform::vstgui::kAlt : 0));
        const bool used = mEditor->keyCall(down, code);
        platform::desktop().setModifierKeys(0);
        return used;
    }

    const std::uint32_t* picture(int* width, int* height) override
    {
        CFrame* frame = mEditor->getFrame();
        if (frame == nullptr)
            return nullptr;
        *width = frame->surface().width();
        *height = frame->surface().height();
        return frame->surface().pixels().data();
    }

    int read(int* x, int* y) override { return mScreen->read(x, y); }
    // A pass that gives the thread back to the host waits for nothing: the host's own idles pace the loop.
    void pass() override { mScreen->pass(!canGiveBack()); }

    // Where a control's loop lets the host idle: on the editor's task the thread goes back to the host, whose next
    // idle goes on with the loop, reading the pointer again; meanwhile the host runs, its audio included, and the
    // editor's idle keeps the meters and animations going. False where the loop does not run on the task (no stack
    // of its own): the caller runs the editor's idle in place.
    bool giveBack()
    {
        if (!canGiveBack())
            return false;
        mPassYielded = true;
        mTask.yield();
        mPassYielded = false;
        return true;
    }

    // The idle's reading of the window's input runs as the editor's modal task: a press that opens a menu, a box
    // or a chooser leaves the task waiting in the popup's loop, and the host's idle returns. Later idles let the
    // popup's loop take its next pass; the handler that opened it goes on when it is answered. Each editor has its
    // task: a host that idles this editor inside another editor's callback runs this one's popups on this one's.
    void serve()
    {
        if (mTask.waiting())
            runTask([this] { mTask.resume(); });
        else if (mTask.running())
            // An idle from inside the editor's own code (a control's loop, a host's callback, perhaps under another
            // editor's task): the window is read, but its input waits for the task's next start. A popup opened
            // here would leave the task waiting with the host's callback on it, or wait on the other editor's task.
            mScreen->pump(false);
        else
            runTask([this] { mTask.start([this] { mScreen->pump(true); }); });
        // Nothing of the press stays open while its popup waits for the person. A loop that only gave the host its
        // pass is no popup: its press goes on at the next idle, its gesture with it.
        if (mTask.waiting() && !mPassYielded)
            if (CFrame* frame = mEditor->getFrame())
                frame->endPressGesture();
    }

    // A key press while a popup of the editor waits: the popup's next pass brings a box up with the keys.
    void keyPress()
    {
        if (mTask.waiting() && !mPassYielded)
            mScreen->ask();
    }

    // The host closes the editor or the plug-in: every loop of ours ends, and a popup's waiting loop is run to its
    // end, with the handler that opened it, while the frame is still there.
    void unwind(bool finish)
    {
        mScreen->end();
        for (int pass = 0; finish && pass < kMaxUnwindPasses && mTask.waiting(); ++pass)
            runTask([this] { mTask.resume(); });
    }

private:
    // The loop runs on this editor's own task, not on a host's call inside it (a host that idles this editor from
    // a callback of the loop finds the task running, and its idle is no pass of the loop).
    bool canGiveBack() const { return mTask.running() && platform::x11::ModalTask::current() == &mTask; }

    // The tracked press of another editor's window is not the task's, nor the task's the others'.
    template <typename Fn> void runTask(Fn&& run)
    {
        auto& input = platform::vstgui::Input::get();
        const auto outside = input.liveState();
        input.setLiveState(mTaskInput);
        run();
        mTaskInput = input.liveState();
        input.setLiveState(outside);
    }

    AEffGUIEditor* mEditor;
    std::unique_ptr<platform::x11::EditorScreen> mScreen;
    platform::x11::ModalTask mTask;
    platform::vstgui::Input::LiveState mTaskInput;
    // The task waits because a control's loop gave the host its pass, not because a popup waits for the person.
    bool mPassYielded = false;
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
    mWindowFailed = false;
#ifdef CORVAN_HAVE_X11
    // A window of our own desktop (tests, the headless host) keeps the editor in memory, and so does a host
    // without a display. A window of the display that we could not join is a failed open.
    const char* display = std::getenv("DISPLAY");
    if (ptr != nullptr && platform::desktop().window(static_cast<HWND>(ptr)) == nullptr &&
        platform::x11::EditorScreen::couldBeWindow(ptr) && display != nullptr && *display != '\0') {
        auto screen = std::make_unique<AEffGUIEditorScreen>(this);
        if (screen->open(ptr, rect.right - rect.left, rect.bottom - rect.top)) {
            mScreen = std::move(screen);
            mScreenDrawPending = true;
        } else {
            mWindowFailed = true;
        }
    }
#endif
    return false;
}

void AEffGUIEditor::unwind(bool finish)
{
#ifdef CORVAN_HAVE_X11
    if (mScreen != nullptr) {
        platform::x11::EditorScreen::Scope scope(&mScreen->screen());
        ActiveFrame active(frame);
        mScreen->unwind(finish);
    }
#else
    (void)finish;
#endif
}

void AEffGUIEditor::close()
{
    mScreen.reset();
    systemWindow = nullptr;
}

std::uintptr_t AEffGUIEditor::screenWindow() const
{
#ifdef CORVAN_HAVE_X11
    return mScreen != nullptr ? mScreen->screen().window() : 0;
#else
    return 0;
#endif
}

void AEffGUIEditor::idle()
{
#ifdef CORVAN_HAVE_X11
    // Questions asked in this call are answered beside this editor, whichever other editors show.
    platform::x11::EditorScreen::Scope scope(mScreen != nullptr ? &mScreen->screen() : nullptr);
    ActiveFrame active(mScreen != nullptr ? frame : nullptr);
    if (mScreen != nullptr)
        mScreen->serve();
#endif
    if (mUpdateFlag.exchange(false, std::memory_order_acq_rel))
        update();
    if (frame != nullptr)
        frame->idle();
#ifdef CORVAN_HAVE_X11
    if (mScreen != nullptr && frame != nullptr) {
        // The background and every control once, at the first idle that has the frame; later only what changes.
        const bool whole = mScreenDrawPending;
        if (mScreenDrawPending) {
            mScreenDrawPending = false;
            frame->draw();
        }
        mScreen->screen().present(whole);
    }
#endif
}

VstInt32 AEffGUIEditor::onKeyDown(VstKeyCode& /*keyCode*/)
{
    return -1;
}

void AEffGUIEditor::keyPressArrives()
{
#ifdef CORVAN_HAVE_X11
    if (mScreen != nullptr)
        mScreen->keyPress();
#endif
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
#ifdef CORVAN_HAVE_X11
    // On screen the pass goes back to the host: a gesture never keeps the host's call for its whole length, and
    // the host's next idle runs the editor's idle and goes on with the loop.
    if (mScreen != nullptr && mScreen->giveBack())
        return;
#endif
    // A control's loop inside an idle pass must not start another one.
    if (mInIdle)
        return;
    // The host's idle (audioMasterIdle) is not called from here: hosts may wait for their audio inside it while
    // their own lock, held around our call, keeps the audio waiting.
    mInIdle = true;
    idle();
    mInIdle = false;
}
