// Where the person answers while an editor shows on screen: each question becomes a window of ours (or the
// desktop's chooser) modal to the host's window, and its answer comes back to the dialog layer.
#include "ScreenDialogs.h"

#include "Desktop.h"
#include "Dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Last: it brings Xlib's macros.
#include "Popup.h"

namespace platform::x11 {

namespace {

using platform::FileAnswer;
using platform::FileDialogRequest;
using platform::FolderAnswer;
using platform::MenuChoice;
using platform::MenuEntry;
using platform::TypedText;

class Screen final : public ScreenInterface
{
public:
    explicit Screen(EditorWindow& owner) : mOwner(owner) {}
    ~Screen() override { mDialogs.clear(); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void tidy() override
    {
        // A dialog whose loop waits for the person stays, whatever else happened meanwhile: its loop goes on with
        // its window at the next pass.
        const auto gone = std::erase_if(mDialogs, [](const std::unique_ptr<OwnDialog>& d) {
            const platform::Window* w = platform::desktop().window(d->handle);
            return d->busy == 0 && (w == nullptr || w->ended);
        });
        if (gone > 0)
            mOwner.invalidate();
    }

    // Only the dialogs this editor's code runs come here, each by its own handle: another instance of the library
    // may show a dialog of the same template at the same time.
    std::optional<DialogAction> nextDialogAction(HWND handle, int /*dialogId*/) override
    {
        const platform::Window* w = platform::desktop().window(handle);
        if (w == nullptr || !w->isDialog || !w->modal || w->ended || mOwner.closed())
            return std::nullopt;
        OwnDialog* own = nullptr;
        for (const auto& d : mDialogs)
            if (d->handle == handle)
                own = d.get();
        if (own == nullptr) {
            auto made = makeTemplateDialog(mOwner, handle);
            if (made == nullptr)
                return std::nullopt;
            mDialogs.push_back(std::make_unique<OwnDialog>(OwnDialog{handle, std::move(made), 0}));
            own = mDialogs.back().get();
        }
        ++own->busy;
        auto action = own->dialog->next(handle);
        --own->busy;
        return action;
    }

    std::optional<int> messageBox(const std::string& text, const std::string& caption, UINT type) override
    {
        record("message box " + platform::quoteText(caption) + ": " + platform::quoteText(text));
        const int answer = runMessageBox(mOwner, text, caption, type);
        mOwner.invalidate();
        return answer;
    }

    // The desktop's chooser (zenity, else kdialog), else ours.
    std::optional<FolderAnswer> browseForFolder(const std::string& selection) override
    {
        std::string start = selection;
        if (auto local = platform::desktop().drives().translate(start))
            start = local->string();
        std::string path;
        bool chosen = false;
        if (const std::string zenity = findProgram("zenity"); !zenity.empty()) {
            chosen = runDesktopChooser(
                mOwner, zenity,
                withZenityOwner({"zenity", "--file-selection", "--directory", "--filename=" + start + "/"}), &path);
        } else if (const std::string kdialog = findProgram("kdialog"); !kdialog.empty()) {
            chosen = runDesktopChooser(mOwner, kdialog, withKdialogOwner({"kdialog", "--getexistingdirectory", start}),
                                       &path);
        } else {
            FileDialogRequest request;
            request.title = "Browse for Folder";
            path = runOwnChooser(mOwner, request, start, true);
            chosen = !path.empty();
        }
        mOwner.invalidate();
        return FolderAnswer{chosen, true, chosen ? path : ""};
    }

    std::optional<MenuChoice> popupMenu(const std::vector<MenuEntry>& items, POINT /*at*/) override
    {
        record("menu on screen");
        // At the pointer, where the person clicked.
        int x = 0, y = 0;
        pointerAt(&x, &y);
        auto positions = runMenu(mOwner, items, x + 1, y + 1);
        mOwner.invalidate();
        MenuChoice choice;
        choice.chosen = !positions.empty();
        choice.byPosition = true;
        choice.positions = std::move(positions);
        return choice;
    }

    std::optional<FileAnswer> fileDialog(const FileDialogRequest& request) override
    {
        std::string folder = request.folder;
        if (auto local = platform::desktop().drives().translate(folder))
            folder = local->string();
        const std::string start =
            folder.empty() ? request.proposedName : folder + (folder.back() == '/' ? "" : "/") + request.proposedName;
        std::vector<std::string> patterns;
        for (const auto& filter : request.filters) {
            std::string pattern = filter.second;
            std::replace(pattern.begin(), pattern.end(), ';', ' ');
            patterns.push_back(pattern);
        }
        FileAnswer answer;
        std::string path;
        if (const std::string zenity = findProgram("zenity"); !zenity.empty()) {
            std::vector<std::string> args{"zenity", "--file-selection"};
            if (request.save)
                args.insert(args.end(), {"--save", "--confirm-overwrite"});
            if (!request.title.empty())
                args.push_back("--title=" + request.title);
            if (!start.empty())
                args.push_back("--filename=" + start);
            for (std::size_t i = 0; i < request.filters.size(); ++i)
                args.push_back("--file-filter=" + request.filters[i].first + " | " + patterns[i]);
            answer.chosen = runDesktopChooser(mOwner, zenity, withZenityOwner(std::move(args)), &path);
        } else if (const std::string kdialog = findProgram("kdialog"); !kdialog.empty()) {
            std::string filter;
            for (std::size_t i = 0; i < request.filters.size(); ++i)
                filter += (i == 0 ? "" : "\n") + patterns[i] + "|" + request.filters[i].first;
            std::vector<std::string> args{"kdialog"};
            if (!request.title.empty())
                args.insert(args.end(), {"--title", request.title});
            args.insert(args.end(),
                        {request.save ? "--getsavefilename" : "--getopenfilename", start.empty() ? "." : start});
            if (!filter.empty())
                args.push_back(filter);
            answer.chosen = runDesktopChooser(mOwner, kdialog, withKdialogOwner(std::move(args)), &path);
        } else {
            path = runOwnChooser(mOwner, request, folder, false);
            answer.chosen = !path.empty();
        }
        mOwner.invalidate();
        answer.path = path;
        return answer;
    }

    std::optional<TypedText> typeText(const std::string& shownText) override
    {
        mEndTyping.reset();
        TypedText typed = runTextField(mOwner, shownText, &mEndTyping);
        mEndTyping.reset();
        mOwner.invalidate();
        return typed;
    }

    void endTyping(bool keep) override { mEndTyping = keep; }

private:
    void pointerAt(int* x, int* y) { pointerOnRoot(static_cast<Display*>(mOwner.display()), x, y); }

    // The desktop's chooser stays above the host's window and keeps the host from input while it is open.
    std::vector<std::string> withZenityOwner(std::vector<std::string> args)
    {
        if (const std::uintptr_t top = hostTopLevelOf(mOwner); top != 0)
            args.push_back("--attach=" + std::to_string(top));
        args.push_back("--modal");
        return args;
    }
    std::vector<std::string> withKdialogOwner(std::vector<std::string> args)
    {
        if (const std::uintptr_t top = hostTopLevelOf(mOwner); top != 0)
            args.insert(args.begin() + 1, {"--attach", std::to_string(top)});
        return args;
    }

    static std::string findProgram(const std::string& name)
    {
        const char* path = std::getenv("PATH");
        std::string all = path != nullptr ? path : "/usr/bin:/bin";
        std::size_t start = 0;
        while (start <= all.size()) {
            const std::size_t end = std::min(all.find(':', start), all.size());
            const std::string candidate = all.substr(start, end - start) + "/" + name;
            if (end > start && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
        return {};
    }

    // A dialog on screen and whether its loop is inside a wait (its frames on the editor's task, which may be
    // suspended for the host's idle).
    struct OwnDialog
    {
        HWND handle;
        std::unique_ptr<TemplateDialog> dialog;
        int busy;
    };

    EditorWindow& mOwner;
    // Set while a field is open: its owner ended the typing, keeping the text or not.
    std::optional<bool> mEndTyping;
    // Outermost first: a dialog that a dialog's handler opens shows above it.
    std::vector<std::unique_ptr<OwnDialog>> mDialogs;
};

} // namespace

std::unique_ptr<ScreenInterface> makeScreenInterface(EditorWindow& owner)
{
    return std::make_unique<Screen>(owner);
}

} // namespace platform::x11
