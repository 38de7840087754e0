#include "startup.h"

#include "configfile.h"
#include "deviceconfig.h"
#include "headlesscmdlineprocessor.h"

#include <QCoreApplication>
#include <QSettings>

#include <clocale>

namespace Startup {

namespace {

bool hasArgument(const QStringList &arguments, const char *name)
{
    // The program name is not an option.
    return arguments.indexOf(QLatin1String(name), 1) > 0;
}

} // namespace

const RoadRule kRoadRules[] = {
    {Road::Help, false,
        [](const QStringList &a) { return hasArgument(a, "--help") || hasArgument(a, "-h"); }},
    {Road::Version, false, [](const QStringList &a) { return hasArgument(a, "--version"); }},
    {Road::CommandLine, false,
        [](const QStringList &a) {
            return HeadlessCmdLineProcessor::parseArguments(a).wantsHeadless();
        }},
    {Road::Window, true, [](const QStringList &) { return true; }},
};
const std::size_t kRoadRuleCount = sizeof kRoadRules / sizeof kRoadRules[0];

QStringList arguments(int argc, char **argv)
{
    QStringList list;
    for (int i = 0; argv && i < argc; ++i)
        list.append(argv[i] ? QString::fromLocal8Bit(argv[i]) : QString());
    return list;
}

const RoadRule &chooseRoad(const QStringList &arguments)
{
    for (std::size_t i = 0; i + 1 < kRoadRuleCount; ++i)
        if (kRoadRules[i].chosenBy(arguments))
            return kRoadRules[i];
    return kRoadRules[kRoadRuleCount - 1];
}

QString usageText()
{
    return QStringLiteral(
        "Usage: tavik-configurator [--port PATH] [--screenshot FILE]\n"
        "       tavik-configurator [-serial NUMBER] -config FILE\n"
        "       tavik-configurator [-serial NUMBER] -revert\n"
        "       tavik-configurator [-serial NUMBER] --profile NAME\n"
        "       tavik-configurator --list-profiles\n"
        "       tavik-configurator --tray\n"
        "Configures and monitors the Brontel force-feedback base.\n"
        "\n"
        "Without -config or -revert the window opens (it needs a display):\n"
        "  --port PATH        open this serial device instead of looking for the base\n"
        "                     (also the environment variable TAVIK_PORT)\n"
        "  --screenshot FILE  save a picture of the window once the base's configuration\n"
        "                     has arrived, then quit\n"
        "  --screenshot-wait MS  take it MS milliseconds after that (default 1500)\n"
        "  --tray             run in the background with a tray icon and no window: its menu\n"
        "                     switches profiles, and a profile whose program starts is applied\n"
        "                     until the program ends (a second start opens the window)\n"
        "\n"
        "Command line (no window, no display needed; talks to the base over USB):\n"
        "  -config FILE       apply the .tavconf file FILE to the base's active configuration\n"
        "  -revert            make the base return to its stored configuration\n"
        "                     (ignored together with -config)\n"
        "  -serial NUMBER     use the base with this USB serial number (default: the first)\n"
        "  --profile NAME     apply the profile NAME as -config applies a file\n"
        "  --list-profiles    print the names of the profiles, one per line\n"
        "These are matched exactly; -config, -serial and --profile take the next argument.\n"
        "Profiles are the .tavconf files in the folder profiles/ of the data location\n"
        "($XDG_DATA_HOME/Tavik/BrontelFFB/profiles); the file name is the profile's name.\n"
        "Exit status 0 when the action was carried out, 1 on any failure (message on\n"
        "standard error).\n"
        "\n"
        "  --help             show this text\n"
        "  --version          show the version\n");
}

QString versionText(const QString &packageVersion)
{
    return QStringLiteral("tavik-configurator %1 (tavik %2)\n")
        .arg(QLatin1String(kConfiguratorVersion), packageVersion);
}

void setIdentity()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplication));
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganisation));
}

void configureCore()
{
    registerConfigMetaTypes();

    // Numbers formatted by the C library (the data log) always use a decimal point.
    std::setlocale(LC_NUMERIC, "C");

    QSettings().setValue(QStringLiteral("path"), QCoreApplication::applicationFilePath());
}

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
    }
    return options;
}

} // namespace Startup
