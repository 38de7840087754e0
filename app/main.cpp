#include "deviceconfig.h"
#include "displayprobe.h"
#include "headlesscmdlineprocessor.h"
#include "startup.h"
#include "windowmodule.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// -config FILE / -revert. Runs under a core application, so that it works over SSH, from
// cron or a service, and starts without the widget libraries; the message box is loaded
// only when someone can see it.
int runCommandLine(int argc, char **argv, bool displayReal)
{
    QString failure;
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
        }
    }
    QTextStream(stderr) << failure << (failure.endsWith(QLatin1Char('\n')) ? "" : "\n");
    if (displayReal)
        WindowModule::showCommandLineError(argc, argv, failure);
    return 1;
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
    default:
        break;
    }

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
        return runCommandLine(argc, argv, display == DisplayProbe::Display::Real);
    return WindowModule::runWindow(argc, argv);
}
