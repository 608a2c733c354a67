// The common file dialogs: the person answers through the desktop's UserInterface; the layer checks the answer
// against the flags, fills the caller's buffers and moves the current folder, as the system dialogs do.
#include "Desktop.h"
#include "Win32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

using platform::desktop;
using platform::FileDialogRequest;
using platform::quoteText;
namespace fs = std::filesystem;

namespace {

// A filter list without its closing NUL pair would be read on for ever; no real list comes near this.
constexpr std::size_t kMaxFilterBytes = 32 * 1024;
// A script that keeps giving refused answers ends the dialog rather than the test run.
constexpr int kMaxAttempts = 64;

bool isDrivePath(std::string_view p)
{
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::vector<std::pair<std::string, std::string>> parseFilters(LPCSTR filter)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (filter == nullptr)
        return out;
    std::size_t at = 0;
    auto next = [&](std::string& text) {
        const std::size_t n = strnlen(filter + at, kMaxFilterBytes - std::min(at, kMaxFilterBytes));
        text.assign(filter + at, n);
        at += n + 1;
        return n > 0;
    };
    for (;;) {
        std::string name;
        std::string pattern;
        if (at >= kMaxFilterBytes || !next(name))
            break;
        const bool more = next(pattern);
        out.emplace_back(std::move(name), std::move(pattern));
        if (!more)
            break;
    }
    return out;
}

std::string startFolder(LPCSTR initialDir)
{
    if (initialDir != nullptr && *initialDir != '\0')
        return initialDir;
    if (!desktop().currentFolder().empty())
        return desktop().currentFolder();
    std::error_code ec;
    return fs::current_path(ec).string();
}

// The typed answer made a full path, relative to the dialog's folder where it is not one already.
std::string resolve(const std::string& typed, const std::string& folder)
{
    if (isDrivePath(typed) || (!typed.empty() && typed[0] == '/'))
        return typed;
    if (!typed.empty() && typed[0] == '\\')
        return isDrivePath(folder) ? folder.substr(0, 2) + typed : typed;
    if (folder.empty())
        return typed;
    const char sep = isDrivePath(folder) ? '\\' : '/';
    return isSeparator(folder.back()) ? folder + typed : folder + sep + typed;
}

std::optional<fs::path> toLocal(const std::string& full)
{
    if (isDrivePath(full))
        return desktop().drives().translate(full);
    return fs::path(full);
}

std::size_t nameOffset(const std::string& full)
{
    const auto cut = full.find_last_of("\\/");
    return cut == std::string::npos ? 0 : cut + 1;
}

// The folder part of a full path, as the current folder is named: "C:\" for a drive's root, "/" for the root.
std::string folderOf(const std::string& full)
{
    const auto offset = nameOffset(full);
    std::string folder = full.substr(0, offset);
    if (folder.size() > 1 && isSeparator(folder.back()) && !(folder.size() == 3 && isDrivePath(folder)))
        folder.pop_back();
    return folder;
}

bool fits(LPSTR buffer, DWORD size, const std::string& text)
{
    return buffer == nullptr || text.size() + 1 <= size;
}

void copyOut(LPSTR buffer, const std::string& text)
{
    if (buffer != nullptr)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
}

int warn(OPENFILENAMEA& ofn, const std::string& caption, const std::string& text, UINT type)
{
    return MessageBoxA(ofn.hwndOwner, text.c_str(), caption.c_str(), type | MB_ICONWARNING);
}

BOOL fail(DWORD error)
{
    desktop().commonDialogError = error;
    return FALSE;
}

BOOL runFileDialog(OPENFILENAMEA* ofn, bool save)
{
    auto& d = desktop();
    d.commonDialogError = 0;
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEA))
        return fail(CDERR_STRUCTSIZE);
    if (ofn->hwndOwner != nullptr && d.window(ofn->hwndOwner) == nullptr)
        return fail(CDERR_DIALOGFAILURE);

    FileDialogRequest request;
    request.save = save;
    request.title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : (save ? "Save As" : "Open");
    request.filters = parseFilters(ofn->lpstrFilter);
    const auto filterCount = static_cast<DWORD>(request.filters.size());
    request.filterIndex = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= filterCount ? int(ofn->nFilterIndex) - 1 : 0;
    if (ofn->lpstrFile != nullptr && ofn->nMaxFile > 0)
        request.proposedName.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    request.folder = startFolder(ofn->lpstrInitialDir);
    request.defaultExtension = ofn->lpstrDefExt != nullptr ? ofn->lpstrDefExt : "";

    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%X", static_cast<unsigned>(ofn->Flags));
    d.ui().record(std::string(save ? "save" : "open") + " file dialog owner " + d.describe(ofn->hwndOwner) + " title " +
                  quoteText(request.title) + " folder " + quoteText(request.folder) + " name " +
                  quoteText(request.proposedName) + " default extension " + quoteText(request.defaultExtension) +
                  " flags " + flags + " buffers " +
                  (ofn->lpstrFile != nullptr ? std::to_string(ofn->nMaxFile) : "none") + "/" +
                  (ofn->lpstrFileTitle != nullptr ? std::to_string(ofn->nMaxFileTitle) : "none"));
    for (std::size_t i = 0; i < request.filters.size(); ++i)
        d.ui().record("  filter " + std::to_string(i + 1) + " " + quoteText(request.filters[i].first) + " " +
                      quoteText(request.filters[i].second) +
                      (static_cast<int>(i) == request.filterIndex ? " (selected)" : ""));

    const bool mustExist = (ofn->Flags & OFN_FILEMUSTEXIST) != 0;
    const bool pathMustExist = mustExist || (ofn->Flags & OFN_PATHMUSTEXIST) != 0;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const auto answer = d.ui().fileDialog(request);
        if (!answer || !answer->chosen) {
            d.ui().record("file dialog cancelled");
            return fail(0);
        }
        if (answer->filterIndex >= 0 && static_cast<std::size_t>(answer->filterIndex) < request.filters.size())
            request.filterIndex = answer->filterIndex;
        std::string full = resolve(answer->path, request.folder);
        std::string name = full.substr(nameOffset(full));
        d.ui().record("file typed " + quoteText(answer->path));
        if (name.empty() || name == "." || name == "..") {
            d.ui().record("file dialog: no file name, the dialog stays open");
            continue;
        }
        if (name.find('.') == std::string::npos && !request.defaultExtension.empty()) {
            full += "." + request.defaultExtension;
            name += "." + request.defaultExtension;
        }
        const auto local = toLocal(full);
        std::error_code ec;
        const bool folderExists =
            local && fs::is_directory(local->parent_path().empty() ? fs::path(".") : local->parent_path(), ec);
        const bool fileExists = local && fs::is_regular_file(*local, ec);
        if (pathMustExist && !folderExists) {
            warn(*ofn, request.title, full + "\nPath does not exist.\nCheck the path and try again.", MB_OK);
            continue;
        }
        if (mustExist && !fileExists) {
            warn(*ofn, request.title, name + "\nFile not found.\nCheck the file name and try again.", MB_OK);
            continue;
        }
        if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && fileExists &&
            warn(*ofn, request.title, name + " already exists.\nDo you want to replace it?", MB_YESNO) != IDYES)
            continue;

        // Nothing is cut: a buffer too small fails the call and leaves both buffers as they were, except that the
        // full-path buffer tells the size it needs in its first two bytes, as the system dialog does.
        const bool fileFits = fits(ofn->lpstrFile, ofn->nMaxFile, full);
        if (!fileFits || !fits(ofn->lpstrFileTitle, ofn->nMaxFileTitle, name)) {
            if (!fileFits && ofn->nMaxFile >= 2) {
                const auto need = static_cast<WORD>(std::min<std::size_t>(full.size() + 1, 0xFFFF));
                std::memcpy(ofn->lpstrFile, &need, sizeof need);
            }
            d.ui().record("file dialog: buffer too small for " + quoteText(full));
            return fail(FNERR_BUFFERTOOSMALL);
        }
        copyOut(ofn->lpstrFile, full);
        copyOut(ofn->lpstrFileTitle, name);
        const auto offset = nameOffset(full);
        const auto dot = name.rfind('.');
        ofn->nFileOffset = static_cast<WORD>(std::min<std::size_t>(offset, 0xFFFF));
        ofn->nFileExtension =
            static_cast<WORD>(std::min<std::size_t>(dot == std::string::npos ? full.size() : offset + dot + 1, 0xFFFF));
        ofn->nFilterIndex = static_cast<DWORD>(request.filterIndex + 1);
        d.ui().record("file chose " + quoteText(full));
        // The chosen folder becomes the dialogs' current folder, where names are opened from now on; the host's
        // working folder is the host's and stays as it is.
        if (!(ofn->Flags & OFN_NOCHANGEDIR) && local && folderExists) {
            d.setCurrentFolder(folderOf(full));
            d.ui().record("current folder " + quoteText(d.currentFolder()));
        }
        return TRUE;
    }
    d.ui().reportError("file dialog: no acceptable answer");
    return fail(0);
}

} // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn)
{
    return runFileDialog(ofn, false);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* ofn)
{
    return runFileDialog(ofn, true);
}

DWORD CommDlgExtendedError()
{
    return desktop().commonDialogError;
}
