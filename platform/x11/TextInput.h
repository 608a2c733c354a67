// Internal to the X11 layer: what a person types into a field of ours, read through an input method so that it
// arrives as UTF-8 and dead keys and the Compose key combine, as in the desktop's own fields.
#pragma once

#include <string>

#include <X11/Xlib.h>

namespace platform::x11 {

class TextInput
{
public:
    // Typing into `window` of our connection `display`. Where no input method opens, keys are read one at a time.
    TextInput(Display* display, ::Window window);
    ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    // Every event of the window goes here first: true when the input method took it (a dead key waiting for its
    // letter), and the loop drops it. The combined character comes back later as a key press of its own.
    bool filter(XEvent& e);
    // The key of a key press, and the text it types as UTF-8 (empty unless printable).
    KeySym key(XEvent& e, std::string* text);

private:
    Display* mDisplay;
    XIM mMethod = nullptr;
    XIC mContext = nullptr;
};

// Typed text, as UTF-8, kept within a number of bytes and edited a whole character at a time.
std::string utf8Prefix(const std::string& text, std::size_t maxBytes);
void eraseLastCharacter(std::string& text);
// Our drawing layer shows single-byte Latin-1 text: UTF-8 made ready for it, with '?' for what it cannot show.
std::string drawableText(const std::string& utf8);

} // namespace platform::x11
