/*
 * Decides how a start proceeds and reads its options before any application object exists, working
 * only from the argument list. arguments() turns argv into that list. refusal() walks it against
 * the kOptions table, and chooseRoad() takes the first kRoadRules row whose test matches.
 * usageText() builds the help from the same table, so each option's row feeds both the refusal and
 * the help. parseOptions() then reads the windowed options. setIdentity() must run before
 * configureCore(), whose settings write depends on the identity.
 */
#include "startup.h"

#include "configfile.h"
#include "deviceconfig.h"
#include "headlesscmdlineprocessor.h"

#include <QCoreApplication>
#include <QSettings>

#include <clocale>

namespace Startup {

namespace {

// Starts the search at index 1, so the program name never counts, and compares the exact text
// only: "--verbose=1" is not "--verbose". The word is found wherever it stands, even where it is
// another option's value.
bool hasArgument(const QStringList &arguments, const char *name)
{
    // The program name is not an option.
    return arguments.indexOf(QLatin1String(name), 1) > 0;
}

// Scans the table in order and returns the first row that matches by name or alias, or nullptr. A
// Qt row also matches with a second leading dash: "--style" minus its first character is "-style".
// Text with "=" such as "-style=x" matches no row.
const OptionSpec *findOption(const QString &argument)
{
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        const OptionSpec &o = kOptions[i];
        if (argument == QLatin1String(o.name) || (o.alias && argument == QLatin1String(o.alias)))
            return &o;
        // Qt takes its own options with one dash or two.
        if (o.group == OptionGroup::Qt && argument.startsWith(QLatin1String("--"))
            && argument.mid(1) == QLatin1String(o.name))
            return &o;
    }
    return nullptr;
}

// Tells whether arguments[next] is this option's value. Past the end of the list there is no value
// for any kind, so a Required option given last reports false. An Optional value must not start
// with a dash, except "-" alone: "--dump -v" leaves -v as an option, while "--dump -" takes the
// dash (standard output).
bool takesValue(const OptionSpec &option, const QStringList &arguments, int next)
{
    if (next >= arguments.size())
        return false;
    switch (option.value) {
    case OptionValue::None:
        return false;
    case OptionValue::Required:
        return true;
    case OptionValue::Optional:
        break;
    }
    const QString &value = arguments.at(next);
    return !value.startsWith(QLatin1Char('-')) || value == QLatin1String("-");
}

// Builds the help's left column. For example, "--verbose" with alias "-v" gives "-v, --verbose",
// "--port" gives "--port PATH" and "--dump" gives "--dump [FILE]". valueName is read only when the
// option takes a value.
QString synopsis(const OptionSpec &option)
{
    QString text = option.alias
        ? QStringLiteral("%1, %2").arg(QLatin1String(option.alias), QLatin1String(option.name))
        : QLatin1String(option.name);
    if (option.value == OptionValue::Required)
        text += QLatin1Char(' ') + QLatin1String(option.valueName);
    else if (option.value == OptionValue::Optional)
        text += QStringLiteral(" [%1]").arg(QLatin1String(option.valueName));
    return text;
}

// Lists one group's options with every help line starting at column 22. Rows without help, which
// includes all of Qt's, are left out. leftJustified pads without cutting, and clearing the line
// after the first part indents the continuation lines with spaces only.
QString optionLines(OptionGroup group)
{
    constexpr int kHelpColumn = 22;
    QString text;
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        const OptionSpec &o = kOptions[i];
        if (o.group != group || !o.help)
            continue;
        QString line = QStringLiteral("  ") + synopsis(o);
        const QStringList help = QString::fromLatin1(o.help).split(QLatin1Char('\n'));
        // The +1 keeps at least one space before the help. "  --port PATH" (13 characters) is
        // padded and shares its line with the help. "  --screenshot-wait MS" is 22 characters, so
        // it stands alone and its help starts on the next line.
        if (line.size() + 1 > kHelpColumn) {
            text += line + QLatin1Char('\n');
            line.clear();
        }
        for (const QString &part : help) {
            text += line.leftJustified(kHelpColumn, QLatin1Char(' ')) + part + QLatin1Char('\n');
            line.clear();
        }
    }
    return text;
}

} // namespace

