// `vsthost editor`: opens a plug-in's editor with audio running, and pictures it or keeps it on screen. With an X
// display the editor is hosted in a real top-level window, as Linux hosts do, and pictured from the screen (any
// plug-in's editor, ours and others'); without one our editors draw in memory, in a child process, so that a plug-in
// whose editor needs X cannot take vsthost down with it.
#pragma once

#include "Cli.h"

namespace vsthost {

int cmdEditor(const Options& o);

} // namespace vsthost
