#include "TextInput.h"

#include "XErrorTrap.h"

#include <cstdlib>
#include <cstring>

#include <X11/Xutil.h>

namespace platform::x11 {

namespace {

// Whether locale modifiers name an input method server ("@im=ibus"): none, "none" and "local" all mean Xlib's own.
bool namesServer(const char* modifiers)
{
    if (modifiers == nullptr)
        return false;
    const char* at = std::strstr(modifiers, "@im=");
    if (at == nullptr)
        return false;
    const std::string name(at + 4, std::strcspn(at + 4, "@"));
    return !name.empty() && name != "none" && name != "local";
}

// Xlib's own input method for the host's locale (its compose table), never a server's: a server's protocol waits
// on the server without a limit, and its messages come on our connection to windows that our loops do not read.
// The locale modifiers are Xlib state of the whole process: the host's stay as they are; only when they name a
// server are they set otherwise, and for no longer than the one call that opens the method.
XIM openOwnMethod(Display* display)
{
    const char* current = XSetLocaleModifiers(nullptr);
    if (!namesServer(current))
        return XOpenIM(display, nullptr, nullptr, nullptr);
    std::string saved = current;
    // Xlib appends XMODIFIERS to what it is given; given back without it, the host's modifiers read as before.
    if (const char* user = std::getenv("XMODIFIERS"); user != nullptr && *user != '\0' && saved.ends_with(user))
        saved.resize(saved.size() - std::strlen(user));
    if (XSetLocaleModifiers("@im=none") == nullptr)
        return nullptr;
    XIM method = XOpenIM(display, nullptr, nullptr, nullptr);
    XSetLocaleModifiers(saved.c_str());
    return method;
}

void appendUtf8(std::string& out, unsigned long c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Without an input method: the character of a Latin-1 or Unicode keysym (others type nothing).
std::string textOfKeysym(KeySym sym)
{
    unsigned long c = 0;
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
        c = sym;
    else if ((sym & 0xFF000000ul) == 0x01000000ul)
        c = sym & 0x00FFFFFFul;
    std::string out;
    if (c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF))
        appendUtf8(out, c);
    return out;
}

bool printable(const std::string& text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence that a byte starts; 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    return (lead & 0xF8) == 0xF0 ? 4 : 0;
}

} // namespace

TextInput::TextInput(Display* display, ::Window window) : mDisplay(display)
{
    ErrorTrap trap(display);
    mMethod = openOwnMethod(display);
    if (mMethod == nullptr)
        return;
    mContext = XCreateIC(mMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window,
                         XNFocusWindow, window, nullptr);
    if (mContext == nullptr) {
        XCloseIM(mMethod);
        mMethod = nullptr;
        return;
    }
    // The method may want events the window does not ask for yet.
    long wanted = 0;
    XWindowAttributes wa{};
    if (XGetICValues(mContext, XNFilterEvents, &wanted, nullptr) == nullptr &&
        XGetWindowAttributes(display, window, &wa) != 0 && (wa.your_event_mask & wanted) != wanted)
        XSelectInput(display, window, wa.your_event_mask | wanted);
    XSetICFocus(mContext);
}

TextInput::~TextInput()
{
    if (mMethod == nullptr)
        return;
    ErrorTrap trap(mDisplay);
    XDestroyIC(mContext);
    XCloseIM(mMethod);
}

bool TextInput::filter(XEvent& e)
{
    return mContext != nullptr && XFilterEvent(&e, None) == True;
}

KeySym TextInput::key(XEvent& e, std::string* text)
{
    KeySym sym = NoSymbol;
    std::string typed;
    if (e.type == KeyPress && mContext != nullptr) {
        char buffer[64];
        Status status = 0;
        const int n = Xutf8LookupString(mContext, &e.xkey, buffer, sizeof buffer, &sym, &status);
        if ((status == XLookupChars || status == XLookupBoth) && n > 0)
            typed.assign(buffer, static_cast<std::size_t>(n));
        if (status != XLookupKeySym && status != XLookupBoth)
            sym = NoSymbol;
    } else {
        char buffer[8] = {};
        XLookupString(&e.xkey, buffer, sizeof buffer, &sym, nullptr);
        typed = textOfKeysym(sym);
    }
    if (text != nullptr)
        *text = printable(typed) ? typed : std::string();
    return sym;
}

std::string utf8Prefix(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && continuation(text[end]))
        --end;
    return text.substr(0, end);
}

void eraseLastCharacter(std::string& text)
{
    while (!text.empty() && continuation(text.back()))
        text.pop_back();
    if (!text.empty())
        text.pop_back();
}

std::string drawableText(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = sequenceLength(lead);
        unsigned long c = length <= 1 ? lead : lead & (0x7Fu >> length);
        std::size_t k = 1;
        for (; k < length && i + k < utf8.size() && continuation(utf8[i + k]); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (length == 0 || k < length) {
            out += '?'; // not UTF-8: one mark per stray byte
            ++i;
            continue;
        }
        out += c <= 0xFF ? static_cast<char>(c) : '?';
        i += length;
    }
    return out;
}

} // namespace platform::x11