// Row order is the order --help lists each group, and it settles which row findOption() returns
// first. The Qt rows have no help, so they are never listed. They are still known, so refusal()
// accepts them and skips their values.
const OptionSpec kOptions[] = {
    // The window.
    {"--port", nullptr, OptionValue::Required, "PATH", OptionGroup::Window,
        "open this serial device instead of looking for the base\n"
        "(also the environment variable TAVIK_PORT)"},
    {"--tab", nullptr, OptionValue::Required, "NAME", OptionGroup::Window,
        "show this tab first: effects, settings, debug or mapping"},
    {"--scope", nullptr, OptionValue::None, nullptr, OptionGroup::Window,
        "open the Scope window at start"},
    {"--appearance", nullptr, OptionValue::Required, "MODE", OptionGroup::Window,
        "colours for this run: system, light or dark\n"
        "(View > Appearance chooses the one kept for later runs)"},
    {"--tray", nullptr, OptionValue::None, nullptr, OptionGroup::Window,
        "run in the background with a tray icon and no window:\n"
        "its menu switches profiles, and a profile whose program\n"
        "starts is applied until the program ends (a second start\n"
        "opens the window)"},
    {"--screenshot", nullptr, OptionValue::Required, "FILE", OptionGroup::Window,
        "save a picture of the window once the base's\n"
        "configuration has arrived, then quit (2: none came)"},
    {"--screenshot-wait", nullptr, OptionValue::Required, "MS", OptionGroup::Window,
        "take it MS ms after that (0 to 60000, default 1500)"},
    {"--startup-probe", nullptr, OptionValue::None, nullptr, OptionGroup::Window,
        "print how long the window took to show, then quit"},
    // The command line.
    {"-config", nullptr, OptionValue::Required, "FILE", OptionGroup::CommandLine,
        "apply the .tavconf file FILE to the base's active\n"
        "configuration (backed up first)"},
    {"-revert", nullptr, OptionValue::None, nullptr, OptionGroup::CommandLine,
        "make the base return to its stored configuration\n"
        "(ignored together with -config)"},
    {"-serial", nullptr, OptionValue::Required, "NUMBER", OptionGroup::CommandLine,
        "use the base with this USB serial number (else the first)"},
    {"--dump", nullptr, OptionValue::Optional, "FILE", OptionGroup::CommandLine,
        "write the base's configuration as a .tavconf file\n"
        "(standard output without FILE or with -)"},
    {"--diff", nullptr, OptionValue::Required, "FILE", OptionGroup::CommandLine,
        "print the parameters that differ between the base and\n"
        "FILE (\"name: base -> file\")"},
    {"--profile", nullptr, OptionValue::Required, "NAME", OptionGroup::CommandLine,
        "apply the profile NAME as -config applies a file"},
    {"--list-profiles", nullptr, OptionValue::None, nullptr, OptionGroup::CommandLine,
        "print the names of the profiles, one per line"},
    {"--no-backup", nullptr, OptionValue::None, nullptr, OptionGroup::CommandLine,
        "let -config write the base even when no backup was saved"},
    {"--no-dialog", nullptr, OptionValue::None, nullptr, OptionGroup::CommandLine,
        "never show a failure in a box, only on standard error"},
    {"--verbose", "-v", OptionValue::None, nullptr, OptionGroup::CommandLine,
        "print the diagnostic lines too (so does QT_LOGGING_RULES)"},
    // Every road.
    {"--help", "-h", OptionValue::None, nullptr, OptionGroup::Any, "show this text"},
    {"--version", nullptr, OptionValue::None, nullptr, OptionGroup::Any, "show the version"},
    // Qt's own, passed on to the application object.
    {"-platform", nullptr, OptionValue::Required, "NAME", OptionGroup::Qt, nullptr},
    {"-platformpluginpath", nullptr, OptionValue::Required, "PATH", OptionGroup::Qt, nullptr},
    {"-platformtheme", nullptr, OptionValue::Required, "NAME", OptionGroup::Qt, nullptr},
    {"-plugin", nullptr, OptionValue::Required, "NAME", OptionGroup::Qt, nullptr},
    {"-qmljsdebugger", nullptr, OptionValue::Required, "VALUE", OptionGroup::Qt, nullptr},
    {"-qwindowgeometry", nullptr, OptionValue::Required, "GEOMETRY", OptionGroup::Qt, nullptr},
    {"-qwindowicon", nullptr, OptionValue::Required, "ICON", OptionGroup::Qt, nullptr},
    {"-qwindowtitle", nullptr, OptionValue::Required, "TITLE", OptionGroup::Qt, nullptr},
    {"-reverse", nullptr, OptionValue::None, nullptr, OptionGroup::Qt, nullptr},
    {"-session", nullptr, OptionValue::Required, "ID", OptionGroup::Qt, nullptr},
    {"-style", nullptr, OptionValue::Required, "NAME", OptionGroup::Qt, nullptr},
    {"-stylesheet", nullptr, OptionValue::Required, "FILE", OptionGroup::Qt, nullptr},
    {"-widgetcount", nullptr, OptionValue::None, nullptr, OptionGroup::Qt, nullptr},
    {"-display", nullptr, OptionValue::Required, "NAME", OptionGroup::Qt, nullptr},
    {"-geometry", nullptr, OptionValue::Required, "GEOMETRY", OptionGroup::Qt, nullptr},
    {"-title", nullptr, OptionValue::Required, "TITLE", OptionGroup::Qt, nullptr},
    {"-name", nullptr, OptionValue::Required, "NAME", OptionGroup::Qt, nullptr},
    {"-visual", nullptr, OptionValue::Required, "VISUAL", OptionGroup::Qt, nullptr},
    {"-ncols", nullptr, OptionValue::Required, "COUNT", OptionGroup::Qt, nullptr},
    {"-cmap", nullptr, OptionValue::None, nullptr, OptionGroup::Qt, nullptr},
    {"-dialogs", nullptr, OptionValue::Required, "KIND", OptionGroup::Qt, nullptr},
    {"-nograb", nullptr, OptionValue::None, nullptr, OptionGroup::Qt, nullptr},
    {"-dograb", nullptr, OptionValue::None, nullptr, OptionGroup::Qt, nullptr},
    {"-sync", nullptr, OptionValue::None, nullptr, OptionGroup::Qt, nullptr},
    {"-testability", nullptr, OptionValue::None, nullptr, OptionGroup::Qt, nullptr},
};
// Derived from the array itself, so a new row is counted without further change.
const std::size_t kOptionCount = sizeof kOptions / sizeof kOptions[0];

