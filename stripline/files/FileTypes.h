#pragma once
// File type records offered by the import and export dialogs, and the path helpers that name an exported record.

#include <string>
#include <string_view>

// One entry of a file dialog's type list.
struct FileTypeRecord
{
    char description[128]; // at most 127 characters
    char typeCode[4];      // carried for platforms that tag files; the dialogs do not use it
    char extension[272];   // without the dot, at most 271 characters
};

extern const FileTypeRecord kSceneFileType;          // "Scene Memory", QVM
extern const FileTypeRecord kChannelLibraryFileType; // "Channel Library", QVH

// The part of path after its last separator ('/' or '\'); the whole path when that part is empty.
std::string fileNameFromPath(std::string_view path);

// Cuts text at its last '.', searched over the whole text; a text without a dot stays as it is.
void stripExtension(std::string& text);
// The same on a NUL-terminated buffer, in place; a null text is ignored.
void stripExtension(char* text);
