/*
 * Builds the NUL-separated filter text that the Win32 common dialogs take from a list of file-type
 * records, and runs the open and save dialogs with it. CMyFileDialog owns a CMyFileDialogWin and
 * forwards each call to it. Both dialog methods check the type list, build the filter and use the
 * first type's extension as the default. They hand back only the name the dialog writes into its
 * title buffer, not the folder.
 */
#include "FileDialogs.h"

#include <cstring>
#include <vector>

namespace {

// Open takes only an existing file in an existing folder; save needs the folder and asks before
// replacing a file.
constexpr DWORD kOpenFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
constexpr DWORD kSaveFlags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
// Each name buffer holds this many chars, NUL included, and the dialog is given the same size.
constexpr DWORD kNameBufferSize = 1024;

// The record's fields need not be terminated; a text ends at its NUL or at the end of its field, within the
// lengths the record allows.
std::string fieldText(const char* field, std::size_t maxLength)
{
    return std::string(field, strnlen(field, maxLength));
}

std::string description(const FileTypeRecord& type)
{
    // The field's last byte is never read as text: from a 32-byte field, at most 31 characters
    // come back.
    return fieldText(type.description, sizeof type.description - 1);
}

std::string extension(const FileTypeRecord& type)
{
    return fieldText(type.extension, sizeof type.extension - 1);
}

bool validTypes(int count, const FileTypeRecord* types)
{
    // The dialogs read types[0] for the default extension, so a null list or a count below one
    // stops them first.
    return count > 0 && types != nullptr;
}

} // namespace

std::string makeFilterText(int count, const FileTypeRecord* types, bool offerAll)
{
    std::string filter;
    // With a null list, only the all-files entry goes in, if it is asked for; a count of zero or
    // less adds no types either.
    if (types != nullptr)
        for (int i = 0; i < count; ++i) {
            const std::string ext = extension(types[i]);
            filter += description(types[i]) + "(*." + ext + ")";
            // Each separator is appended as a single char, since a literal holding a NUL would end
            // at it.
            filter += '\0';
            filter += "*." + ext;
            filter += '\0';
        }
    if (offerAll) {
        filter += "all(*.*)";
        filter += '\0';
        filter += "*.*";
        filter += '\0';
    }
    // This NUL follows the last entry's own NUL and so makes the empty entry that ends the list.
    filter += '\0';
    return filter;
}

bool CMyFileDialogWin::open(const char* title, int count, const FileTypeRecord* types, std::string& fileName)
{
    if (!validTypes(count, types))
        return false;
    const std::string filter = makeFilterText(count, types, true);
    const std::string defaultExtension = extension(types[0]);
    std::vector<char> fileTitle(kNameBufferSize, '\0');

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = mOwner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    // Only the name is asked for: the dialog makes the file's folder current, so the name opens the file.
    ofn.lpstrFileTitle = fileTitle.data();
    ofn.nMaxFileTitle = kNameBufferSize;
    ofn.lpstrTitle = title;
    ofn.Flags = kOpenFlags;
    ofn.lpstrDefExt = defaultExtension.c_str();
    if (!GetOpenFileNameA(&ofn))
        return false;
    fileName = fileTitle.data();
    return true;
}

bool CMyFileDialogWin::save(const char* title, int count, const FileTypeRecord* types, std::string& fileName)
{
    if (!validTypes(count, types))
        return false;
    const std::string filter = makeFilterText(count, types, false);
    const std::string defaultExtension = extension(types[0]);
    std::vector<char> file(kNameBufferSize, '\0');
    std::vector<char> fileTitle(kNameBufferSize, '\0');
    // The save dialog opens with this name in its edit box; the chosen path comes back in file,
    // but only the title is returned.
    std::strcpy(file.data(), "untitled");

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = mOwner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kNameBufferSize;
    ofn.lpstrFileTitle = fileTitle.data();
    ofn.nMaxFileTitle = kNameBufferSize;
    ofn.lpstrTitle = title;
    ofn.Flags = kSaveFlags;
    ofn.lpstrDefExt = defaultExtension.c_str();
    if (!GetSaveFileNameA(&ofn))
        return false;
    fileName = fileTitle.data();
    return true;
}

CMyFileDialog::CMyFileDialog(ZAudioEffect* effect, HWND owner) : mImp(std::make_unique<CMyFileDialogWin>(effect, owner))
{
}

CMyFileDialog::~CMyFileDialog() = default;

bool CMyFileDialog::open(const char* title, int count, const FileTypeRecord* types, std::string& fileName)
{
    return mImp->open(title, count, types, fileName);
}

bool CMyFileDialog::save(const char* title, int count, const FileTypeRecord* types, std::string& fileName)
{
    return mImp->save(title, count, types, fileName);
}

void showErrorBox(HWND owner, const char* caption, const char* text)
{
    MessageBoxA(owner, text, caption, MB_OK | MB_ICONHAND);
}

bool setFileTypeCreator(const char*, std::uint32_t, std::uint32_t)
{
    return false;
}
