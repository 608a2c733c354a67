/*
 * Defines the two dialog type records and the helpers that take the name part of a path and cut
 * its extension.
 */
#include "FileTypes.h"

#include <cstring>

const FileTypeRecord kSceneFileType = {"Scene Memory", {'Q', 'V', 'M', '_'}, "QVM"};
const FileTypeRecord kChannelLibraryFileType = {"Channel Library", {'Q', 'V', 'H', '_'}, "QVH"};

std::string fileNameFromPath(std::string_view path)
{
    // Paths may come from either family of systems, so both separators end a folder name.
    const std::size_t cut = path.find_last_of("/\\");
    // A trailing separator, as in "a/b/", makes the whole path come back unchanged.
    if (cut == std::string_view::npos || cut + 1 == path.size()) {
        return std::string(path);
    }
    return std::string(path.substr(cut + 1));
}

void stripExtension(std::string& text)
{
    // A dot inside a folder name counts too: "dir.x/file" becomes "dir".
    const std::size_t dot = text.rfind('.');
    if (dot != std::string::npos) {
        text.resize(dot);
    }
}

void stripExtension(char* text)
{
    if (text == nullptr) {
        return;
    }
    if (char* dot = std::strrchr(text, '.')) {
        *dot = '\0';
    }
}
