#include "Files.h"

#include "Desktop.h"

#include <filesystem>

namespace platform {

std::string localPath(const char* name)
{
    if (name == nullptr)
        return {};
    const std::string text(name);
    const std::string& folder = desktop().currentFolder();
    if (text.empty() || text[0] == '/' || folder.empty())
        return text;
    // A drive path (D:\x) or a name with a folder of its own goes through the drive map as it stands.
    if (auto local = desktop().drives().translate(text); local && text.size() > 1 && text[1] == ':')
        return local->string();
    if (auto base = desktop().drives().translate(folder))
        return (*base / text).string();
    return (std::filesystem::path(folder) / text).string();
}

std::FILE* openFile(const char* name, const char* mode)
{
    if (name == nullptr || mode == nullptr)
        return nullptr;
    return std::fopen(localPath(name).c_str(), mode);
}

} // namespace platform
