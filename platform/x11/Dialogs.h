// Internal to the X11 layer: the modal loops behind the on-screen answers. Each runs on the editor's connection
// until the person answers, or ends as cancelled when its window or the editor's goes or the connection is lost.
#pragma once

#include "EditorWindow.h"
#include "UserInterface.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

// The positions chosen in the menu and its submenus, empty when dismissed. At (x, y) on the root.
std::vector<int> runMenu(EditorWindow& owner, const std::vector<platform::MenuEntry>& entries, int x, int y);
// The button's result; Esc, the close box and a cancelled loop give the Cancel (else No, else OK) answer.
int runMessageBox(EditorWindow& owner, const std::string& text, const std::string& caption, UINT type);
// Typed text in a field at the pointer: Enter or a click elsewhere takes it, Esc keeps the shown text. Once `end`
// holds a value (its owner ended the typing), the field ends at its next pass: true takes the text, false abandons it.
platform::TypedText runTextField(EditorWindow& owner, const std::string& shownText,
                                 const std::optional<bool>* end = nullptr);
// Our own chooser where the desktop has none: the chosen full path, empty when cancelled.
std::string runOwnChooser(EditorWindow& owner, const platform::FileDialogRequest& request, const std::string& folder,
                          bool pickFolder);
// The desktop's chooser program, modal to the host's window; false when cancelled, ended or not started.
bool runDesktopChooser(EditorWindow& owner, const std::string& program, std::vector<std::string> args,
                       std::string* path);
// The host's top-level client window above the editor, as the desktop choosers' --attach wants it.
std::uintptr_t hostTopLevelOf(EditorWindow& owner);

// A modal dialog of the dialog manager on screen, redrawn from its window and items as they stand.
class TemplateDialog
{
public:
    virtual ~TemplateDialog() = default;
    // The person's next action on the dialog `handle` (null when its loop ended).
    virtual std::optional<platform::DialogAction> next(HWND handle) = 0;
    virtual HWND handle() const = 0;
};
std::unique_ptr<TemplateDialog> makeTemplateDialog(EditorWindow& owner, HWND handle);

} // namespace platform::x11
