// Popup menus: a tree of items per handle; TrackPopupMenu shows the tree to the desktop's UserInterface.
#include "Desktop.h"
#include "Win32.h"

#include <algorithm>
#include <cstring>

using platform::desktop;
using platform::Menu;
using platform::MenuEntry;
using platform::MenuItem;
using platform::quoteText;

namespace {

// Submenus may be nested by mistake into their own ancestors; every walk stops at this depth.
constexpr int kMaxDepth = 16;
constexpr UINT kStoredFlags =
    MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK | MF_SEPARATOR;

Menu* validMenu(HMENU handle)
{
    Menu* m = desktop().menu(handle);
    if (m == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return m;
}

struct Found
{
    Menu* menu = nullptr;
    std::size_t index = 0;
};

// By position in this menu, or by command id here and in the submenus, as Win32 looks items up.
Found findItem(Menu* menu, UINT item, UINT flags, int depth = 0)
{
    if (menu == nullptr || depth > kMaxDepth)
        return {};
    if (flags & MF_BYPOSITION)
        return item < menu->items.size() ? Found{menu, item} : Found{};
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& it = menu->items[i];
        if (it.flags & MF_POPUP) {
            if (Found f = findItem(desktop().menu(reinterpret_cast<HMENU>(it.id)), item, flags, depth + 1); f.menu)
                return f;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
            return {menu, i};
        }
    }
    return {};
}

bool makeItem(HMENU into, UINT flags, UINT_PTR id, LPCSTR text, MenuItem& out)
{
    if (flags & MF_POPUP) {
        const HMENU sub = reinterpret_cast<HMENU>(id);
        if (sub == into || desktop().menu(sub) == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
    }
    out.flags = flags & kStoredFlags;
    out.id = (flags & MF_SEPARATOR) ? 0 : id;
    out.text = (flags & MF_SEPARATOR) || text == nullptr ? "" : text;
    return true;
}

std::vector<MenuEntry> entries(const Menu& menu, int depth)
{
    std::vector<MenuEntry> out;
    for (const MenuItem& it : menu.items) {
        MenuEntry e;
        e.text = it.text;
        e.separator = (it.flags & MF_SEPARATOR) != 0;
        e.checked = (it.flags & MF_CHECKED) != 0;
        e.greyed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        e.columnBreak = (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK)) != 0;
        e.barBreak = (it.flags & MF_MENUBARBREAK) != 0;
        e.isSubmenu = (it.flags & MF_POPUP) != 0;
        if (e.isSubmenu) {
            if (const Menu* sub = desktop().menu(reinterpret_cast<HMENU>(it.id)); sub != nullptr && depth < kMaxDepth)
                e.submenu = entries(*sub, depth + 1);
        } else if (!e.separator) {
            e.command = static_cast<UINT>(it.id);
        }
        out.push_back(std::move(e));
    }
    return out;
}

void recordEntries(const std::vector<MenuEntry>& items, const std::string& indent)
{
    auto& ui = desktop().ui();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuEntry& e = items[i];
        std::string line = indent + std::to_string(i) + " ";
        if (e.separator) {
            line += "----";
        } else {
            line += e.checked ? "[x] " : "[ ] ";
            line += e.isSubmenu ? std::string("submenu") : std::to_string(e.command);
            line.push_back(' ');
            line.append(quoteText(e.text));
            if (e.greyed)
                line += " greyed";
        }
        if (e.barBreak)
            line += " (new column after a bar)";
        else if (e.columnBreak)
            line += " (new column)";
        ui.record(line);
        if (e.isSubmenu)
            recordEntries(e.submenu, indent + "  ");
    }
}

const MenuEntry* byCommand(const std::vector<MenuEntry>& items, UINT command)
{
    for (const MenuEntry& e : items) {
        if (e.isSubmenu) {
            if (const MenuEntry* f = byCommand(e.submenu, command))
                return f;
        } else if (!e.separator && e.command == command) {
            return &e;
        }
    }
    return nullptr;
}

const MenuEntry* byPositions(const std::vector<MenuEntry>& items, const std::vector<int>& positions)
{
    const std::vector<MenuEntry>* level = &items;
    const MenuEntry* e = nullptr;
    for (int p : positions) {
        if (level == nullptr || p < 0 || static_cast<std::size_t>(p) >= level->size())
            return nullptr;
        e = &(*level)[static_cast<std::size_t>(p)];
        level = e->isSubmenu ? &e->submenu : nullptr;
    }
    return e;
}

} // namespace

HMENU CreatePopupMenu()
{
    return desktop().createMenu();
}

