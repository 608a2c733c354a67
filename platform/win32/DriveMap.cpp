#include "DriveMap.h"

#include <cctype>
#include <string>
#include <vector>

namespace platform {

void DriveMap::map(char letter, std::filesystem::path folder)
{
    mDrives[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = std::move(folder);
}

bool DriveMap::isDriveRoot(std::string_view p)
{
    if (p.size() < 2 || p[1] != ':')
        return false;
    for (std::size_t i = 2; i < p.size(); ++i)
        if (p[i] != '\\' && p[i] != '/')
            return false;
    return true;
}

std::optional<std::filesystem::path> DriveMap::translate(std::string_view p) const
{
    if (p.size() < 2 || p[1] != ':')
        return std::nullopt;
    const auto it = mDrives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(p[0]))));
    if (it == mDrives.end())
        return std::nullopt;
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (std::size_t i = 2; i < p.size(); ++i) {
        if (p[i] == '\\' || p[i] == '/')
            flush();
        else
            part += p[i];
    }
    flush();
    auto result = it->second;
    for (const auto& s : parts)
        result /= s;
    return result;
}

} // namespace platform
