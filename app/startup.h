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
};

// The roads a start can take. They are decided from the arguments alone, before any
// application object exists, because only the window road needs a display.
enum class Road {
    Help, // --help: usage text on standard output, status 0
    Version, // --version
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
