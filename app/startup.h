#pragma once
// The configurator's start before any window exists: the roads, the options, the identity.
// Qt Core only, since the command-line road never loads the window's libraries
// (windowstartup.h has the window's part).

#include <QString>
#include <QStringList>

#include <cstddef>

namespace Startup {

constexpr const char *kOrganisation = "Tavik";
constexpr const char *kApplication = "BrontelFFB";

// Options of the windowed start (the headless options are the command-line processor's).
struct Options
{
    QString port; // --port PATH, else the environment variable TAVIK_PORT
    QString screenshot; // --screenshot FILE: save a picture of the window and quit
    // --screenshot-wait MS: how long after the configuration arrives the picture is taken
    // (0..60000; the live views and the base's effects need time to fill)
    int screenshotWaitMs = 1500;
    bool startupProbe = false; // --startup-probe: report when the window first shows, then quit
    bool scope = false; // --scope: open the Scope window at start
    // --tray: start in the background with the tray icon and the automatic switching of
    // profiles, no window
    bool tray = false;
    QString tab; // --tab NAME: effects, settings, debug or mapping shown first
    QString appearance; // --appearance system|light|dark: for this run, not remembered
};

// The roads a start can take. They are decided from the arguments alone, before any
// application object exists, because only the window road needs a display.
enum class Road {
    Help, // --help: usage text on standard output, status 0
    Version, // --version
    Refused, // an unknown double-dash option or one without its value: status 2
    // -config FILE, -revert, --profile NAME, --list-profiles, --dump, --diff: USB only (or no
    // device at all), messages on standard error
    CommandLine,
    Window,
};

struct RoadRule
{
    Road road;
    bool needsDisplay;
    // True when the arguments (program name first) ask for this road.
    bool (*chosenBy)(const QStringList &arguments);
};

// Checked in order, the first rule that matches is taken; the last (the window) always
// matches. A new road is one more row.
extern const RoadRule kRoadRules[];
extern const std::size_t kRoadRuleCount;

// Exit statuses of the program (the command line's are listed in --help).
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoBackup = 4;

// Every option the program takes, for the refusal of unknown ones and for --help. Whoever
// adds an option adds its row here.
enum class OptionValue {
    None,
    Required, // the next argument, whatever it looks like
    Optional, // the next argument unless it starts with a dash ("-" alone is a value)
};
enum class OptionGroup { Window, CommandLine, Any, Qt };
struct OptionSpec
{
    const char *name;
    const char *alias; // a short form, or nullptr
    OptionValue value;
    const char *valueName;
    OptionGroup group;
    // Shown by --help, wrapped by hand; lines after the first are continued below it.
    const char *help;
};
extern const OptionSpec kOptions[];
extern const std::size_t kOptionCount;

// Why the arguments are refused (an unknown double-dash option, a double-dash option
// without its value), or empty when they are not.
QString refusal(const QStringList &arguments);
// Warnings about options the program ignores ("-config" or "-serial" without a value).
QStringList ignoredOptions(const QStringList &arguments);
// -v or --verbose: the command line's diagnostic lines go to standard error.
bool verbose(const QStringList &arguments);
// --no-dialog: a command-line failure is printed only, never shown in a box.
bool noDialog(const QStringList &arguments);

// The arguments as main() received them, in the local 8-bit encoding.
QStringList arguments(int argc, char **argv);
const RoadRule &chooseRoad(const QStringList &arguments);
// The text --help prints.
QString usageText();
// The text --version prints.
QString versionText(const QString &packageVersion);

// Sets the identity; call right after the application object exists.
void setIdentity();
// Meta-types, numeric locale and the "path" settings key; any application object.
void configureCore();
Options parseOptions(const QStringList &arguments, const QString &portFromEnvironment);

} // namespace Startup
