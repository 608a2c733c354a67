// Every place where a person answers goes through one UserInterface: the dialog manager asks it for the next
// thing the person does in a modal dialog, message boxes and the folder browser ask it for their answers, and
// everything shown is written to its transcript. ScriptedUserInterface answers from a script, for tests and
// command-line tools.
#pragma once

#include "Win32.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class DialogActionKind {
    Click,     // a click on the control `id`
    Check,     // the check box `id` is brought to `state` by clicking it when it differs
    ListCheck, // the check box of item `index` of the list `id` is brought to `state`
    Close,     // the window's close box
    Escape,    // the Esc key
    Timer,     // timer `id` fires
    Enter,     // the Enter key: the default push button's command, IDOK when there is none
};

struct DialogAction
{
    DialogActionKind kind = DialogActionKind::Click;
    int id = 0;
    int index = 0;
    int state = 0;
};

struct FolderAnswer
{
    bool chosen = false; // false: the person cancelled
    bool hasPath = true; // false: an item without a file-system path (a virtual folder)
    std::string path;    // Windows-shaped, "D:\Audio\VstPlugins"
};

// One item of a popup menu as the person sees it.
struct MenuEntry
{
    std::string text;
    UINT command = 0; // the command id; 0 for separators and submenus
    bool separator = false;
    bool checked = false;
    bool greyed = false;      // greyed or disabled: it cannot be chosen
    bool columnBreak = false; // starts a new column
    bool barBreak = false;    // starts a new column behind a vertical bar
    std::vector<MenuEntry> submenu;
    bool isSubmenu = false;
};

// The person's answer to a popup menu: an item by its command id, or by its positions (one per menu level, so
// {2, 0} is the first item of the submenu at position 2).
struct MenuChoice
{
    bool chosen = false; // false: the menu was dismissed
    bool byPosition = false;
    UINT command = 0;
    std::vector<int> positions;
};

// What a file dialog shows.
struct FileDialogRequest
{
    bool save = false;
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters; // shown name, pattern
    int filterIndex = 0;                                      // 0-based
    std::string proposedName;
    std::string folder; // the folder the dialog starts in
    std::string defaultExtension;
};

struct FileAnswer
{
    bool chosen = false;  // false: the person cancelled
    std::string path;     // as typed or clicked: a name, a path relative to the folder, or a full path
    int filterIndex = -1; // 0-based; -1 keeps the dialog's
};

// Text typed into an edit field: accepted with Enter, or abandoned with Esc.
struct TypedText
{
    bool accepted = false;
    std::string text;
};

class UserInterface
{
public:
    virtual ~UserInterface() = default;

    // Inside the modal loop of the dialog `dialog` (made from the template `dialogId`, -1 for a named one); no answer
    // ends the loop with an error. Two dialogs of one template (two instances of a plug-in, each with its box) are
    // told apart by their handle.
    virtual std::optional<DialogAction> nextDialogAction(HWND dialog, int dialogId) = 0;
    // Answers IDOK, IDCANCEL, IDYES...; no answer lets the box take its safest answer and records an error.
    virtual std::optional<int> messageBox(const std::string& text, const std::string& caption, UINT type) = 0;
    virtual std::optional<FolderAnswer> browseForFolder(const std::string& selection) = 0;
    // No answer dismisses the menu, cancels the file dialog or abandons the typing.
    virtual std::optional<MenuChoice> popupMenu(const std::vector<MenuEntry>& items, POINT at);
    virtual std::optional<FileAnswer> fileDialog(const FileDialogRequest& request);
    virtual std::optional<TypedText> typeText(const std::string& shownText);
    // The owner of the field that typeText runs ends the typing (a parameter changed meanwhile): `keep` takes what
    // was typed so far, else it is abandoned. A driver whose fields wait for the person across the host's idles
    // ends the field at its loop's next pass; one that answers at once has nothing to end.
    virtual void endTyping(bool /*keep*/) {}

    // The record of what was shown, for the tests and tools that read it back. Kept only while recording, which
    // is on unless the owner turns it off: a driver that lives as long as an editor on screen keeps none unless a
    // reader asks (Desktop::setScreenRecords), so a host that leaves an editor open all day does not pay for it.
    void record(std::string line)
    {
        if (mRecording)
            mTranscript.push_back(std::move(line));
    }
    void setRecording(bool on) { mRecording = on; }
    bool recording() const { return mRecording; }
    void reportError(const std::string& what);
    const std::vector<std::string>& transcript() const { return mTranscript; }
    const std::vector<std::string>& errors() const { return mErrors; }
    void clearTranscript();

private:
    std::vector<std::string> mTranscript;
    std::vector<std::string> mErrors;
    bool mRecording = true;
};

class ScriptedUserInterface : public UserInterface
{
public:
    struct Answer
    {
        enum class Kind {
            Dialog,
            MessageBox,
            Folder,
            Menu,
            File,
            Typing,
        } kind = Kind::Dialog;
        DialogAction action;
        int messageBoxResult = 0;
        FolderAnswer folder;
        MenuChoice menu;
        FileAnswer file;
        TypedText typed;
        std::string source; // the script line, for error reports
    };

    void push(Answer answer) { mScript.push_back(std::move(answer)); }
    void click(int id);
    void check(int id, bool state);
    void listCheck(int id, int index, bool state);
    void close();
    void escape();
    void timer(int id);
    void answerMessageBox(int result);
    void chooseFolder(std::string path);
    void chooseFolderWithoutPath();
    void cancelFolder();
    void enter();
    void chooseMenuItem(UINT command);
    void chooseMenuPosition(std::vector<int> positions);
    void dismissMenu();
    void chooseFile(std::string path, int filterIndex = -1);
    void cancelFile();
    void type(std::string text);
    void abandonTyping();

    // One script line: "click 1", "check 7001 0", "listcheck 1001 2 1", "close", "esc", "timer 5",
    // "msgbox OK|Cancel|Yes|No", "folder D:\Path", "folder-nopath", "folder-cancel", "enter", "menu 20007"
    // (by command id), "menu-at 2/0" (by positions), "menu-cancel", "file D:\Scenes\show.QVM" (the rest of the
    // line, as typed), "file-cancel", "type 440" (the rest of the line, then Enter), "type-esc". Blank lines and
    // lines starting with '#' are accepted and do nothing. Answers false for a line it does not understand.
    bool parseLine(std::string_view line);

    std::size_t remaining() const { return mScript.size(); }
    void clearScript() { mScript.clear(); }

    std::optional<DialogAction> nextDialogAction(HWND dialog, int dialogId) override;
    std::optional<int> messageBox(const std::string& text, const std::string& caption, UINT type) override;
    std::optional<FolderAnswer> browseForFolder(const std::string& selection) override;
    std::optional<MenuChoice> popupMenu(const std::vector<MenuEntry>& items, POINT at) override;
    std::optional<FileAnswer> fileDialog(const FileDialogRequest& request) override;
    std::optional<TypedText> typeText(const std::string& shownText) override;

private:
    std::optional<Answer> take(Answer::Kind kind, const char* where);
    std::deque<Answer> mScript;
};

// A text quoted for the transcript: printable ASCII and UTF-8 as they are, '"' and '\' escaped, control
// characters as \r, \n, \t or \xNN. The quoting is lossless, so a test compares texts byte for byte through it.
std::string quoteText(std::string_view text);

} // namespace platform
