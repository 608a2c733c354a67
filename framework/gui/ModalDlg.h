// A modal dialog on a template of the plug-in library, and the About box built on it. GUI thread only.
#pragma once

#include "Resources.h"
#include "Win32.h"

class CControl;

// Runs a dialog from a template in the library's resources and turns its commands into virtual calls.
class ModalDlg
{
public:
    ModalDlg(HWND parent, const char* templateName);
    virtual ~ModalDlg();
    ModalDlg(const ModalDlg&) = delete;
    ModalDlg& operator=(const ModalDlg&) = delete;

    // The value the dialog ended with (1 OK, 2 Cancel), or Win32's failure value when it could not be created.
    virtual INT_PTR DoModal();
    virtual INT_PTR OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual INT_PTR OnCommand(WPARAM wParam, LPARAM lParam);
    virtual INT_PTR OnEditChange(WPARAM wParam, LPARAM lParam);

    HWND getDialogWindow() const { return mDialog; }
    const char* getTemplateName() const { return mTemplateName; }

    // The dialog procedure of every ModalDlg.
    static INT_PTR dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // The dialog initialised last while it exists, else null.
    static ModalDlg* current();

protected:
    HWND mParent;
    HWND mDialog = nullptr;
    char* mTemplateName;
};

// The About box: one line of product name and version in item 30000 of the template "IDD_ABOUT".
class AboutDlg : public ModalDlg
{
public:
    static constexpr int kTextItem = 30000;

    // The caller keeps the text alive while the box runs.
    AboutDlg(HWND parent, const char* text);
    ~AboutDlg() override = default;

    INT_PTR OnInitDialog() override;
    void OnOK() override { ModalDlg::OnOK(); }

private:
    const char* mText;
    HWND mTextWindow = nullptr;
};

// The About line: the product name, " V" and the "Version" value under HKEY_LOCAL_MACHINE
// "SOFTWARE\Corvan\VST\<product>", or the default version when the key or the value is missing. `line` holds at
// least 1025 bytes.
void makeAboutLine(const char* productName, const char* defaultVersion, char* line);
// Builds the line and shows the box over the active window; answers DoModal's result.
INT_PTR showAboutBox(const char* productName, const char* defaultVersion);
// The About button is a two-state switch that its press turned on; once the box has closed it shows released again,
// ready for the next press, as the file buttons do after their dialogs.
void releaseAboutButton(CControl* button);

// The "IDD_ABOUT" templates of the four plug-ins, laid out as each library's resources hold them.
enum class AboutLayout { kStripline, kLarkspur, kBrassica, kQuillon };
const platform::DialogTemplate& aboutTemplate(AboutLayout layout);
