// The product choice, summary and progress pages, and the exports that show them.
#include "Portage.h"
#include "PortageDialogs.h"
#include "PortageResources.h"
#include "resource.h"

#include "Resources.h"

#include <array>
#include <cstring>
#include <string>

namespace portage {

namespace {

// Libraries built on the dialog layer register their resources while they are loaded.
const platform::ModuleRegistration kRegistration(kPortageModule);

// Links a product's bit to its check box on the select page and to its line in the summary.
struct Product
{
    int bit;
    int checkBox;
    const char* summaryLine;
};

// The order matters: entry i has bit 0x10 << i, which selectProc's shift (4 + i) relies on, as in
// i = 2, Quillon, 1 << 6 = 0x40.
constexpr std::array<Product, 4> kProducts{{
    {0x10, IDC_LARKSPUR, "Larkspur\r\n"},
    {0x20, IDC_BRASSICA, "Brassica\r\n"},
    {0x40, IDC_QUILLON, "Quillon\r\n"},
    {0x80, IDC_FERNLOW, "Fernlow\r\n"},
}};

// Longest text of the progress window.
constexpr std::size_t kMaxMessageChars = 1023;
// Marks the progress windows this library made, so that only those are ever closed by CloseMessageDialog.
constexpr LONG_PTR kMessageWindowTag = 0x50525447;

// Lives on the export's stack for the whole DialogBoxParamA call and reaches the page as the
// lParam of WM_INITDIALOG.
struct PageArgs
{
    HWND parent;
    int productBits;
};

struct PlacementSearch
{
    HWND dialog;
    HWND found;
};

// EnumWindows callback: TRUE skips a window, and FALSE stops the enumeration, so found holds the
// first window in z-order that passes every test.
BOOL placementCandidate(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<PlacementSearch*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    RECT rect{};
    if (processId != GetCurrentProcessId() || window == search->dialog || !GetWindowRect(window, &rect) ||
        rect.left == 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

// Back, Cancel and closing the window, the same on every page.
bool handleCommonCommand(HWND dialog, int id)
{
    switch (id) {
    case IDC_BACK:
        EndDialog(dialog, IDC_BACK);
        return true;
    case IDC_CANCEL_SETUP:
        if (confirmCancel(dialog))
            EndDialog(dialog, IDCANCEL);
        return true;
    case IDCANCEL: // the close box and Esc
        EndDialog(dialog, IDCANCEL);
        return true;
    }
    return false;
}

INT_PTR selectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto* args = reinterpret_cast<const PageArgs*>(lParam);
        const auto placement = findPlacement(dialog);
        if (!placement)
            return TRUE;
        // A productBits value of 0 ticks all four boxes; otherwise only the set bits are ticked,
        // as 0x50 ticks Larkspur and Quillon.
        for (const auto& product : kProducts)
            if (args->productBits == 0 || (args->productBits & product.bit) != 0)
                CheckDlgButton(dialog, product.checkBox, BST_CHECKED);
        // The page takes the setup page's place in front of it, then the setup page goes away.
        takePlace(dialog, *placement, Stacking::Topmost);
        // The parent is raised to topmost only while the setup page is hidden, then lowered; last,
        // the dialog drops its topmost state and is shown.
        SetWindowPos(args->parent, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ShowWindow(placement->window, SW_HIDE);
        SetWindowPos(args->parent, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPos(dialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDC_NEXT) {
            int chosen = 0;
            for (std::size_t i = 0; i < kProducts.size(); ++i)
                chosen += static_cast<int>(IsDlgButtonChecked(dialog, kProducts[i].checkBox)) << (4 + i);
            EndDialog(dialog, chosen);
            return TRUE;
        }
        return handleCommonCommand(dialog, id) ? TRUE : FALSE;
    }
    case WM_TIMER:
        // Kills whichever timer fired; the shown code sets none.
        KillTimer(dialog, wParam);
        return TRUE;
    }
    return FALSE;
}

INT_PTR infoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto* args = reinterpret_cast<const PageArgs*>(lParam);
        const auto placement = findPlacement(dialog);
        if (!placement)
            return TRUE;
        takePlace(dialog, *placement, Stacking::Kept);
        SetDlgItemTextA(dialog, IDC_SUMMARY, buildSummary(args->productBits).c_str());
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDC_NEXT) {
            EndDialog(dialog, IDC_NEXT);
            return TRUE;
        }
        return handleCommonCommand(dialog, id) ? TRUE : FALSE;
    }
    }
    return FALSE;
}

INT_PTR messageProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    // The tag goes into DWLP_USER first, so CloseMessageDialog can tell this window from any
    // other.
    SetWindowLongPtrA(dialog, DWLP_USER, kMessageWindowTag);
    if (const auto* text = reinterpret_cast<const char*>(lParam))
        SetDlgItemTextA(dialog, IDC_MESSAGE_TEXT, text);
    return TRUE;
}

