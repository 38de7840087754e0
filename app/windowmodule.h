#pragma once
// Finds and loads the window module (widgets, charts, the main window) beside the program or
// in its installed library folder.

#include <QString>

namespace WindowModule {

// Runs the windowed start from the module; 1, with the reason on standard error, when the
// module cannot be loaded.
int runWindow(int argc, char **argv);
// The command line's error box, for a display someone can see. Call after the core
// application object is gone. False when the module cannot be loaded.
bool showCommandLineError(int argc, char **argv, const QString &message);

} // namespace WindowModule
