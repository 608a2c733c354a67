// The folder browser: the person's answer comes from the desktop's UserInterface.
#include "Desktop.h"
#include "Win32.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

using platform::desktop;
using platform::quoteText;

struct ITEMIDLIST
{
    bool hasPath;
    std::string path;
};

namespace {

// Items are handed out and freed on any editor's thread.
std::mutex gItemLock;

std::set<const ITEMIDLIST*>& liveItems()
{
    static std::set<const ITEMIDLIST*> items;
    return items;
}

void copyTruncated(char* out, const std::string& text)
{
    const auto n = std::min(text.size(), static_cast<std::size_t>(MAX_PATH - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderA(BROWSEINFOA* info)
{
    auto& d = desktop();
    if (info == nullptr)
        return nullptr;
    d.ui().record("browse for folder owner " + d.describe(info->hwndOwner) + " root " +
                  (info->pidlRoot == nullptr ? std::string("desktop") : std::string("item")) + " title " +
                  (info->lpszTitle != nullptr ? quoteText(info->lpszTitle) : std::string("none")) + " flags " +
                  std::to_string(info->ulFlags));
    platform::Window browser;
    browser.isFolderBrowser = true;
    browser.owner = info->hwndOwner;
    browser.text = "Browse for Folder";
    const HWND window = d.createWindow(std::move(browser));
    if (info->lpfn != nullptr)
        info->lpfn(window, BFFM_INITIALIZED, 0, info->lParam);
    std::string selection;
    if (const auto* w = d.window(window))
        selection = w->selection;
    d.destroyWindow(window);
    const auto answer = d.ui().browseForFolder(selection);
    if (!answer || !answer->chosen) {
        d.ui().record("browse cancelled");
        return nullptr;
    }
    auto* item = new ITEMIDLIST{answer->hasPath, answer->path};
    {
        const std::lock_guard hold(gItemLock);
        liveItems().insert(item);
    }
    d.ui().record("browse chose " +
                  (answer->hasPath ? quoteText(answer->path) : std::string("an item without a path")));
    if (info->pszDisplayName != nullptr) {
        const auto slash = item->path.find_last_of('\\');
        copyTruncated(info->pszDisplayName, slash == std::string::npos ? item->path : item->path.substr(slash + 1));
    }
    return item;
}

BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE item, LPSTR path)
{
    if (path == nullptr)
        return FALSE;
    path[0] = '\0';
    const std::lock_guard hold(gItemLock);
    if (item == nullptr || liveItems().count(item) == 0 || !item->hasPath)
        return FALSE;
    // The caller's buffer holds MAX_PATH characters; a longer path cannot be given.
    if (item->path.size() >= static_cast<std::size_t>(MAX_PATH))
        return FALSE;
    copyTruncated(path, item->path);
    return TRUE;
}

void CoTaskMemFree(void* memory)
{
    auto* item = static_cast<ITEMIDLIST*>(memory);
    const std::lock_guard hold(gItemLock);
    if (liveItems().erase(item) != 0)
        delete item;
}
