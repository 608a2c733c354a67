// The choosers: the desktop's own (zenity, kdialog) started as a helper program and waited for together with the
// editor's connection, and ours for a desktop that has none.
#include "Canvas.h"
#include "ChildProcess.h"
#include "Desktop.h"
#include "Dialogs.h"
#include "Popup.h"
#include "TextInput.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::x11 {

using platform::FileDialogRequest;

namespace {

namespace fs = std::filesystem;

bool matchesFilter(const std::string& name, const std::string& patterns)
{
    std::size_t start = 0;
    while (start <= patterns.size()) {
        const std::size_t end = std::min(patterns.find(';', start), patterns.size());
        const std::string p = patterns.substr(start, end - start);
        if (!p.empty() && ::fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Folders on the left (".." first), the files the filter lets through on the right, a name field and OK/Cancel.
// A click on a folder opens it, a click on a file puts its name in the field; typing edits the field; Enter or OK
// takes the name (a folder's name opens it), Esc, Cancel or the close box cancel.
class Chooser
{
public:
    static constexpr int kW = 460, kH = 330, kListTop = 34, kRowH = 16, kRows = 14;
    static constexpr RECT kFolders{10, kListTop, 180, kListTop + kRows* kRowH + 4};
    static constexpr RECT kFiles{190, kListTop, kW - 10, kListTop + kRows* kRowH + 4};
    static constexpr RECT kName{60, kH - 66, kW - 10, kH - 46};
    static constexpr RECT kOk{kW - 170, kH - 36, kW - 95, kH - 13};
    static constexpr RECT kCancel{kW - 85, kH - 36, kW - 10, kH - 13};

    Chooser(const FileDialogRequest& request, std::string folder, bool pickFolder = false)
        : mRequest(request), mFolder(std::move(folder)), mName(request.proposedName), mPickFolder(pickFolder)
    {
        // The dialog layer keeps the folder last used; the process's own is only where nothing else is known.
        if (mFolder.empty() && !platform::desktop().currentFolder().empty())
            if (auto local = platform::desktop().drives().translate(platform::desktop().currentFolder()))
                mFolder = local->string();
        if (mFolder.empty() || !fs::is_directory(mFolder, mError))
            mFolder = fs::current_path(mError).string();
        list();
    }

    // The chosen full path, empty when cancelled.
    std::string run(EditorWindow& owner, int x, int y)
    {
        Popup window(owner, PopupKind::Box, x - kW / 2, y - kH / 2, kW, kH,
                     mRequest.title.empty() ? (mRequest.save ? "Save As" : "Open") : mRequest.title);
        if (!window.ok())
            return {};
        TextInput input(static_cast<Display*>(owner.display()), window.window());
        draw(window);
        int pressedButton = -1;
        for (;;) {
            XEvent e;
            if (window.next(&e) != Wake::Event)
                return {};
            if (input.filter(e))
                continue;
            if (window.isClose(e))
                return {};
            if (e.type == Expose) {
                draw(window);
            } else if (e.type == ButtonPress && (e.xbutton.button == 4 || e.xbutton.button == 5)) {
                const int step = e.xbutton.button == 4 ? -3 : 3;
                if (e.xbutton.x < kFolders.right)
                    mFolderTop =
                        std::clamp(mFolderTop + step, 0, std::max(0, static_cast<int>(mFolders.size()) - kRows));
                else
                    mFileTop = std::clamp(mFileTop + step, 0, std::max(0, static_cast<int>(mFiles.size()) - kRows));
                draw(window);
            } else if (e.type == ButtonPress && e.xbutton.button == 1) {
                const int px = e.xbutton.x, py = e.xbutton.y;
                pressedButton = inside(kOk, px, py) ? IDOK : (inside(kCancel, px, py) ? IDCANCEL : -1);
                if (const int row = rowAt(kFolders, py, mFolderTop);
                    inside(kFolders, px, py) && row >= 0 && row < static_cast<int>(mFolders.size())) {
                    open(mFolders[static_cast<std::size_t>(row)]);
                    draw(window);
                } else if (const int frow = rowAt(kFiles, py, mFileTop);
                           inside(kFiles, px, py) && frow >= 0 && frow < static_cast<int>(mFiles.size())) {
                    mName = mFiles[static_cast<std::size_t>(frow)];
                    draw(window);
                }
            } else if (e.type == ButtonRelease && e.xbutton.button == 1 && pressedButton >= 0) {
                const int px = e.xbutton.x, py = e.xbutton.y;
                const int released = inside(kOk, px, py) ? IDOK : (inside(kCancel, px, py) ? IDCANCEL : -1);
                if (released == pressedButton) {
                    if (released == IDCANCEL)
                        return {};
                    if (auto chosen = accept(); !chosen.empty())
                        return chosen;
                    draw(window);
                }
                pressedButton = -1;
            } else if (e.type == KeyPress) {
                std::string typed;
                const KeySym sym = input.key(e, &typed);
                if (sym == XK_Escape)
                    return {};
                if (sym == XK_Return || sym == XK_KP_Enter) {
                    if (auto chosen = accept(); !chosen.empty())
                        return chosen;
                } else if (sym == XK_BackSpace) {
                    eraseLastCharacter(mName);
                } else if (!typed.empty() && mName.size() + typed.size() <= 1024) {
                    mName += typed;
                }
                draw(window);
            }
        }
    }

private:
    static bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
    static int rowAt(const RECT& r, int y, int top) { return y < r.top + 2 ? -1 : (y - r.top - 2) / kRowH + top; }

    void list()
    {
        mFolders.assign(1, "..");
        mFiles.clear();
        mFolderTop = mFileTop = 0;
        const std::string patterns =
            mRequest.filterIndex >= 0 && static_cast<std::size_t>(mRequest.filterIndex) < mRequest.filters.size()
                ? mRequest.filters[static_cast<std::size_t>(mRequest.filterIndex)].second
                : "*";
        std::vector<std::string> folders;
        for (fs::directory_iterator it(mFolder, fs::directory_options::skip_permission_denied, mError), end;
             !mError && it != end; it.increment(mError)) {
            const std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.')
                continue;
            std::error_code ec;
            if (it->is_directory(ec))
                folders.push_back(name);
            else if (!mPickFolder && matchesFilter(name, patterns))
                mFiles.push_back(name);
        }
        mError.clear();
        std::sort(folders.begin(), folders.end());
        std::sort(mFiles.begin(), mFiles.end());
        mFolders.insert(mFolders.end(), folders.begin(), folders.end());
    }

    void open(const std::string& name)
    {
        const fs::path next = name == ".." ? fs::path(mFolder).parent_path() : fs::path(mFolder) / name;
        if (!next.empty() && fs::is_directory(next, mError)) {
            mFolder = next.string();
            list();
        }
    }

    // The full path of the name in the field; a folder's name opens that folder instead. Choosing a folder, an
    // empty field takes the folder shown.
    std::string accept()
    {
        if (mName.empty())
            return mPickFolder ? mFolder : std::string();
        const fs::path typed(mName);
        const fs::path full = typed.is_absolute() ? typed : fs::path(mFolder) / typed;
        if (fs::is_directory(full, mError)) {
            if (mPickFolder)
                return full.lexically_normal().string();
            mFolder = full.lexically_normal().string();
            mName.clear();
            list();
            return {};
        }
        return full.string();
    }

    void draw(Popup& window)
    {
        Canvas c(kW, kH);
        c.fill(RECT{0, 0, kW, kH}, kFace);
        c.text(RECT{10, 8, kW - 10, 26}, drawableText(mFolder), kText);
        auto listBox = [&](const RECT& r, const std::vector<std::string>& rows, int top, bool folders) {
            c.fill(r, RGB(255, 255, 255));
            c.frame(r, kEdge);
            for (int i = 0; i < kRows && top + i < static_cast<int>(rows.size()); ++i) {
                const std::string& row = rows[static_cast<std::size_t>(top + i)];
                const RECT line{r.left + 4, r.top + 2 + i * kRowH, r.right - 4, r.top + 2 + (i + 1) * kRowH};
                const bool lit = !folders && row == mName;
                if (lit)
                    c.fill(line, kHighlight);
                c.text(line, drawableText(folders ? "[" + row + "]" : row), lit ? kHighlightText : kText);
            }
        };
        listBox(kFolders, mFolders, mFolderTop, true);
        listBox(kFiles, mFiles, mFileTop, false);
        c.text(RECT{10, kName.top, kName.left - 4, kName.bottom}, "Name:", kText);
        c.fill(kName, RGB(255, 255, 255));
        c.frame(kName, kEdge);
        const std::string name = drawableText(mName);
        c.text(RECT{kName.left + 4, kName.top, kName.right - 4, kName.bottom}, name, kText);
        const int caret = std::min(static_cast<int>(kName.right) - 3, static_cast<int>(kName.left) + 4 + c.width(name));
        c.fill(RECT{caret, kName.top + 3, caret + 1, kName.bottom - 3}, kText);
        for (auto [r, label] : {std::pair{kOk, mRequest.save ? "Save" : "Open"}, std::pair{kCancel, "Cancel"}}) {
            c.fill(r, RGB(225, 225, 225));
            c.frame(r, kEdge);
            c.text(r, label, kText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        window.show(c.pixels());
    }

    const FileDialogRequest& mRequest;
    std::string mFolder;
    std::string mName;
    std::vector<std::string> mFolders;
    std::vector<std::string> mFiles;
    int mFolderTop = 0;
    int mFileTop = 0;
    bool mPickFolder = false;
    std::error_code mError;
};

} // namespace

std::string runOwnChooser(EditorWindow& owner, const FileDialogRequest& request, const std::string& folder,
                          bool pickFolder)
{
    int cx = 0, cy = 0;
    centreOf(static_cast<Display*>(owner.display()), static_cast<::Window>(owner.window()), &cx, &cy);
    return Chooser(request, folder, pickFolder).run(owner, cx, cy);
}

std::uintptr_t hostTopLevelOf(EditorWindow& owner)
{
    return hostTopLevel(static_cast<Display*>(owner.display()), static_cast<::Window>(owner.window()));
}

bool runDesktopChooser(EditorWindow& owner, const std::string& program, std::vector<std::string> args,
                       std::string* path)
{
    auto child = platform::ChildProcess::start(program, args);
    if (child == nullptr)
        return false;
    // Its answer is what it printed when it exited; a helper of its own that keeps the output open does not keep
    // us waiting once the chooser itself is gone.
    bool ended = false;
    while (!child->exited()) {
        pollfd out{child->outputFd(), POLLIN, 0};
        XEvent e;
        const Wake w = child->outputFd() >= 0 ? waitModal(owner, 0, &e, 50, &out, 1) : waitModal(owner, 0, &e, 50);
        if (w == Wake::Ended) {
            ended = true;
            break;
        }
        child->readAvailable();
    }
    if (ended) {
        child->stop();
        return false;
    }
    child->readAvailable();
    // The answer is a whole line: the choosers print the path and its newline only when the person chose, and
    // nothing when cancelled. The exit status says no more than that and may be lost to a host that ignores
    // SIGCHLD or reaps every child itself, so the line alone decides; a line cut short (the chooser killed while
    // writing) is no answer.
    std::string text = child->output();
    if (text.empty() || text.back() != '\n')
        return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty())
        return false;
    *path = text;
    return true;
}

} // namespace platform::x11
