// The "IDD_ABOUT" dialog templates of the four plug-ins, in dialog units: (x, y) w x h per item.
#include "ModalDlg.h"

namespace {

using platform::DialogItemTemplate;
using platform::DialogTemplate;
using platform::DlgItemKind;

constexpr DWORD kAboutStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr const char* kFont = "MS PGothic";
constexpr const char* kNotice1 = "Copyright (C) Corvan";
constexpr const char* kNotice2 = "All rights reserved.";
constexpr const char* kSteinberg = "VST PlugIn Technology by Steinberg.";

// OK, the product line, the two notice lines and the VST line.
constexpr DialogItemTemplate kStriplineItems[] = {
    {IDOK, DlgItemKind::Button, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 69, 74, 50, 14},
    {30000, DlgItemKind::Static, SS_CENTER, "", 7, 13, 173, 12},
    {-1, DlgItemKind::Static, SS_LEFT, kNotice1, 18, 30, 154, 10},
    {-1, DlgItemKind::Static, SS_LEFT, kNotice2, 18, 41, 120, 8},
    {-1, DlgItemKind::Static, SS_LEFT, kSteinberg, 27, 59, 153, 8},
};
constexpr DialogItemTemplate kLarkspurItems[] = {
    {IDOK, DlgItemKind::Button, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 69, 74, 50, 14},
    {30000, DlgItemKind::Static, SS_CENTER, "", 7, 13, 173, 12},
    {-1, DlgItemKind::Static, SS_LEFT, kNotice1, 17, 30, 155, 10},
    {-1, DlgItemKind::Static, SS_LEFT, kNotice2, 17, 41, 133, 8},
    {-1, DlgItemKind::Static, SS_LEFT, kSteinberg, 27, 59, 153, 8},
};
constexpr DialogItemTemplate kBrassicaItems[] = {
    {IDOK, DlgItemKind::Button, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 69, 74, 50, 14},
    {30000, DlgItemKind::Static, SS_CENTER, "", 7, 13, 173, 12},
    {-1, DlgItemKind::Static, SS_LEFT, kNotice1, 23, 30, 157, 10},
    {-1, DlgItemKind::Static, SS_LEFT, kNotice2, 23, 41, 126, 8},
    {-1, DlgItemKind::Static, SS_LEFT, kSteinberg, 27, 59, 153, 8},
};
constexpr DialogItemTemplate kQuillonItems[] = {
    {IDOK, DlgItemKind::Button, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 69, 75, 50, 14},
    {30000, DlgItemKind::Static, SS_CENTER, "", 7, 9, 177, 12},
    {-1, DlgItemKind::Static, SS_LEFT, kNotice1, 27, 26, 154, 11},
    {-1, DlgItemKind::Static, SS_LEFT, kNotice2, 27, 37, 86, 8},
    {-1, DlgItemKind::Static, SS_LEFT, kSteinberg, 27, 55, 121, 11},
};

const DialogTemplate kTemplates[] = {
    {kAboutStyle, 0, 0, 187, 95, "About", kFont, 9, kStriplineItems},
    {kAboutStyle, 0, 0, 187, 95, "About", kFont, 9, kLarkspurItems},
    {kAboutStyle, 0, 0, 187, 95, "About", kFont, 9, kBrassicaItems},
    {kAboutStyle, 0, 0, 191, 96, "About", kFont, 9, kQuillonItems},
};

} // namespace

const platform::DialogTemplate& aboutTemplate(AboutLayout layout)
{
    return kTemplates[static_cast<int>(layout)];
}
