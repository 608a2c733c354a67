// Registry calls over the desktop's registry.
#include "Desktop.h"
#include "Win32.h"

#include <algorithm>
#include <cstring>

using platform::desktop;

LONG RegCreateKeyExA(HKEY parent, LPCSTR subKey, DWORD, LPSTR, DWORD options, REGSAM, void*, HKEY* result,
                     DWORD* disposition)
{
    auto& reg = desktop().registry();
    if (result == nullptr || subKey == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    platform::Registry::Key* key = nullptr;
    bool created = false;
    const LONG rc =
        reg.openKey(reg.fromHandle(parent), subKey, true, (options & REG_OPTION_VOLATILE) != 0, &key, &created);
    if (rc != ERROR_SUCCESS)
        return rc;
    *result = reg.addHandle(key);
    if (disposition != nullptr)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD, REGSAM, HKEY* result)
{
    auto& reg = desktop().registry();
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    platform::Registry::Key* key = nullptr;
    const LONG rc = reg.openKey(reg.fromHandle(parent), subKey != nullptr ? subKey : "", false, false, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    *result = reg.addHandle(key);
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    auto& reg = desktop().registry();
    auto* k = reg.fromHandle(key);
    if (k == nullptr)
        return ERROR_INVALID_HANDLE;
    return reg.setValue(k, name != nullptr ? name : "", type, data, size);
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    auto& reg = desktop().registry();
    auto* k = reg.fromHandle(key);
    if (k == nullptr)
        return ERROR_INVALID_HANDLE;
    const auto* v = reg.value(k, name != nullptr ? name : "");
    if (v == nullptr)
        return ERROR_FILE_NOT_FOUND;
    if (type != nullptr)
        *type = v->type;
    if (data != nullptr && (size == nullptr || *size < v->data.size())) {
        if (size != nullptr)
            *size = static_cast<DWORD>(v->data.size());
        return ERROR_MORE_DATA;
    }
    if (data != nullptr && !v->data.empty())
        std::memcpy(data, v->data.data(), v->data.size());
    if (size != nullptr)
        *size = static_cast<DWORD>(v->data.size());
    return ERROR_SUCCESS;
}

LONG RegDeleteValueA(HKEY key, LPCSTR name)
{
    auto& reg = desktop().registry();
    auto* k = reg.fromHandle(key);
    if (k == nullptr)
        return ERROR_INVALID_HANDLE;
    return reg.deleteValue(k, name != nullptr ? name : "");
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
    auto& reg = desktop().registry();
    auto* k = reg.fromHandle(key);
    if (k == nullptr)
        return ERROR_INVALID_HANDLE;
    if (name == nullptr || nameSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (index >= k->values.size())
        return ERROR_NO_MORE_ITEMS;
    const auto& v = k->values[index];
    if (*nameSize <= v.name.size())
        return ERROR_MORE_DATA;
    std::memcpy(name, v.name.c_str(), v.name.size() + 1);
    *nameSize = static_cast<DWORD>(v.name.size());
    if (type != nullptr)
        *type = v.type;
    if (dataSize != nullptr) {
        if (data != nullptr && *dataSize < v.data.size()) {
            *dataSize = static_cast<DWORD>(v.data.size());
            return ERROR_MORE_DATA;
        }
        if (data != nullptr && !v.data.empty())
            std::memcpy(data, v.data.data(), v.data.size());
        *dataSize = static_cast<DWORD>(v.data.size());
    }
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    return desktop().registry().closeHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
