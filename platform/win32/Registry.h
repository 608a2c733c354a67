// The registry: a tree of keys with case-insensitive names, each with typed values. Volatile keys last until the
// machine restarts. The store lives in memory (tests) or in a file that is rewritten after every change.
#pragma once

#include "Win32.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Registry
{
public:
    struct Value
    {
        std::string name;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    struct Key
    {
        std::string name;
        std::string path; // full path from the root, e.g. "HKEY_LOCAL_MACHINE\SOFTWARE\CORVAN"
        bool isVolatile = false;
        std::vector<std::unique_ptr<Key>> subkeys;
        std::vector<Value> values;
    };
    // Asked before every change; answering true makes that change fail as a failed disk write would.
    // `valueName` is empty for the creation of a key.
    using FailurePredicate = std::function<bool(const std::string& keyPath, const std::string& valueName)>;
    using ChangeObserver = std::function<void(const std::string& line)>;

    Registry();
    ~Registry();

    void clear();
    void useMemory();
    // Loads the file when it exists and saves every change to it. Volatile keys saved on another boot are dropped.
    bool useFile(const std::string& path);
    const std::string& filePath() const { return mFile; }
    void setFailure(FailurePredicate predicate) { mFailure = std::move(predicate); }
    void setObserver(ChangeObserver observer) { mObserver = std::move(observer); }

    // The four roots, by their predefined handles.
    Key* root(HKEY predefined);
    // Walks `subPath` (backslash-separated) from `from`; creates missing keys when `create` is set.
    LONG openKey(Key* from, const std::string& subPath, bool create, bool isVolatile, Key** result, bool* created);
    LONG setValue(Key* key, const std::string& name, DWORD type, const BYTE* data, DWORD size);
    const Value* value(const Key* key, const std::string& name) const;
    LONG deleteValue(Key* key, const std::string& name);

    // Handles of opened keys.
    HKEY addHandle(Key* key);
    Key* fromHandle(HKEY key);
    bool closeHandle(HKEY key);
    std::size_t openHandleCount() const { return mHandles.size(); }

    // For tests and tools: a string value by full key path, and a listing of the whole tree.
    std::optional<std::string> getString(const std::string& keyPath, const std::string& name);
    Key* findKey(const std::string& keyPath);
    std::string dump() const;

private:
    void notify(const std::string& line);
    void save();
    bool load();

    std::vector<std::unique_ptr<Key>> mRoots;
    std::vector<std::pair<std::uintptr_t, Key*>> mHandles;
    std::uintptr_t mNextHandle = 0x1000;
    std::string mFile;
    FailurePredicate mFailure;
    ChangeObserver mObserver;
};

} // namespace platform
