#pragma once
// enchost configure: the plug-in's settings panel in a window of enchost's own, so that a person
// (or a test with real input) can try it; the settings it shows when the window closes are printed.
#include "host/commands.h"
#include "host/options.h"
#include "host/plugin.h"

namespace host {

// Exit status 0 when the panel opened and was read back, 1 otherwise.
int RunConfigure(const Plugin& plugin, const Options& options, const Console& console);

}  // namespace host
