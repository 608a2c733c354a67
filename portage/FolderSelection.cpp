// The plug-in folder page: finds every VstPlugins folder below the setup's root, lets the person tick and add
// folders, and hands the ticked ones to the setup program through a volatile registry key.
#include "Portage.h"
#include "PortageDialogs.h"
#include "resource.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace portage {

namespace {

constexpr const char* kPathsKey = "SOFTWARE\\CORVAN\\VST\\TmpVstPath";
constexpr const char* kPluginFolderName = "VstPlugins";
constexpr const char* kBrowseStart = "C:\\";
// Plug-in folders sit a few levels below the root; a deeper tree is not searched further.
constexpr int kMaxSearchDepth = 24;

struct SendArgs
{
    char* rootPath;
};

void appendFolder(HWND list, const std::string& path)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<char*>(path.c_str());
    ListView_InsertItem(list, &item);
}

// Depth first, in the order the folder is listed. A path that would not fit the path buffers is skipped
// whole rather than cut, so no wrong folder is searched or listed. Links are not followed, so a link back up
// the tree cannot make the search go round; a link named VstPlugins is still listed.
void searchFolder(HWND list, const std::string& folder, int depth)
{
    const std::string pattern = folder + "\\*";
    if (depth > kMaxSearchDepth || pattern.size() > kMaxPathChars)
        return;
    WIN32_FIND_DATAA entry{};
    const HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || entry.cFileName[0] == '.')
            continue;
        if (sameNameNoCase(entry.cFileName, kPluginFolderName)) {
            const std::string found = folder + "\\" + kPluginFolderName;
            if (found.size() <= kMaxPathChars)
                appendFolder(list, found);
            continue;
        }
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            continue;
        const std::string child = folder + "\\" + entry.cFileName;
        if (child.size() <= kMaxPathChars)
            searchFolder(list, child, depth + 1);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

// The caller hands in a root ending in a separator and gets it back without; a root already without one (the
// same buffer on a return to this page) is left as it is.
std::string takeRoot(char* rootPath)
{
    if (rootPath == nullptr)
        return {};
    const std::size_t length = std::strlen(rootPath);
    if (length > 0 && (rootPath[length - 1] == '\\' || rootPath[length - 1] == '/'))
        rootPath[length - 1] = '\0';
    return rootPath;
}

int browseCallback(HWND browser, UINT message, LPARAM, LPARAM)
{
    if (message == BFFM_INITIALIZED)
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(kBrowseStart));
    return 0;
}

void addFolder(HWND dialog)
{
    char displayName[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = dialog;
    info.pszDisplayName = displayName;
    info.lpfn = browseCallback;
    const PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info);
    if (item == nullptr)
        return;
    char path[MAX_PATH] = {};
    if (!SHGetPathFromIDListA(item, path))
        path[0] = '\0';
    CoTaskMemFree(item);
    const HWND list = GetDlgItem(dialog, IDC_FOLDER_LIST);
    const int index = ListView_GetItemCount(list);
    appendFolder(list, path);
    ListView_SetCheckState(list, index, TRUE);
}

bool isPathValueName(const char* name)
{
    if (std::strlen(name) <= 4 || !sameNameNoCase(std::string(name, 4).c_str(), "path"))
        return false;
    for (const char* p = name + 4; *p != '\0'; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// Values "path<n>" left by an earlier visit would be read as chosen folders, so they go first.
void removeOldPaths(HKEY key)
{
    std::vector<std::string> old;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameSize = sizeof name;
        const LONG rc = RegEnumValueA(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS || (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA))
            break;
        if (rc == ERROR_SUCCESS && isPathValueName(name))
            old.emplace_back(name);
    }
    for (const auto& name : old)
        RegDeleteValueA(key, name.c_str());
}

// Writes every ticked folder, numbered without gaps; answers how many were written.
int writeChosenFolders(HWND dialog)
{
    const HWND list = GetDlgItem(dialog, IDC_FOLDER_LIST);
    const int count = ListView_GetItemCount(list);
    HKEY key = nullptr;
    DWORD disposition = 0;
    const bool keyOpen = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPathsKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                         nullptr, &key, &disposition) == ERROR_SUCCESS;
    if (keyOpen)
        removeOldPaths(key);
    int written = 0;
    for (int i = 0; i < count; ++i) {
        if (!ListView_GetCheckState(list, i))
            continue;
        char text[MAX_PATH];
        const int length = ListView_GetItemText(list, i, 0, text, static_cast<int>(sizeof text));
        // A folder without a path (a browser item that has none) names nowhere to copy to.
        if (length <= 0)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "path%d", written + 1);
        if (keyOpen && RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                      static_cast<DWORD>(length) + 1) == ERROR_SUCCESS)
            ++written;
        else
            MessageBoxA(nullptr, "Error", "", MB_OK);
    }
    if (keyOpen)
        RegCloseKey(key);
    return count == 0 ? 0 : written;
}

INT_PTR destinationProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto* args = reinterpret_cast<const SendArgs*>(lParam);
        const auto placement = findPlacement(dialog);
        if (!placement)
            return TRUE;
        takePlace(dialog, *placement, Stacking::Kept);
        const RECT& r = placement->rect;
        const HWND searching = CreateDialogParamA(module(), MAKEINTRESOURCEA(IDD_SEARCHING), dialog, nullptr, 0);
        const HWND list = GetDlgItem(dialog, IDC_FOLDER_LIST);
        ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES);
        LVCOLUMNA column{};
        column.mask = LVCF_WIDTH;
        column.cx = (r.right - r.left) * 3 / 4;
        ListView_InsertColumn(list, 0, &column);
        const std::string root = takeRoot(args->rootPath);
        // With no root there is nothing to search; the person can still add folders.
        if (!root.empty())
            searchFolder(list, root, 0);
        const int count = ListView_GetItemCount(list);
        for (int i = 0; i < count; ++i)
            ListView_SetCheckState(list, i, TRUE);
        ShowWindow(dialog, SW_SHOW);
        if (searching != nullptr)
            DestroyWindow(searching);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ADD_FOLDER:
            addFolder(dialog);
            return TRUE;
        case IDC_NEXT:
            if (writeChosenFolders(dialog) > 0) {
                EndDialog(dialog, IDC_NEXT);
            } else if (MessageBoxA(dialog, loadString(IDS_NO_FOLDER).c_str(), loadString(IDS_INSTALLATION).c_str(),
                                   MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) {
                EndDialog(dialog, IDCANCEL);
            }
            return TRUE;
        case IDC_BACK:
            EndDialog(dialog, IDC_BACK);
            return TRUE;
        case IDC_CANCEL_SETUP:
            if (confirmCancel(dialog))
                EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

} // namespace portage

extern "C" __attribute__((visibility("default"))) int DoModalSend(HWND parent, int, char* rootPath)
{
    portage::SendArgs args{rootPath};
    return portage::pageResult(DialogBoxParamA(portage::module(), MAKEINTRESOURCEA(IDD_DESTINATION), parent,
                                               portage::destinationProc, reinterpret_cast<LPARAM>(&args)));
}