// Stops at the first problem and returns its message, or an empty string when every argument
// passes. Single-dash words that match no row, and "--" alone, are never refused here.
QString refusal(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const OptionSpec *option = findOption(argument);
        if (option) {
            // A consumed value is skipped whatever it looks like. In "--port --weird", "--weird"
            // is the path and is not refused as an option.
            if (takesValue(*option, arguments, i + 1)) {
                ++i;
                continue;
            }
            // -config and -serial keep their specified leniency: without a value they are
            // ignored (see ignoredOptions()).
            if (option->value == OptionValue::Required && argument.startsWith(QLatin1String("--")))
                return QStringLiteral("option %1 needs a value: %2")
                    .arg(argument, synopsis(*option));
            // Reached for options without a value: None options, an Optional one with nothing
            // fitting after it, or a single-dash Required one given last.
            continue;
        }
        // Single-dash words are left to the exact scan and to Qt; "--" alone is no option.
        if (!argument.startsWith(QLatin1String("--")) || argument == QLatin1String("--"))
            continue;
        // For "--port=COM3" no row matches, but "=" sits at 6 and "--port" is known, so the
        // message adds "--port PATH". "=" at position 0 adds no hint.
        QString message = QStringLiteral("unknown option %1").arg(argument);
        const int equals = argument.indexOf(QLatin1Char('='));
        if (equals > 0) {
            if (const OptionSpec *known = findOption(argument.left(equals)))
                message += QStringLiteral(" (give the value as the next argument: %1)")
                               .arg(synopsis(*known));
        }
        return message;
    }
    return QString();
}

