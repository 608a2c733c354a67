#include "Resources.h"

#include "Desktop.h"

#include <cstring>

namespace platform {

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

HINSTANCE ResourceStore::add(const ResourceModule* module)
{
    const std::lock_guard hold(mLock);
    const auto handle = mNextHandle;
    mNextHandle += 0x10000;
    mModules[handle] = module;
    return reinterpret_cast<HINSTANCE>(handle);
}

void ResourceStore::remove(HINSTANCE instance)
{
    const std::lock_guard hold(mLock);
    mModules.erase(reinterpret_cast<std::uintptr_t>(instance));
}

HINSTANCE ResourceStore::find(const char* fileName) const
{
    const std::lock_guard hold(mLock);
    if (fileName == nullptr)
        return nullptr;
    // The most recently loaded module wins, as a later load of the same name would.
    for (auto it = mModules.rbegin(); it != mModules.rend(); ++it)
        if (equalsNoCase(it->second->fileName, fileName))
            return reinterpret_cast<HINSTANCE>(it->first);
    return nullptr;
}

const ResourceModule* ResourceStore::module(HINSTANCE instance) const
{
    const std::lock_guard hold(mLock);
    const auto it = mModules.find(reinterpret_cast<std::uintptr_t>(instance));
    return it == mModules.end() ? nullptr : it->second;
}

namespace {

template <typename Resource, typename Match>
const Resource* pickLanguage(std::span<const Resource> all, LANGID language, Match matches)
{
    const Resource* english = nullptr;
    const Resource* any = nullptr;
    for (const auto& r : all) {
        if (!matches(r))
            continue;
        if (r.language == language)
            return &r;
        if (r.language == LANG_ENGLISH_US && english == nullptr)
            english = &r;
        if (any == nullptr)
            any = &r;
    }
    return english != nullptr ? english : any;
}

} // namespace

const DialogTemplate* ResourceStore::dialog(HINSTANCE instance, LPCSTR templateName, LANGID language) const
{
    const auto* m = module(instance);
    if (m == nullptr || templateName == nullptr)
        return nullptr;
    const bool byId = IS_INTRESOURCE(templateName);
    const int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(templateName));
    const auto* r = pickLanguage(m->dialogs, language, [&](const DialogResource& d) {
        return byId ? (d.name == nullptr && d.id == id) : (d.name != nullptr && equalsNoCase(d.name, templateName));
    });
    return r == nullptr ? nullptr : r->dialog;
}

const char* ResourceStore::string(HINSTANCE instance, UINT id, LANGID language) const
{
    const auto* m = module(instance);
    if (m == nullptr)
        return nullptr;
    const auto* r = pickLanguage(m->strings, language, [&](const StringResource& s) { return s.id == id; });
    return r == nullptr ? nullptr : r->text;
}

namespace {

template <typename Picture> const Picture* findPicture(std::span<const Picture> all, int id)
{
    for (const auto& p : all)
        if (p.id == id)
            return p.pixels != nullptr && p.width > 0 && p.height > 0 ? &p : nullptr;
    return nullptr;
}

} // namespace

const BitmapResource* ResourceStore::bitmap(HINSTANCE instance, int id) const
{
    const auto* m = module(instance);
    return m == nullptr ? nullptr : findPicture(m->bitmaps, id);
}

const CursorResource* ResourceStore::cursor(HINSTANCE instance, int id) const
{
    const auto* m = module(instance);
    return m == nullptr ? nullptr : findPicture(m->cursors, id);
}

ModuleRegistration::ModuleRegistration(const ResourceModule& module) : mInstance(desktop().resources().add(&module)) {}

ModuleRegistration::~ModuleRegistration()
{
    desktop().resources().remove(mInstance);
}

} // namespace platform
