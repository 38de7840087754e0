#pragma once
// The window's part of the start: style, symbol fonts and resources, the start-up probe.

#include "startup.h"

class QWidget;

namespace Startup {

// Resources, then style and symbol font (only under a widget application), then
// configureCore().
void configureApplication();
// Prints "startup: window shown after N ms" (since the process started) on standard output once
// window has painted for the first time, then ends the program with status 0.
void probeFirstShow(QWidget *window);
// False under the offscreen and minimal platforms, where no one could answer a message box.
bool displayAvailable();

} // namespace Startup