// Cuts a text to at most `limit` bytes without splitting a UTF-8 character.
std::string cutText(const char* text, std::size_t limit)
{
    // strnlen reads at most limit + 1 bytes, which is enough to tell whether the text is longer
    // than limit.
    std::size_t n = strnlen(text, limit + 1);
    if (n > limit) {
        n = limit;
        // Backs off while text[n] is a UTF-8 continuation byte, so the cut falls before a lead
        // byte. With limit 3 and "ab" followed by C3 A9, n goes 3, then 2, and "ab" is kept.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    return std::string(text, n);
}

} // namespace

HINSTANCE module()
{
    return GetModuleHandleA(kModuleFileName);
}

std::string loadString(UINT id)
{
    char buffer[1024];
    // For LoadStringA the size counts chars, which equal bytes here, so up to 1023 characters plus
    // the terminator fit.
    LoadStringA(module(), id, buffer, static_cast<int>(sizeof buffer));
    return buffer;
}

std::optional<Placement> findPlacement(HWND dialog)
{
    PlacementSearch search{dialog, nullptr};
    EnumWindows(placementCandidate, reinterpret_cast<LPARAM>(&search));
    // The rectangle is read again for the found window; if that read fails, the result is nothing.
    Placement placement{search.found, {}};
    if (placement.window == nullptr || !GetWindowRect(placement.window, &placement.rect))
        return std::nullopt;
    return placement;
}

void takePlace(HWND dialog, const Placement& placement, Stacking stacking)
{
    const RECT& r = placement.rect;
    if (stacking == Stacking::Topmost)
        SetWindowPos(dialog, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
    else
        MoveWindow(dialog, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
}

bool confirmCancel(HWND dialog)
{
    return MessageBoxA(dialog, loadString(IDS_CANCEL_QUESTION).c_str(), loadString(IDS_CANCEL_CAPTION).c_str(),
                       MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

int pageResult(INT_PTR dialogResult)
{
    // DialogBoxParamA gives -1 when the dialog cannot run; that becomes IDCANCEL (2), which the
    // header describes as the setup ending.
    return dialogResult < 0 ? IDCANCEL : static_cast<int>(dialogResult);
}

std::string buildSummary(int productBits)
{
    std::string text = loadString(IDS_SUMMARY_HEAD);
    for (const auto& product : kProducts)
        if ((productBits & product.bit) != 0)
            text += product.summaryLine;
    text += loadString(IDS_SUMMARY_RULE);
    text += loadString(IDS_SUMMARY_NEXT);
    text += loadString(IDS_SUMMARY_BACK);
    return text;
}

bool sameNameNoCase(const char* a, const char* b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    // The result is true only when both strings end together, so a name that is a prefix of the
    // other compares false.
    return *a == *b;
}

} // namespace portage

using namespace portage;

extern "C" {

__attribute__((visibility("default"))) HWND ShowMessageDialog(HWND parent, const char* text)
{
    const HINSTANCE instance = module();
    if (instance == nullptr)
        return nullptr;
    // cut outlives CreateDialogParamA, which sends WM_INITDIALOG before it returns, so messageProc
    // sets the text while the buffer still exists.
    std::string cut;
    if (text != nullptr)
        cut = cutText(text, kMaxMessageChars);
    return CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MESSAGE), parent, messageProc,
                              text != nullptr ? reinterpret_cast<LPARAM>(cut.c_str()) : 0);
}

__attribute__((visibility("default"))) BOOL CloseMessageDialog(HWND window)
{
    // Only a live window carrying the tag set by messageProc is destroyed.
    if (!IsWindow(window) || GetWindowLongPtrA(window, DWLP_USER) != kMessageWindowTag)
        return FALSE;
    return DestroyWindow(window);
}

__attribute__((visibility("default"))) int DoModalSelect(HWND parent, int productBits)
{
    PageArgs args{parent, productBits};
    return pageResult(
        DialogBoxParamA(module(), MAKEINTRESOURCEA(IDD_SELECT), parent, selectProc, reinterpret_cast<LPARAM>(&args)));
}

__attribute__((visibility("default"))) int DoModalInfo(HWND parent, int productBits)
{
    PageArgs args{parent, productBits};
    return pageResult(
        DialogBoxParamA(module(), MAKEINTRESOURCEA(IDD_INFO), parent, infoProc, reinterpret_cast<LPARAM>(&args)));
}

__attribute__((visibility("default"))) int GetInstFlag(int index, int productBits)
{
    // A long long keeps index + 3 from overflowing; any shift outside 0 to 31 gives 0, index 1
    // gives bit 0x10 and index 4 gives bit 0x80.
    const long long shift = static_cast<long long>(index) + 3;
    if (shift < 0 || shift > 31)
        return 0;
    // The shift is done on an unsigned value, so a negative productBits does not spread its sign
    // bit into the result.
    return static_cast<int>((static_cast<unsigned>(productBits) >> shift) & 1u);
}
}
