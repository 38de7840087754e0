/*
 * Runs the program's start. It handles --help and --version and refuses unknown long options with
 * status 2. With no reachable display it stops with status 1. Otherwise it builds the application,
 * the libraries, the termination-signal watcher, the main window and the tray in that order, then
 * enters the event loop. A termination signal first sends the base a report with every button
 * released, then ends the loop.
 */
#include "loopbackapp.h"

#include "displayprobe.h"
#include "highdpi.h"
#include "loopbacklibraries.h"
#include "loopbacklog.h"
#include "loopbacktray.h"
#include "mainwindow.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTextStream>

#include <cstring>

namespace LoopbackApp {

namespace {

bool hasArgument(int argc, char **argv, const char *name)
{
    // Only exact matches count; argv[0] is skipped and null entries are ignored.
    for (int i = 1; argv && i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// Qt's own options that take a value, as Qt accepts them with one dash or two.
bool isQtOptionWithValue(const char *argument)
{
    static const char *const kWithValue[] = {"platform", "platformpluginpath", "platformtheme",
        "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "style",
        "stylesheet", "display", "geometry", "title", "name", "visual", "ncols", "dialogs"};
    // One dash or two are stripped before comparing, so "-style" and "--style" both match "style".
    const char *name = argument + (std::strncmp(argument, "--", 2) == 0 ? 2 : 1);
    for (const char *known : kWithValue)
        if (std::strcmp(name, known) == 0)
            return true;
    return false;
}

bool isQtFlag(const char *argument)
{
    static const char *const kFlags[]
        = {"reverse", "widgetcount", "cmap", "nograb", "dograb", "sync", "testability"};
    const char *name = argument + (std::strncmp(argument, "--", 2) == 0 ? 2 : 1);
    for (const char *known : kFlags)
        if (std::strcmp(name, known) == 0)
            return true;
    return false;
}

} // namespace

QString refusal(int argc, char **argv)
{
    for (int i = 1; argv && i < argc; ++i) {
        const char *argument = argv[i];
        if (!argument)
            continue;
        if (isQtOptionWithValue(argument)) {
            // The value after a Qt option is skipped too, so in "-style --odd" the "--odd" is
            // taken as a value and not refused.
            ++i;
            continue;
        }
        // Only arguments starting with -- are judged. Single-dash ones, plain values, a bare --
        // and Qt's own flags pass.
        if (std::strncmp(argument, "--", 2) != 0 || std::strcmp(argument, "--") == 0
            || isQtFlag(argument))
            continue;
        // A known option clears argument, so only an unknown one reaches the refusal. Example:
        // "--hidden" passes, while "--hide" gives "unknown option --hide".
        for (const char *known : {"--help", "--version", "--hidden"})
            if (std::strcmp(argument, known) == 0)
                argument = nullptr;
        if (argument)
            return QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argument));
    }
    return QString();
}

QString usageText()
{
    return QStringLiteral(
        "Usage: tavik-loopback [--hidden]\n"
        "Forwards the buttons and hats of another joystick to the Brontel base, from the\n"
        "system tray. The joystick and the base are chosen in the window and remembered.\n"
        "Ends through the tray menu's Exit, or on SIGTERM, SIGINT or SIGHUP; either way the\n"
        "base is sent a report with every button released first. A base that cannot be\n"
        "opened (usually: the udev rules are not installed) is shown in the window and\n"
        "once as a tray notification, and tried again every few seconds.\n"
        "\n"
        "  --hidden   start in the system tray without showing the window (the window\n"
        "             shows all the same when there is no system tray)\n"
        "  --help     show this text\n"
        "  --version  show the version\n"
        "Qt's own options (-platform NAME, -style NAME, ...) work as in every Qt program.\n"
        "\n"
        "Exit status:\n"
        "  0  ended through Exit or a termination signal\n"
        "  1  no display available\n"
        "  2  an unknown option\n");
}

QString versionText(const QString &packageVersion)
{
    return QStringLiteral("tavik-loopback %1\n").arg(packageVersion);
}

int run(int argc, char **argv, const QString &packageVersion)
{
    // Help and version are checked before refusal, so "--help --bogus" still prints the help and
    // returns 0. -h is only recognised here; refusal() passes it because it has one dash.
    if (hasArgument(argc, argv, "--help") || hasArgument(argc, argv, "-h")) {
        QTextStream(stdout) << usageText();
        return 0;
    }
    if (hasArgument(argc, argv, "--version")) {
        QTextStream(stdout) << versionText(packageVersion);
        return 0;
    }
    const QString refused = refusal(argc, argv);
    if (!refused.isEmpty()) {
        QTextStream(stderr) << "tavik-loopback: " << refused << "\nSee tavik-loopback --help.\n";
        return 2;
    }
    // Read only after the arguments passed refusal().
    const bool hidden = hasArgument(argc, argv, "--hidden");
    // A widget application without a display aborts inside Qt; say why instead.
    if (DisplayProbe::detect(argc, argv) == DisplayProbe::Display::None) {
        QTextStream(stderr) << "tavik-loopback: no display available (DISPLAY, WAYLAND_DISPLAY "
                               "and QT_QPA_PLATFORM name no display that can be reached)\n";
        return 1;
    }

    HighDpi::keepDevicePixels();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrontelLoopback"));
    QApplication::setOrganizationName(QStringLiteral("Tavik"));
    // Docks and Wayland compositors match the window to its menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tavik.loopback"));
    // Closing or hiding the window must not end the program while it runs from the tray;
    // LoopbackTray turns this back on when there is no tray.
    QApplication::setQuitOnLastWindowClosed(false);

    LoopbackLibraries libraries;
    // After the libraries, whose set-up may install handlers of its own.
    TerminationSignals terminationSignals;
    MainWindow window;
    // The tray receives the window and whether a tray exists; that decides whether closing the
    // window hides it or ends the program.
    LoopbackTray tray(&window, QSystemTrayIcon::isSystemTrayAvailable());
    // With the window as context object, the connection is dropped if the window is destroyed
    // first.
    QObject::connect(&terminationSignals, &TerminationSignals::received, &window, [&window] {
        // Nothing may stay pressed on the base once the program is gone.
        window.sendNeutralReport();
        QCoreApplication::exit(0);
    });
    // Without a tray a hidden window could never be reached.
    if (!hidden || !tray.trayAvailable())
        window.show();
    // Returns the code given to QCoreApplication::exit(), which is 0 on both ways out.
    return app.exec();
}

} // namespace LoopbackApp
