#include "ModalDlg.h"

#include "vstgui.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

ModalDlg* gCurrent = nullptr;

char* copyName(const char* name)
{
    const std::size_t n = name != nullptr ? std::strlen(name) : 0;
    auto* copy = new char[n + 1];
    if (n > 0)
        std::memcpy(copy, name, n);
    copy[n] = 0;
    return copy;
}

} // namespace

ModalDlg::ModalDlg(HWND parent, const char* templateName) : mParent(parent), mTemplateName(copyName(templateName)) {}

ModalDlg::~ModalDlg()
{
    // A later dialog's early messages must never reach this object once it is gone.
    if (gCurrent == this)
        gCurrent = nullptr;
    delete[] mTemplateName;
}

ModalDlg* ModalDlg::current()
{
    return gCurrent;
}

INT_PTR ModalDlg::DoModal()
{
    return DialogBoxParamA(platform::vstgui::resourceModule(), mTemplateName, mParent, dialogProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR ModalDlg::OnInitDialog()
{
    return 1;
}

void ModalDlg::OnOK()
{
    EndDialog(mDialog, IDOK);
    mDialog = nullptr;
}

void ModalDlg::OnCancel()
{
    EndDialog(mDialog, IDCANCEL);
    mDialog = nullptr;
}

INT_PTR ModalDlg::OnCommand(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    return 0;
}

INT_PTR ModalDlg::OnEditChange(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    return 0;
}

INT_PTR ModalDlg::dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Each dialog's messages go to the object that runs it, found through its window: two editors of the library
    // may each have a box open, and the box initialised last is not the one the person answers.
    if (message == WM_INITDIALOG) {
        gCurrent = reinterpret_cast<ModalDlg*>(lParam);
        if (gCurrent == nullptr)
            return 0;
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        gCurrent->mDialog = dialog;
        return gCurrent->OnInitDialog();
    }
    // A message before the dialog's initialisation reaches no object.
    auto* self = reinterpret_cast<ModalDlg*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (self == nullptr)
        return 0;
    self->mDialog = dialog;
    if (message != WM_COMMAND)
        return 0;
    const WORD notification = HIWORD(wParam);
    if (notification != 0)
        return notification == EN_CHANGE ? self->OnEditChange(wParam, lParam) : 0;
    switch (LOWORD(wParam)) {
    case IDOK:
        self->OnOK();
        return 1;
    case IDCANCEL:
        self->OnCancel();
        return 1;
    default:
        return self->OnCommand(wParam, lParam);
    }
}

AboutDlg::AboutDlg(HWND parent, const char* text) : ModalDlg(parent, "IDD_ABOUT"), mText(text) {}

INT_PTR AboutDlg::OnInitDialog()
{
    ModalDlg::OnInitDialog();
    mTextWindow = GetDlgItem(mDialog, kTextItem);
    SetWindowTextA(mTextWindow, mText);
    return 0;
}

void makeAboutLine(const char* productName, const char* defaultVersion, char* line)
{
    const std::string product = productName != nullptr ? productName : "";
    char version[260] = {};
    bool found = false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Corvan\\VST\\" + product).c_str(), 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        DWORD type = 0;
        // The whole buffer: a version of 259 characters needs all 260 bytes with its terminator.
        DWORD size = sizeof version;
        found = RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(version), &size) ==
                    ERROR_SUCCESS &&
                type == REG_SZ;
        version[sizeof version - 1] = 0;
        RegCloseKey(key);
    }
    if (!found)
        std::snprintf(version, sizeof version, "%s", defaultVersion != nullptr ? defaultVersion : "");
    // The format is the product name and " V%s"; a product name is ours and holds no '%'.
    const std::string format = product + " V%s";
    wsprintfA(line, format.c_str(), version);
}

INT_PTR showAboutBox(const char* productName, const char* defaultVersion)
{
    char line[1025];
    makeAboutLine(productName, defaultVersion, line);
    AboutDlg box(GetActiveWindow(), line);
    return box.DoModal();
}

void releaseAboutButton(CControl* button)
{
    if (button == nullptr)
        return;
    button->setValue(0.0f);
    button->setDirty(true);
}
