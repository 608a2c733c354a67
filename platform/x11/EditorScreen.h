// An editor on screen: its window in the host's window, the answers (menus, boxes, choosers) shown beside it, and
// the press a control's loop tracks. The editor itself stays free of X: it sees its frame's input and picture
// through EditorView.
#pragma once

#include "EditorWindow.h"

#include <cstdint>
#include <memory>

namespace platform::x11 {

class ScreenInterface;

// What an editor offers its window. GUI thread.
class EditorView
{
public:
    virtual ~EditorView() = default;
    // A press at a point of the frame; a control's loop that tracks it runs inside this call.
    virtual void mouse(int x, int y, int bits) = 0;
    virtual void wheel(int x, int y, float distance, int bits) = 0;
    // A key (as the host's key calls bring them); true when the editor used it.
    virtual bool key(bool down, int character, int virtualKey, int modifiers) = 0;
    // The frame's picture, 0x00RRGGBB rows; null while there is none.
    virtual const std::uint32_t* picture(int* width, int* height) = 0;
};

class EditorScreen final : public WindowClient
{
public:
    // Whether `parent` could be a window on the X display; a null or foreign one keeps the editor in memory.
    static bool couldBeWindow(void* parent);
    // Null when no window could be made in `parent`.
    static std::unique_ptr<EditorScreen> open(void* parent, int width, int height, EditorView& view);
    ~EditorScreen() override;
    EditorScreen(const EditorScreen&) = delete;
    EditorScreen& operator=(const EditorScreen&) = delete;

    // While one lives, questions the editor's code asks (boxes, menus) are answered beside this editor.
    class Scope
    {
    public:
        explicit Scope(EditorScreen* screen);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        EditorScreen* mScreen;
    };

    // The idle's reads: the window's input reaches the view (unless a control's loop tracks a press, or `input` is
    // false: then it waits for a later pump).
    void pump(bool input = true);
    // Takes down what ended (a dialog's window), then copies what changed of the picture to the window.
    void present(bool whole);
    std::uintptr_t window() const { return mWindow->window(); }
    // A key or a click meant for the editor while a popup of its waits (the host's key call).
    void ask() { mWindow->ask(); }
    // The host closes the editor: every loop of ours (a control's, a popup's) ends at its next pass.
    void end() { mWindow->end(); }

    // While a control's loop tracks a press: held buttons and modifiers and the position, and one pass (which
    // waits a moment for the pointer's next event, unless `wait` is false).
    int read(int* x, int* y);
    void pass(bool wait = true);

    void press(int x, int y, int bits) override;
    void wheel(int x, int y, float distance, int bits) override;
    bool key(bool down, int character, int virtualKey, int modifiers) override;
    void repaint() override;

private:
    explicit EditorScreen(EditorView& view);

    EditorView& mView;
    std::unique_ptr<EditorWindow> mWindow;
    std::unique_ptr<ScreenInterface> mAnswers;
    int mPressButtons = 0;
    int mPressX = 0;
    int mPressY = 0;
};

} // namespace platform::x11
