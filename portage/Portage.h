// The functions a setup program calls in Portage.so, by these undecorated names.
//
// Results of the modal pages: 1 Next, 12 Back, 2 Cancel (the setup ends). Product bits: 0x10 Larkspur,
// 0x20 Brassica, 0x40 Quillon, 0x80 Fernlow.
#pragma once

#include "Win32.h"

extern "C" {

// A modeless progress window owned by `parent`, showing `text` (at most 1023 characters; longer texts are cut)
// or, for a null text, its own sentence. Null when the window cannot be made.
HWND ShowMessageDialog(HWND parent, const char* text);
// Closes a window made by ShowMessageDialog; FALSE for any other window.
BOOL CloseMessageDialog(HWND window);
// Product choice: the sum of the ticked products' bits, 12 for Back, 2 for Cancel.
int DoModalSelect(HWND parent, int productBits);
// The summary of the products to install: 1 for Next, 12 for Back, 2 for Cancel.
int DoModalInfo(HWND parent, int productBits);
// Plug-in folder choice; writes the ticked folders to HKEY_LOCAL_MACHINE\SOFTWARE\CORVAN\VST\TmpVstPath as
// "path1", "path2"... `rootPath` is searched for folders named VstPlugins; a trailing path separator is removed
// from it in place. 1 when folders were written, 12 for Back, 2 when the setup ends here.
int DoModalSend(HWND parent, int unused, char* rootPath);
// Bit (index + 3) of the product bits: index 1 to 4 ask for Larkspur, Brassica, Quillon, Fernlow.
int GetInstFlag(int index, int productBits);
}
