// Drive letters of Windows-shaped paths mapped to folders of this machine.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

namespace platform {

class DriveMap
{
public:
    void map(char letter, std::filesystem::path folder);
    void clear() { mDrives.clear(); }
    // "C:\Program Files\Host" -> <folder of C>/Program Files/Host. "." and ".." are resolved without leaving the
    // drive. No answer for a path without a mapped drive letter.
    std::optional<std::filesystem::path> translate(std::string_view windowsPath) const;
    // True when the Windows path names the drive's root ("C:\", "C:").
    static bool isDriveRoot(std::string_view windowsPath);
    bool empty() const { return mDrives.empty(); }

private:
    std::map<char, std::filesystem::path> mDrives;
};

} // namespace platform
