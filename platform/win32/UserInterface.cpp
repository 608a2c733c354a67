/*
 * Provides the transcript quoting helper and a scripted user interface that answers prompts in
 * place of a person. A script is a queue of answers, each pushed by a method call or parsed from a
 * text line, and each tagged with its kind and its source text. Every prompt takes the front
 * answer only when its kind matches. Otherwise the prompt reports an error and returns nothing,
 * which callers treat as no answer. The base UserInterface's menu, file and typing prompts return
 * nothing.
 */
#include "UserInterface.h"

#include <charconv>
#include <cstdio>

namespace platform {

// Wraps text in double quotes so a transcript entry stays on one line. Quotes, backslashes, CR, LF
// and tab get backslash escapes, and other control bytes become \xNN. Bytes from 0x80 up pass
// through unchanged, so UTF-8 stays readable; for example a"b followed by a newline becomes
// "a\"b\n".
std::string quoteText(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20 || u == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", u);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::optional<MenuChoice> UserInterface::popupMenu(const std::vector<MenuEntry>&, POINT)
{
    return std::nullopt;
}

std::optional<FileAnswer> UserInterface::fileDialog(const FileDialogRequest&)
{
    return std::nullopt;
}

std::optional<TypedText> UserInterface::typeText(const std::string&)
{
    return std::nullopt;
}

// Errors are kept and recorded only while recording is on; otherwise they are dropped.
void UserInterface::reportError(const std::string& what)
{
    if (!mRecording)
        return;
    mErrors.push_back(what);
    record("error: " + what);
}

void UserInterface::clearTranscript()
{
    mTranscript.clear();
    mErrors.clear();
}

void ScriptedUserInterface::click(int id)
{
    // These positional initialisers depend on the order of Answer's members, and the final string
    // is the source text quoted in script errors.
    push({Answer::Kind::Dialog, {DialogActionKind::Click, id}, 0, {}, {}, {}, {}, "click"});
}
void ScriptedUserInterface::check(int id, bool state)
{
    push({Answer::Kind::Dialog, {DialogActionKind::Check, id, 0, state ? 1 : 0}, 0, {}, {}, {}, {}, "check"});
}
void ScriptedUserInterface::listCheck(int id, int index, bool state)
{
    push({Answer::Kind::Dialog,
          {DialogActionKind::ListCheck, id, index, state ? 1 : 0},
          0,
          {},
          {},
          {},
          {},
          "listcheck"});
}
void ScriptedUserInterface::close()
{
    push({Answer::Kind::Dialog, {DialogActionKind::Close}, 0, {}, {}, {}, {}, "close"});
}
void ScriptedUserInterface::escape()
{
    push({Answer::Kind::Dialog, {DialogActionKind::Escape}, 0, {}, {}, {}, {}, "esc"});
}
void ScriptedUserInterface::timer(int id)
{
    push({Answer::Kind::Dialog, {DialogActionKind::Timer, id}, 0, {}, {}, {}, {}, "timer"});
}
void ScriptedUserInterface::answerMessageBox(int result)
{
    push({Answer::Kind::MessageBox, {}, result, {}, {}, {}, {}, "msgbox"});
}
void ScriptedUserInterface::chooseFolder(std::string path)
{
    push({Answer::Kind::Folder, {}, 0, {true, true, std::move(path)}, {}, {}, {}, "folder"});
}
void ScriptedUserInterface::chooseFolderWithoutPath()
{
    push({Answer::Kind::Folder, {}, 0, {true, false, {}}, {}, {}, {}, "folder-nopath"});
}
void ScriptedUserInterface::cancelFolder()
{
    push({Answer::Kind::Folder, {}, 0, {false, true, {}}, {}, {}, {}, "folder-cancel"});
}

void ScriptedUserInterface::enter()
{
    push({Answer::Kind::Dialog, {DialogActionKind::Enter}, 0, {}, {}, {}, {}, "enter"});
}
void ScriptedUserInterface::chooseMenuItem(UINT command)
{
    Answer a;
    a.kind = Answer::Kind::Menu;
    a.menu = {true, false, command, {}};
    a.source = "menu " + std::to_string(command);
    push(std::move(a));
}
void ScriptedUserInterface::chooseMenuPosition(std::vector<int> positions)
{
    Answer a;
    a.kind = Answer::Kind::Menu;
    a.menu = {true, true, 0, std::move(positions)};
    a.source = "menu-at";
    push(std::move(a));
}
void ScriptedUserInterface::dismissMenu()
{
    Answer a;
    a.kind = Answer::Kind::Menu;
    a.source = "menu-cancel";
    push(std::move(a));
}
void ScriptedUserInterface::chooseFile(std::string path, int filterIndex)
{
    Answer a;
    a.kind = Answer::Kind::File;
    a.file = {true, std::move(path), filterIndex};
    a.source = "file " + a.file.path;
    push(std::move(a));
}
void ScriptedUserInterface::cancelFile()
{
    Answer a;
    a.kind = Answer::Kind::File;
    a.source = "file-cancel";
    push(std::move(a));
}
void ScriptedUserInterface::type(std::string text)
{
    Answer a;
    a.kind = Answer::Kind::Typing;
    a.typed = {true, std::move(text)};
    a.source = "type " + a.typed.text;
    push(std::move(a));
}
void ScriptedUserInterface::abandonTyping()
{
    Answer a;
    a.kind = Answer::Kind::Typing;
    a.source = "type-esc";
    push(std::move(a));
}

namespace {

// Skips leading blanks and returns the next run of non-blank characters, moving rest past it; at
// the end of the line it returns an empty view.
std::string_view nextWord(std::string_view& rest)
{
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    std::size_t n = 0;
    while (n < rest.size() && rest[n] != ' ' && rest[n] != '\t')
        ++n;
    const auto word = rest.substr(0, n);
    rest.remove_prefix(n);
    return word;
}

// Accepts decimal or 0x-prefixed hexadecimal, so "0x1F" gives 31. The whole word must parse, so
// "12a", "0x" and an empty word all fail.
bool toInt(std::string_view s, int& out)
{
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// A trailing CR is dropped too, so script lines with CRLF endings parse.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

// Parses one script line and queues the answer it describes; blank lines and lines starting with #
// are accepted without queuing anything. An unknown verb or bad arguments return false, and
// nothing is queued.
bool ScriptedUserInterface::parseLine(std::string_view line)
{
    std::string_view rest = trimmed(line);
    if (rest.empty() || rest.front() == '#')
        return true;
    const std::string source(rest);
    const auto verb = nextWord(rest);
    int a = 0;
    int b = 0;
    int c = 0;
    // Reads exactly count integers into a, b and c in order, and fails if one is missing or not a
    // number, or if extra words follow; for example "check 5 1" gives a = 5 and b = 1.
    auto ints = [&](int count) {
        int* out[] = {&a, &b, &c};
        for (int i = 0; i < count; ++i)
            if (!toInt(nextWord(rest), *out[i]))
                return false;
        return trimmed(rest).empty();
    };
    Answer answer;
    answer.source = source;
    // When a known verb has bad arguments, its test fails and no later verb matches, so the chain
    // ends at the final else and returns false.
    if (verb == "click" && ints(1))
        answer.action = {DialogActionKind::Click, a};
    else if (verb == "check" && ints(2))
        answer.action = {DialogActionKind::Check, a, 0, b != 0};
    else if (verb == "listcheck" && ints(3))
        answer.action = {DialogActionKind::ListCheck, a, b, c != 0};
    else if (verb == "close" && ints(0))
        answer.action = {DialogActionKind::Close};
    else if (verb == "esc" && ints(0))
        answer.action = {DialogActionKind::Escape};
    else if (verb == "timer" && ints(1))
        answer.action = {DialogActionKind::Timer, a};
    else if (verb == "enter" && ints(0))
        answer.action = {DialogActionKind::Enter};
    else if (verb == "msgbox") {
        static const std::pair<const char*, int> names[] = {
            {"OK", IDOK},       {"Cancel", IDCANCEL}, {"Yes", IDYES},      {"No", IDNO},
            {"Abort", IDABORT}, {"Retry", IDRETRY},   {"Ignore", IDIGNORE}};
        const auto word = nextWord(rest);
        answer.kind = Answer::Kind::MessageBox;
        answer.messageBoxResult = 0;
        // Names are matched case-sensitively. An unknown name leaves 0, which matches none of
        // these ids, so the line fails.
        for (const auto& [name, id] : names)
            if (word == name)
                answer.messageBoxResult = id;
        if (answer.messageBoxResult == 0 || !trimmed(rest).empty())
            return false;
    } else if (verb == "folder") {
        answer.kind = Answer::Kind::Folder;
        // Everything after the verb, trimmed, is the path, so paths may contain spaces, and an
        // empty path is accepted.
        answer.folder = {true, true, std::string(trimmed(rest))};
    } else if (verb == "folder-nopath" && ints(0)) {
        answer.kind = Answer::Kind::Folder;
        answer.folder = {true, false, {}};
    } else if (verb == "folder-cancel" && ints(0)) {
        answer.kind = Answer::Kind::Folder;
        answer.folder = {false, true, {}};
    } else if (verb == "menu" && ints(1) && a >= 0) {
        answer.kind = Answer::Kind::Menu;
        answer.menu = {true, false, static_cast<UINT>(a), {}};
    } else if (verb == "menu-at") {
        answer.kind = Answer::Kind::Menu;
        answer.menu = {true, true, 0, {}};
        // A path such as "2/0/3" gives positions 2, 0 and 3. An empty segment, a trailing slash or
        // a negative number fails the line.
        std::string_view path = nextWord(rest);
        if (path.empty() || !trimmed(rest).empty())
            return false;
        while (!path.empty()) {
            const auto slash = path.find('/');
            int position = 0;
            if (!toInt(path.substr(0, slash), position) || position < 0)
                return false;
            answer.menu.positions.push_back(position);
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
            if (slash != std::string_view::npos && path.empty())
                return false;
        }
    } else if (verb == "menu-cancel" && ints(0)) {
        answer.kind = Answer::Kind::Menu;
    } else if (verb == "file") {
        answer.kind = Answer::Kind::File;
        // A file line always gets filter index -1, and its path is required.
        answer.file = {true, std::string(trimmed(rest)), -1};
        if (answer.file.path.empty())
            return false;
    } else if (verb == "file-cancel" && ints(0)) {
        answer.kind = Answer::Kind::File;
    } else if (verb == "type") {
        answer.kind = Answer::Kind::Typing;
        // Everything after the single space that ends the verb is typed, spaces included.
        if (!rest.empty())
            rest.remove_prefix(1);
        // The line was already trimmed, so trailing blanks are gone here. Only the one space after
        // the verb is removed, so "type" followed by two spaces and hi types a leading space, and
        // a bare "type" types nothing.
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n'))
            rest.remove_suffix(1);
        answer.typed = {true, std::string(rest)};
    } else if (verb == "type-esc" && ints(0)) {
        answer.kind = Answer::Kind::Typing;
    } else {
        return false;
    }
    push(std::move(answer));
    return true;
}

// Pops the front answer only when its kind fits the prompt. On a mismatch the answer stays queued,
// and the error quotes its source line together with where, the place the prompt was made.
std::optional<ScriptedUserInterface::Answer> ScriptedUserInterface::take(Answer::Kind kind, const char* where)
{
    if (mScript.empty()) {
        reportError(std::string("script ran out ") + where);
        return std::nullopt;
    }
    if (mScript.front().kind != kind) {
        reportError(std::string("script answer '") + mScript.front().source + "' does not fit " + where);
        return std::nullopt;
    }
    auto answer = std::move(mScript.front());
    mScript.pop_front();
    return answer;
}

std::optional<DialogAction> ScriptedUserInterface::nextDialogAction(HWND /*dialog*/, int dialogId)
{
    // dialogId is the template's integer id, or -1 for a dialog made from a named template.
    const auto where = "in dialog " + std::to_string(dialogId);
    auto answer = take(Answer::Kind::Dialog, where.c_str());
    if (!answer)
        return std::nullopt;
    return answer->action;
}

// The answer is consumed even when it is rejected for not matching the box's buttons.
std::optional<int> ScriptedUserInterface::messageBox(const std::string&, const std::string&, UINT type)
{
    auto answer = take(Answer::Kind::MessageBox, "at a message box");
    if (!answer)
        return std::nullopt;
    // An answer the box has no button for would send its caller down a path no person could take.
    struct Buttons
    {
        UINT type;
        int first, second;
        const char* names;
    };
    static const Buttons kButtons[] = {{MB_OK, IDOK, IDOK, "OK"},
                                       {MB_OKCANCEL, IDOK, IDCANCEL, "msgbox OK or msgbox Cancel"},
                                       {MB_YESNO, IDYES, IDNO, "msgbox Yes or msgbox No"}};
    // Box types not in the table, such as Yes/No/Cancel, accept any scripted result.
    for (const Buttons& b : kButtons)
        if ((type & MB_TYPEMASK) == b.type && answer->messageBoxResult != b.first &&
            answer->messageBoxResult != b.second) {
            reportError("script answer '" + answer->source + "' does not fit a message box that takes " +
                        (b.type == MB_OK ? std::string("msgbox OK") : std::string(b.names)));
            return std::nullopt;
        }
    return answer->messageBoxResult;
}

std::optional<FolderAnswer> ScriptedUserInterface::browseForFolder(const std::string&)
{
    auto answer = take(Answer::Kind::Folder, "in the folder browser");
    if (!answer)
        return std::nullopt;
    return answer->folder;
}

std::optional<MenuChoice> ScriptedUserInterface::popupMenu(const std::vector<MenuEntry>&, POINT)
{
    auto answer = take(Answer::Kind::Menu, "at a popup menu");
    if (!answer)
        return std::nullopt;
    return answer->menu;
}

std::optional<FileAnswer> ScriptedUserInterface::fileDialog(const FileDialogRequest&)
{
    auto answer = take(Answer::Kind::File, "in a file dialog");
    if (!answer)
        return std::nullopt;
    return answer->file;
}

std::optional<TypedText> ScriptedUserInterface::typeText(const std::string&)
{
    auto answer = take(Answer::Kind::Typing, "at a text field");
    if (!answer)
        return std::nullopt;
    return answer->typed;
}

} // namespace platform
