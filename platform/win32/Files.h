// Files opened by name the way the Parts open them: a name without a folder is in the current folder that the file
// dialogs keep (as a Windows process's current directory would be), never in the host's working folder, which is
// the host's and is never changed.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// The local path a name stands for: relative names are taken in the dialogs' current folder.
std::string localPath(const char* name);
// std::fopen of localPath(name).
std::FILE* openFile(const char* name, const char* mode);

} // namespace platform
