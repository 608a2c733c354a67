// Resources of a library module: dialog templates and string tables in several languages, bitmaps and cursors by
// number, laid out as static tables by the library and registered with the desktop when the library is loaded.
#pragma once

#include "Win32.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>

namespace platform {

enum class DlgItemKind {
    Button,
    Static,
    Edit,
    ListView,
};

// One control of a dialog template; position and size in dialog units.
struct DialogItemTemplate
{
    int id; // -1 for items that are never addressed
    DlgItemKind kind;
    DWORD style;
    const char* text;
    short x, y, cx, cy;
};

struct DialogTemplate
{
    DWORD style;
    short x, y, cx, cy;
    const char* caption;
    const char* fontFace;
    WORD pointSize;
    std::span<const DialogItemTemplate> items;
};

struct DialogResource
{
    int id;           // used when `name` is null
    const char* name; // dialogs may also be addressed by name
    LANGID language;
    const DialogTemplate* dialog;
};

struct StringResource
{
    UINT id;
    LANGID language;
    const char* text; // UTF-8
};

// Pixels are 0xAARRGGBB, row after row from the top; alpha 0 is transparent.
struct BitmapResource
{
    int id;
    int width;
    int height;
    const std::uint32_t* pixels; // width x height
};

struct CursorResource
{
    int id;
    int width;
    int height;
    int hotX; // the point of the cursor that the mouse position names
    int hotY;
    const std::uint32_t* pixels; // width x height, as bitmaps
};

struct ResourceModule
{
    const char* fileName; // the name callers look the module up by
    std::span<const DialogResource> dialogs;
    std::span<const StringResource> strings;
    std::span<const BitmapResource> bitmaps{};
    std::span<const CursorResource> cursors{};
};

// The registered modules of the process. A lookup in the desktop's language falls back to English, then to any
// language the resource exists in.
class ResourceStore
{
public:
    HINSTANCE add(const ResourceModule* module);
    void remove(HINSTANCE instance);
    HINSTANCE find(const char* fileName) const;
    const ResourceModule* module(HINSTANCE instance) const;
    const DialogTemplate* dialog(HINSTANCE instance, LPCSTR templateName, LANGID language) const;
    const char* string(HINSTANCE instance, UINT id, LANGID language) const;
    // Null when the module or the resource does not exist, or the resource has no pixels or no size.
    const BitmapResource* bitmap(HINSTANCE instance, int id) const;
    const CursorResource* cursor(HINSTANCE instance, int id) const;

private:
    // Libraries come and go on any thread of the host while editors of others look resources up.
    mutable std::mutex mLock;
    std::map<std::uintptr_t, const ResourceModule*> mModules;
    std::uintptr_t mNextHandle = 0x400000;
};

// Registers a library's resources for as long as the library is loaded: a namespace-scope object of this type
// in the library does it.
class ModuleRegistration
{
public:
    explicit ModuleRegistration(const ResourceModule& module);
    ~ModuleRegistration();
    ModuleRegistration(const ModuleRegistration&) = delete;
    ModuleRegistration& operator=(const ModuleRegistration&) = delete;
    HINSTANCE instance() const { return mInstance; }

private:
    HINSTANCE mInstance;
};

// Case-insensitive comparison of ASCII names, as file names and registry names compare.
bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace platform
