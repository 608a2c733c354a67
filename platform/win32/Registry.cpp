#include "Registry.h"

#include "Resources.h"
#include "UserInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
const HKEY kRootHandles[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

std::string bootId()
{
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id.empty() ? "unknown" : id;
}

std::string toHex(const void* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out.empty() ? "-" : out;
}

std::vector<BYTE> fromHex(const std::string& hex)
{
    std::vector<BYTE> out;
    if (hex == "-")
        return out;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<BYTE>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    return out;
}

std::string describeValue(const Registry::Value& v)
{
    if (v.type == REG_SZ) {
        std::string s(v.data.begin(), v.data.end());
        if (!s.empty() && s.back() == '\0')
            s.pop_back();
        return "REG_SZ " + quoteText(s);
    }
    if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d;
        std::memcpy(&d, v.data.data(), 4);
        return "REG_DWORD " + std::to_string(d);
    }
    return "type " + std::to_string(v.type) + " " + toHex(v.data.data(), v.data.size());
}

} // namespace

Registry::Registry()
{
    clear();
}
Registry::~Registry() = default;

void Registry::clear()
{
    mRoots.clear();
    mHandles.clear();
    for (const char* name : kRootNames) {
        auto key = std::make_unique<Key>();
        key->name = name;
        key->path = name;
        mRoots.push_back(std::move(key));
    }
}

void Registry::useMemory()
{
    mFile.clear();
    clear();
}

bool Registry::useFile(const std::string& path)
{
    clear();
    mFile = path;
    return load();
}

void Registry::notify(const std::string& line)
{
    if (mObserver)
        mObserver(line);
}

Registry::Key* Registry::root(HKEY predefined)
{
    for (std::size_t i = 0; i < std::size(kRootHandles); ++i)
        if (kRootHandles[i] == predefined)
            return mRoots[i].get();
    return nullptr;
}

LONG Registry::openKey(Key* from, const std::string& subPath, bool create, bool isVolatile, Key** result, bool* created)
{
    if (created != nullptr)
        *created = false;
    if (from == nullptr || result == nullptr)
        return ERROR_INVALID_HANDLE;
    Key* key = from;
    bool madeAny = false;
    const auto parts = splitPath(subPath);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& part = parts[i];
        auto it = std::find_if(key->subkeys.begin(), key->subkeys.end(),
                               [&](const auto& k) { return equalsNoCase(k->name, part); });
        if (it != key->subkeys.end()) {
            key = it->get();
            continue;
        }
        if (!create)
            return ERROR_FILE_NOT_FOUND;
        const std::string path = key->path + "\\" + part;
        if (mFailure && mFailure(path, std::string())) {
            notify("registry create failed " + path);
            return ERROR_WRITE_FAULT;
        }
        // Keys on the way are made lasting; below a volatile key every key must be volatile.
        const bool last = i + 1 == parts.size();
        if (key->isVolatile && !isVolatile && last)
            return ERROR_CHILD_MUST_BE_VOLATILE;
        auto child = std::make_unique<Key>();
        child->name = part;
        child->path = path;
        child->isVolatile = key->isVolatile || (last && isVolatile);
        notify("registry create " + path + (child->isVolatile ? " (volatile)" : ""));
        key->subkeys.push_back(std::move(child));
        key = key->subkeys.back().get();
        madeAny = true;
        if (created != nullptr)
            *created = true;
    }
    *result = key;
    if (madeAny)
        save();
    return ERROR_SUCCESS;
}

LONG Registry::setValue(Key* key, const std::string& name, DWORD type, const BYTE* data, DWORD size)
{
    if (key == nullptr || (data == nullptr && size != 0))
        return ERROR_INVALID_PARAMETER;
    if (mFailure && mFailure(key->path, name)) {
        notify("registry set failed " + key->path + " " + quoteText(name));
        return ERROR_WRITE_FAULT;
    }
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const Value& v) { return equalsNoCase(v.name, name); });
    if (it == key->values.end()) {
        key->values.push_back(Value{name, type, {}});
        it = key->values.end() - 1;
    }
    it->type = type;
    it->data.assign(data, data + size);
    notify("registry set " + key->path + " " + quoteText(name) + " = " + describeValue(*it));
    save();
    return ERROR_SUCCESS;
}

const Registry::Value* Registry::value(const Key* key, const std::string& name) const
{
    if (key == nullptr)
        return nullptr;
    for (const auto& v : key->values)
        if (equalsNoCase(v.name, name))
            return &v;
    return nullptr;
}

LONG Registry::deleteValue(Key* key, const std::string& name)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const Value& v) { return equalsNoCase(v.name, name); });
    if (it == key->values.end())
        return ERROR_FILE_NOT_FOUND;
    if (mFailure && mFailure(key->path, name)) {
        notify("registry delete failed " + key->path + " " + quoteText(name));
        return ERROR_WRITE_FAULT;
    }
    notify("registry delete " + key->path + " " + quoteText(it->name));
    key->values.erase(it);
    save();
    return ERROR_SUCCESS;
}

HKEY Registry::addHandle(Key* key)
{
    const auto h = mNextHandle;
    mNextHandle += 4;
    mHandles.emplace_back(h, key);
    return reinterpret_cast<HKEY>(h);
}