// Returns at most one warning, since it stops at the first -config or -serial found last. Each one
// that has a following argument consumes it. So in "-config -serial" the word "-serial" is a file
// name and gives no warning.
QStringList ignoredOptions(const QStringList &arguments)
{
    // The same walk as the exact scan: only a -config or -serial that is not itself the
    // value of the one before can be left without a value, as the last argument.
    const int count = arguments.size();
    for (int i = 1; i < count; ++i) {
        const QString &argument = arguments.at(i);
        const bool config = argument == QLatin1String("-config");
        if (!config && argument != QLatin1String("-serial"))
            continue;
        if (i + 1 < count) {
            ++i;
            continue;
        }
        return {config ? QStringLiteral("-config without a file is ignored (-config FILE)")
                       : QStringLiteral("-serial without a serial number is ignored "
                                        "(-serial NUMBER)")};
    }
    return {};
}

// Either spelling turns on the diagnostic lines.
bool verbose(const QStringList &arguments)
{
    return hasArgument(arguments, "--verbose") || hasArgument(arguments, "-v");
}

// Only the exact long form is recognised, since the option has no alias.
bool noDialog(const QStringList &arguments)
{
    return hasArgument(arguments, "--no-dialog");
}

// Row order decides between conflicting arguments. "--help --bogus" prints the help rather than a
// refusal, and help and version come before the command-line test. The last row always matches and
// is the only one that needs a display.
const RoadRule kRoadRules[] = {
    {Road::Help, false,
        [](const QStringList &a) { return hasArgument(a, "--help") || hasArgument(a, "-h"); }},
    {Road::Version, false, [](const QStringList &a) { return hasArgument(a, "--version"); }},
    {Road::Refused, false, [](const QStringList &a) { return !refusal(a).isEmpty(); }},
    {Road::CommandLine, false,
        [](const QStringList &a) {
            // Whether the arguments ask for a headless action is left entirely to the command-line
            // processor's own parse.
            return HeadlessCmdLineProcessor::parseArguments(a).wantsHeadless();
        }},
    {Road::Window, true, [](const QStringList &) { return true; }},
};
const std::size_t kRoadRuleCount = sizeof kRoadRules / sizeof kRoadRules[0];

// A null argv gives an empty list. A null entry becomes an empty string, so indices still line up
// with argv.
QStringList arguments(int argc, char **argv)
{
    QStringList list;
    for (int i = 0; argv && i < argc; ++i)
        list.append(argv[i] ? QString::fromLocal8Bit(argv[i]) : QString());
    return list;
}

// The loop stops one row short and returns the last row without calling its test. This relies on
// the table having at least one row.
const RoadRule &chooseRoad(const QStringList &arguments)
{
    for (std::size_t i = 0; i + 1 < kRoadRuleCount; ++i)
        if (kRoadRules[i].chosenBy(arguments))
            return kRoadRules[i];
    return kRoadRules[kRoadRuleCount - 1];
}

