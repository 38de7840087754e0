#include "deviceconfig.h"
#include "displayprobe.h"
#include "headlesscmdlineprocessor.h"
#include "startup.h"
#include "windowmodule.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <unistd.h>

namespace {

// -config FILE / -revert. Runs under a core application, so that it works over SSH, from
// cron or a service, and starts without the widget libraries; the message box is loaded
// only when someone can see it.
int runCommandLine(int argc, char **argv, const QStringList &arguments, bool displayReal)
{
    // A successful run from a script stays quiet: the diagnostic lines only on request
    // (QT_LOGGING_RULES, read after these rules, still wins).
    if (!Startup::verbose(arguments))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    QString failure;
    int status = Startup::kExitFailure;
    {
        QCoreApplication app(argc, argv);
        Startup::setIdentity();
        DeviceConfig deviceConfig;
        HeadlessCmdLineProcessor headless(&deviceConfig);
        Startup::configureCore();
        try {
            if (headless.process(argc, argv))
                return headless.exitCode();
            // Unreachable: this road is chosen only when an option asks for an action.
            failure = QStringLiteral("tavik-configurator: nothing to do");
        } catch (const QString &message) {
            failure = message;
            if (headless.exitCode() != 0)
                status = headless.exitCode();
        }
    }
    QTextStream(stderr) << failure << (failure.endsWith(QLatin1Char('\n')) ? "" : "\n");
    // The box is for a start from the desktop, where standard error goes nowhere anyone
    // reads; a terminal (or --no-dialog) has the message already and must not wait on a click.
    if (displayReal && !Startup::noDialog(arguments) && !isatty(STDERR_FILENO))
        WindowModule::showCommandLineError(argc, argv, failure);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList arguments = Startup::arguments(argc, argv);
    const Startup::RoadRule &road = Startup::chooseRoad(arguments);
    switch (road.road) {
    case Startup::Road::Help:
        QTextStream(stdout) << Startup::usageText();
        return 0;
    case Startup::Road::Version:
        QTextStream(stdout) << Startup::versionText(QStringLiteral(TAVIK_PACKAGE_VERSION));
        return 0;
    case Startup::Road::Refused:
        QTextStream(stderr) << "tavik-configurator: " << Startup::refusal(arguments)
                            << "\nSee tavik-configurator --help.\n";
        return Startup::kExitUsage;
    default:
        break;
    }
    for (const QString &warning : Startup::ignoredOptions(arguments))
        QTextStream(stderr) << "tavik-configurator: warning: " << warning << '\n';

    // Decided before any application object exists: a widget application without a display
    // aborts the process inside Qt.
    const DisplayProbe::Display display = DisplayProbe::detect(argc, argv);
    if (road.needsDisplay && display == DisplayProbe::Display::None) {
        QTextStream(stderr)
            << "tavik-configurator: no display available, so the window cannot open "
               "(DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM name no display that can be "
               "reached). From a script use -config FILE or -revert; see --help.\n";
        return 1;
    }
    if (road.road == Startup::Road::CommandLine)
        return runCommandLine(argc, argv, arguments, display == DisplayProbe::Display::Real);
    return WindowModule::runWindow(argc, argv);
}