Registry::Key* Registry::fromHandle(HKEY key)
{
    if (auto* r = root(key))
        return r;
    for (const auto& [h, k] : mHandles)
        if (h == reinterpret_cast<std::uintptr_t>(key))
            return k;
    return nullptr;
}

bool Registry::closeHandle(HKEY key)
{
    if (root(key) != nullptr)
        return true;
    const auto it = std::find_if(mHandles.begin(), mHandles.end(),
                                 [&](const auto& e) { return e.first == reinterpret_cast<std::uintptr_t>(key); });
    if (it == mHandles.end())
        return false;
    mHandles.erase(it);
    return true;
}

Registry::Key* Registry::findKey(const std::string& keyPath)
{
    const auto parts = splitPath(keyPath);
    if (parts.empty())
        return nullptr;
    Key* key = nullptr;
    for (auto& r : mRoots)
        if (equalsNoCase(r->name, parts[0]))
            key = r.get();
    for (std::size_t i = 1; key != nullptr && i < parts.size(); ++i) {
        Key* next = nullptr;
        for (auto& k : key->subkeys)
            if (equalsNoCase(k->name, parts[i]))
                next = k.get();
        key = next;
    }
    return key;
}

std::optional<std::string> Registry::getString(const std::string& keyPath, const std::string& name)
{
    const auto* v = value(findKey(keyPath), name);
    if (v == nullptr || v->type != REG_SZ)
        return std::nullopt;
    std::string s(v->data.begin(), v->data.end());
    if (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

std::string Registry::dump() const
{
    std::string out;
    auto walk = [&](auto&& self, const Key& key) -> void {
        if (!key.values.empty() || key.subkeys.empty()) {
            if (&key != mRoots[0].get() && key.path.find('\\') != std::string::npos) {
                out += key.path + (key.isVolatile ? " (volatile)" : "") + "\n";
                for (const auto& v : key.values)
                    out += "    " + quoteText(v.name) + " " + describeValue(v) + "\n";
            }
        }
        for (const auto& k : key.subkeys)
            self(self, *k);
    };
    for (const auto& r : mRoots)
        walk(walk, *r);
    return out;
}

void Registry::save()
{
    if (mFile.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(mFile).parent_path(), ec);
    const std::string temp = mFile + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out)
            return;
        out << "corvan-registry 1\nboot " << bootId() << "\n";
        auto walk = [&](auto&& self, const Key& key) -> void {
            if (key.path.find('\\') != std::string::npos)
                out << "key " << (key.isVolatile ? 1 : 0) << " " << toHex(key.path.data(), key.path.size()) << "\n";
            for (const auto& v : key.values)
                out << "value " << v.type << " " << toHex(v.name.data(), v.name.size()) << " "
                    << toHex(v.data.data(), v.data.size()) << "\n";
            for (const auto& k : key.subkeys)
                self(self, *k);
        };
        for (const auto& r : mRoots)
            walk(walk, *r);
    }
    std::filesystem::rename(temp, mFile, ec);
}

bool Registry::load()
{
    std::ifstream in(mFile);
    if (!in)
        return !std::filesystem::exists(mFile);
    std::string line;
    if (!std::getline(in, line) || line != "corvan-registry 1")
        return false;
    std::string savedBoot;
    Key* current = nullptr;
    bool skipping = false;
    const std::string thisBoot = bootId();
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "boot") {
            fields >> savedBoot;
        } else if (tag == "key") {
            int isVolatile = 0;
            std::string hexPath;
            fields >> isVolatile >> hexPath;
            const auto raw = fromHex(hexPath);
            const std::string path(raw.begin(), raw.end());
            // Volatile keys vanish when the machine restarts.
            skipping = isVolatile != 0 && savedBoot != thisBoot;
            current = nullptr;
            if (skipping)
                continue;
            const auto parts = splitPath(path);
            if (parts.empty())
                continue;
            Key* rootKey = nullptr;
            for (auto& r : mRoots)
                if (equalsNoCase(r->name, parts[0]))
                    rootKey = r.get();
            if (rootKey == nullptr)
                continue;
            Key* key = rootKey;
            for (std::size_t i = 1; i < parts.size(); ++i) {
                Key* next = nullptr;
                for (auto& k : key->subkeys)
                    if (equalsNoCase(k->name, parts[i]))
                        next = k.get();
                if (next == nullptr) {
                    auto child = std::make_unique<Key>();
                    child->name = parts[i];
                    child->path = key->path + "\\" + parts[i];
                    child->isVolatile = isVolatile != 0;
                    key->subkeys.push_back(std::move(child));
                    next = key->subkeys.back().get();
                }
                key = next;
            }
            current = key;
        } else if (tag == "value" && current != nullptr && !skipping) {
            DWORD type = 0;
            std::string hexName;
            std::string hexData;
            fields >> type >> hexName >> hexData;
            const auto rawName = fromHex(hexName);
            current->values.push_back(Value{std::string(rawName.begin(), rawName.end()), type, fromHex(hexData)});
        }
    }
    return true;
}

} // namespace platform
