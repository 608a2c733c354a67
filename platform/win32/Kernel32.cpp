// Folder listing with Windows-shaped paths over the drive map.
#include "Desktop.h"
#include "Win32.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using platform::desktop;
namespace fs = std::filesystem;

namespace {

struct Entry
{
    std::string name;
    DWORD attributes;
    std::uintmax_t size;
};

struct Search
{
    std::vector<Entry> entries;
    std::size_t next = 0;
};

// File searches are made from any editor's thread.
std::mutex gSearchLock;

std::map<std::uintptr_t, std::unique_ptr<Search>>& searches()
{
    static std::map<std::uintptr_t, std::unique_ptr<Search>> all;
    return all;
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Windows wildcards, compared without regard to case.
bool matches(const char* pattern, const char* name)
{
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*')
        return matches(pattern + 1, name) || (*name != '\0' && matches(pattern, name + 1));
    if (*name == '\0')
        return false;
    return (*pattern == '?' || lower(*pattern) == lower(*name)) && matches(pattern + 1, name + 1);
}

void fill(const Entry& e, WIN32_FIND_DATAA* data)
{
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = e.attributes;
    data->nFileSizeLow = static_cast<DWORD>(e.size & 0xFFFFFFFFu);
    data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
    std::memcpy(data->cFileName, e.name.c_str(), e.name.size() + 1);
}

} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data)
{
    if (pattern == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string full(pattern);
    if (full.size() >= static_cast<std::size_t>(MAX_PATH)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    const auto slash = full.find_last_of("\\/");
    if (slash == std::string::npos) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string folder = full.substr(0, slash + 1);
    const std::string wildcard = full.substr(slash + 1);
    const auto local = desktop().drives().translate(folder);
    std::error_code ec;
    if (!local || !fs::is_directory(*local, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_unique<Search>();
    // A drive's root lists no "." and "..", every other folder does.
    if (!platform::DriveMap::isDriveRoot(folder))
        for (const char* dot : {".", ".."})
            search->entries.push_back({dot, FILE_ATTRIBUTE_DIRECTORY, 0});
    fs::directory_iterator it(*local, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        Entry e{it->path().filename().string(), 0, 0};
        if (e.name.size() >= static_cast<std::size_t>(MAX_PATH))
            continue;
        std::error_code sec;
        const bool link = it->is_symlink(sec);
        const bool dir = it->is_directory(sec);
        e.attributes = (dir ? FILE_ATTRIBUTE_DIRECTORY : 0) | (link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
        if (e.attributes == 0) {
            e.attributes = FILE_ATTRIBUTE_NORMAL;
            e.size = it->file_size(sec);
        }
        search->entries.push_back(std::move(e));
    }
    // The order a Windows file system lists a folder in: by name, without regard to case.
    std::stable_sort(search->entries.begin() + (platform::DriveMap::isDriveRoot(folder) ? 0 : 2), search->entries.end(),
                     [](const Entry& a, const Entry& b) {
                         return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                                             [](char x, char y) { return lower(x) < lower(y); });
                     });
    std::erase_if(search->entries, [&](const Entry& e) { return !matches(wildcard.c_str(), e.name.c_str()); });
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    fill(search->entries[0], data);
    search->next = 1;
    const std::lock_guard hold(gSearchLock);
    static std::uintptr_t nextHandle = 0x5000;
    nextHandle += 4;
    searches()[nextHandle] = std::move(search);
    return reinterpret_cast<HANDLE>(nextHandle);
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data)
{
    const std::lock_guard hold(gSearchLock);
    const auto it = searches().find(reinterpret_cast<std::uintptr_t>(find));
    if (it == searches().end() || data == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto& s = *it->second;
    if (s.next >= s.entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    fill(s.entries[s.next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    const std::lock_guard hold(gSearchLock);
    return searches().erase(reinterpret_cast<std::uintptr_t>(find)) != 0 ? TRUE : FALSE;
}