BOOL DestroyMenu(HMENU menu)
{
    if (validMenu(menu) == nullptr)
        return FALSE;
    desktop().destroyMenu(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    return desktop().menu(menu) != nullptr ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text)
{
    Menu* m = validMenu(menu);
    MenuItem entry;
    if (m == nullptr || !makeItem(menu, flags, item, text, entry))
        return FALSE;
    m->items.push_back(std::move(entry));
    return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text)
{
    Menu* m = validMenu(menu);
    MenuItem entry;
    if (m == nullptr || !makeItem(menu, flags, item, text, entry))
        return FALSE;
    if (flags & MF_BYPOSITION) {
        const auto at = std::min(static_cast<std::size_t>(position), m->items.size());
        m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
        return TRUE;
    }
    const Found f = findItem(m, position, MF_BYCOMMAND);
    if (f.menu == nullptr)
        return FALSE;
    f.menu->items.insert(f.menu->items.begin() + static_cast<std::ptrdiff_t>(f.index), std::move(entry));
    return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text)
{
    const Found f = findItem(validMenu(menu), position, flags);
    MenuItem entry;
    if (f.menu == nullptr || !makeItem(menu, flags, item, text, entry))
        return FALSE;
    MenuItem& old = f.menu->items[f.index];
    // A submenu that the item no longer opens goes with it.
    if ((old.flags & MF_POPUP) && !((entry.flags & MF_POPUP) && entry.id == old.id))
        desktop().destroyMenu(reinterpret_cast<HMENU>(old.id));
    old = std::move(entry);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    const Found f = findItem(validMenu(menu), position, flags);
    if (f.menu == nullptr)
        return FALSE;
    const MenuItem old = f.menu->items[f.index];
    f.menu->items.erase(f.menu->items.begin() + static_cast<std::ptrdiff_t>(f.index));
    if (old.flags & MF_POPUP)
        desktop().destroyMenu(reinterpret_cast<HMENU>(old.id));
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    const Found f = findItem(validMenu(menu), position, flags);
    if (f.menu == nullptr)
        return FALSE;
    f.menu->items.erase(f.menu->items.begin() + static_cast<std::ptrdiff_t>(f.index));
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    const Menu* m = validMenu(menu);
    return m != nullptr ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    const Menu* m = validMenu(menu);
    if (m == nullptr || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& it = m->items[static_cast<std::size_t>(position)];
    return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU menu, int position)
{
    const Menu* m = validMenu(menu);
    if (m == nullptr || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
        return nullptr;
    const MenuItem& it = m->items[static_cast<std::size_t>(position)];
    return (it.flags & MF_POPUP) ? reinterpret_cast<HMENU>(it.id) : nullptr;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags)
{
    const Found f = findItem(validMenu(menu), item, flags);
    if (f.menu == nullptr) {
        if (buffer != nullptr && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    const std::string& text = f.menu->items[f.index].text;
    if (buffer == nullptr || size <= 0)
        return static_cast<int>(text.size());
    const auto n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    const Found f = findItem(validMenu(menu), item, check);
    if (f.menu == nullptr)
        return static_cast<DWORD>(-1);
    MenuItem& it = f.menu->items[f.index];
    const DWORD previous = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    const Found f = findItem(validMenu(menu), item, enable);
    if (f.menu == nullptr)
        return -1;
    MenuItem& it = f.menu->items[f.index];
    const UINT previous = it.flags & (MF_GRAYED | MF_DISABLED);
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    const Found f = findItem(validMenu(menu), item, flags);
    return f.menu != nullptr ? f.menu->items[f.index].flags : static_cast<UINT>(-1);
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    auto& d = desktop();
    const Menu* m = validMenu(menu);
    if (m == nullptr) {
        d.ui().reportError("popup menu: not a menu");
        return FALSE;
    }
    // The owner receives the menu's messages; Win32 refuses a menu without one.
    if (d.window(owner) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        d.ui().reportError("popup menu: no owner window");
        return FALSE;
    }
    const auto items = entries(*m, 0);
    d.ui().record("popup menu owner " + d.describe(owner) + " at (" + std::to_string(x) + "," + std::to_string(y) +
                  ")" + (items.empty() ? " (empty)" : ""));
    if (items.empty())
        return FALSE;
    recordEntries(items, "  ");
    const auto answer = d.ui().popupMenu(items, POINT{x, y});
    const MenuEntry* chosen = nullptr;
    if (answer && answer->chosen) {
        chosen = answer->byPosition ? byPositions(items, answer->positions) : byCommand(items, answer->command);
        // A person cannot choose a separator, a greyed item or the head of a submenu.
        if (chosen == nullptr || chosen->separator || chosen->greyed || chosen->isSubmenu) {
            d.ui().reportError(chosen == nullptr ? "the menu has no such item" : "that menu item cannot be chosen");
            chosen = nullptr;
        }
    }
    if (chosen == nullptr) {
        d.ui().record("menu dismissed");
        return FALSE;
    }
    d.ui().record("menu chose " + std::to_string(chosen->command) + " " + quoteText(chosen->text));
    const UINT command = chosen->command;
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(command);
    if (!(flags & TPM_NONOTIFY))
        SendMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    return TRUE;
}
