#pragma once
// What the window module exports to the program. The program loads the module only on the
// roads that show something, so the command line starts without the widget libraries.

extern "C" {
// The windowed start: creates the widget application, runs it, returns the exit status.
using TavikWindowMain = int (*)(int argc, char **argv);
// Shows "Commandline Processing Error" with message (UTF-8) in a message box; call with no
// application object left.
using TavikShowCommandLineError = void (*)(int argc, char **argv, const char *message);
}

namespace WindowEntry {
constexpr const char *kWindowMain = "tavik_window_main";
constexpr const char *kShowCommandLineError = "tavik_show_command_line_error";
} // namespace WindowEntry