// Each group's lines come from optionLines(), so the help follows the table. The Qt group is
// described in prose because its rows carry no help.
QString usageText()
{
    return QStringLiteral(
               "Usage: tavik-configurator [WINDOW OPTION...]\n"
               "       tavik-configurator [-serial NUMBER] -config FILE [--no-backup]\n"
               "       tavik-configurator [-serial NUMBER] -revert\n"
               "       tavik-configurator [-serial NUMBER] --dump [FILE]\n"
               "       tavik-configurator [-serial NUMBER] --diff FILE\n"
               "       tavik-configurator [-serial NUMBER] --profile NAME [--no-backup]\n"
               "       tavik-configurator --list-profiles\n"
               "       tavik-configurator --tray\n"
               "Configures and monitors the Brontel force-feedback base.\n"
               "\n"
               "Without a command-line action the window opens (it needs a display):\n")
        + optionLines(OptionGroup::Window)
        + QStringLiteral(
            "\n"
            "Command line (no window, no display needed; talks to the base over USB):\n")
        + optionLines(OptionGroup::CommandLine)
        + QStringLiteral(
            "-config, -revert and -serial are matched exactly; -config and -serial take the\n"
            "next argument and are ignored, with a warning, as the last one. Profiles are\n"
            "the .tavconf files in the folder profiles/ of the data location\n"
            "($XDG_DATA_HOME/Tavik/BrontelFFB/profiles); the file name is the profile's\n"
            "name. A successful run prints at most one line on standard error. A failure\n"
            "is printed on standard error; started without a terminal (from the desktop)\n"
            "it is also shown in a box when a display is available.\n"
            "\n")
        + optionLines(OptionGroup::Any)
        + QStringLiteral(
            "\n"
            "Qt's own options (-platform NAME, -style NAME, -reverse, ...) work as in\n"
            "every Qt program. Any other option starting with -- is refused.\n"
            "\n"
            "Exit status:\n"
            "  0  the action was carried out (or the window was closed)\n"
            "  1  failure: no base, a file missing or unreadable, a USB error, no display\n"
            "     for the window, ...\n"
            "  2  wrong usage: an unknown option, or an option without its value\n"
            "  3  --diff found differences\n"
            "  4  -config: the backup of the base's configuration could not be written,\n"
            "     so nothing was written to the base (see --no-backup)\n");
}

// %1 is the package version given by the caller. %2 is the constant written into saved files,
// independent of the package version.
QString versionText(const QString &packageVersion)
{
    // One version for the package and its programs; the one its files carry is fixed.
    return QStringLiteral("tavik-configurator %1 (.tavconf files: software_ver %2)\n")
        .arg(packageVersion, QLatin1String(kConfiguratorVersion));
}

// These two names are what a default-constructed QSettings uses to choose its store.
void setIdentity()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplication));
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganisation));
}

void configureCore()
{
    // Done here so that any application object, windowed or not, can carry the configuration's
    // types in queued signals and variants.
    registerConfigMetaTypes();

    // Numbers formatted by the C library (the data log) always use a decimal point.
    std::setlocale(LC_NUMERIC, "C");

    // QSettings() takes its organization and application names from QCoreApplication.
    // setIdentity() must have run first, or the key lands under empty names.
    QSettings().setValue(QStringLiteral("path"), QCoreApplication::applicationFilePath());
}

// Starts from the environment's port, so --port overrides it. An option needing a value is skipped
// when it is last. Values are taken as given: "--tab --scope" makes the tab "--scope" and leaves
// scope false. Words it does not know are passed over.
Options parseOptions(const QStringList &arguments, const QString &portFromEnvironment)
{
    Options options;
    options.port = portFromEnvironment;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (i + 1 < arguments.size() && argument == QLatin1String("--port"))
            options.port = arguments.at(++i);
        else if (i + 1 < arguments.size() && argument == QLatin1String("--screenshot"))
            options.screenshot = arguments.at(++i);
        else if (i + 1 < arguments.size() && argument == QLatin1String("--screenshot-wait")) {
            // A non-number or an out-of-range value such as "70000" or "-5" keeps the default of
            // 1500. The argument is consumed either way.
            bool ok = false;
            const int ms = arguments.at(++i).toInt(&ok);
            if (ok && ms >= 0 && ms <= 60000)
                options.screenshotWaitMs = ms;
        } else if (argument == QLatin1String("--startup-probe"))
            options.startupProbe = true;
        else if (argument == QLatin1String("--scope"))
            options.scope = true;
        else if (argument == QLatin1String("--tray"))
            options.tray = true;
        else if (i + 1 < arguments.size() && argument == QLatin1String("--tab"))
            options.tab = arguments.at(++i);
        else if (i + 1 < arguments.size() && argument == QLatin1String("--appearance"))
            options.appearance = arguments.at(++i);
    }
    return options;
}

} // namespace Startup
