// `vsthost editor` on screen: with an X display the editor is hosted in a real top-level window, as Linux hosts do,
// and pictured from the screen (any plug-in's editor, ours and others'); without one the in-memory picture runs in
// a child process, so a plug-in whose editor needs X cannot take vsthost down with it.
#pragma once

namespace corvan::host {

// Runs `vsthost editor LIB (OUT.png | --show) ...`; `headless` is the in-memory picture command.
int editorCommand(int argc, char** argv, int (*headless)(int, char**));

} // namespace corvan::host
