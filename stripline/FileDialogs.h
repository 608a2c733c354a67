#pragma once
// The import and export file dialogs of the editor, the error box that reports a failed import or export, and the
// hook that tags a written file with a type and a creator code.

#include "Win32.h"
#include "files/FileTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class ZAudioEffect;

// One platform's file dialogs. GUI thread only; both dialogs are modal to the owner window.
class CMyFileDialogImp
{
public:
    CMyFileDialogImp(ZAudioEffect* effect, HWND owner) : mEffect(effect), mOwner(owner) {}
    virtual ~CMyFileDialogImp() = default;
    CMyFileDialogImp(const CMyFileDialogImp&) = delete;
    CMyFileDialogImp& operator=(const CMyFileDialogImp&) = delete;

    // Asks for an existing file of one of the `count` types; true when the person chose one, with fileName
    // receiving its name. Cancel leaves fileName as it was.
    virtual bool open(const char* title, int count, const FileTypeRecord* types, std::string& fileName) = 0;
    // Asks for a name to write; true when the person confirmed one, with fileName receiving it.
    virtual bool save(const char* title, int count, const FileTypeRecord* types, std::string& fileName) = 0;

protected:
    ZAudioEffect* mEffect; // for platforms whose dialogs need the effect; the Win32 dialogs do not
    HWND mOwner;
};

// The Win32 common dialogs. They leave the chosen file's folder as the process's current folder, so the name they
// give opens the file.
class CMyFileDialogWin : public CMyFileDialogImp
{
public:
    using CMyFileDialogImp::CMyFileDialogImp;
    bool open(const char* title, int count, const FileTypeRecord* types, std::string& fileName) override;
    bool save(const char* title, int count, const FileTypeRecord* types, std::string& fileName) override;
};

// What the editor uses for one import or export: created, asked once, deleted.
class CMyFileDialog
{
public:
    CMyFileDialog(ZAudioEffect* effect, HWND owner);
    ~CMyFileDialog();
    CMyFileDialog(const CMyFileDialog&) = delete;
    CMyFileDialog& operator=(const CMyFileDialog&) = delete;

    bool open(const char* title, int count, const FileTypeRecord* types, std::string& fileName);
    bool save(const char* title, int count, const FileTypeRecord* types, std::string& fileName);

private:
    std::unique_ptr<CMyFileDialogImp> mImp;
};

// The filter list of the dialogs: per type "description(*.ext)", NUL, "*.ext", NUL; with offerAll then "all(*.*)",
// NUL, "*.*", NUL; and a closing NUL. A type's texts are read only as far as their fields reach.
std::string makeFilterText(int count, const FileTypeRecord* types, bool offerAll);

// A modal box over the owner window with the stop icon and an OK button; returns when the person closes it.
void showErrorBox(HWND owner, const char* caption, const char* text);

// Tags a written file where the file system keeps type and creator codes; each code's four bytes, most
// significant first, are its four characters ('QVH_' is 0x5156485F). This platform keeps no such codes: nothing
// happens and the answer is false.
bool setFileTypeCreator(const char* path, std::uint32_t typeCode, std::uint32_t creatorCode);
