#include "appearance.h"
#include "applog.h"
#include "datapacket.h"
#include "deviceconfig.h"
#include "effectlistmodel.h"
#include "highdpi.h"
#include "instancelink.h"
#include "mainwindow.h"
#include "profilecontroller.h"
#include "profilesmenu.h"
#include "profiletray.h"
#include "tavikcomm.h"
#include "terminationsignals.h"
#include "windowentry.h"
#include "windowstartup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace {

// The picture is given up when no configuration arrives in this time.
constexpr int kScreenshotTimeoutMs = 30000;

// --screenshot FILE: saves a picture of the window once a configuration has arrived, then
// quits (status 0; 2 when no configuration arrived or the file could not be written).
void arrangeScreenshot(MainWindow *window, TavikComm *comm, const QString &file, int waitMs)
{
    auto taken = std::make_shared<bool>(false);
    QObject::connect(comm, &TavikComm::configReceived, window, [window, file, taken, waitMs] {
        if (*taken)
            return;
        *taken = true;
        QTimer::singleShot(waitMs, window, [window, file] {
            const bool saved = window->grab().save(file);
            if (saved)
                qCInfo(lcApp).noquote() << "Screenshot saved to" << file;
            else
                qCWarning(lcApp).noquote() << "Cannot write the screenshot" << file;
            // Closing the window ends the program the usual way, settings saved.
            if (saved)
                window->close();
            else
                QCoreApplication::exit(2);
        });
    });
    QTimer::singleShot(kScreenshotTimeoutMs, window, [taken] {
        if (*taken)
            return;
        qCWarning(lcApp) << "No configuration received; no screenshot taken";
        QCoreApplication::exit(2);
    });
}

int runWindow(int argc, char **argv)
{
    // Nothing here draws with OpenGL; without this the X11 platform loads the GL driver stack
    // (Mesa and its compiler) at start, about 50 MB of resident memory for nothing. A user's
    // own setting wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    HighDpi::scaleByWholeFactors();
    QApplication app(argc, argv);
    Startup::setIdentity();
    // Docks and Wayland compositors match the window to its menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tavik.configurator"));

    const Startup::Options options
        = Startup::parseOptions(app.arguments(), qEnvironmentVariable("TAVIK_PORT"));
    // One configurator owns the base: a second start hands over to the running one. Pictures,
    // probes and an explicitly chosen port run on their own.
    InstanceLink instance;
    const bool single
        = options.screenshot.isEmpty() && !options.startupProbe && options.port.isEmpty();
    if (single) {
        const QString request
            = QLatin1String(options.tray ? InstanceLink::kTray : InstanceLink::kOpenWindow);
        if (instance.handOver(request)) {
            QTextStream(stdout) << "tavik-configurator is running already; "
                                << (options.tray ? "it runs the tray from now on if it did not.\n"
                                                 : "its window was opened.\n");
            return 0;
        }
        instance.listen();
    }

    // The process-wide objects, in this order; the classes that need them get pointers.
    DataPacket dataPacket;
    DeviceConfig deviceConfig;
    EffectListModel effectList;
    TavikComm comm(&deviceConfig, &dataPacket, &effectList);

    Startup::configureApplication();
    // Expires effects the base no longer reports.
    effectList.startExpiryTimer();

    if (!options.port.isEmpty())
        comm.setPortOverride(options.port);
    Appearance::Mode appearance = Appearance::stored();
    if (!options.appearance.isEmpty() && !Appearance::parse(options.appearance, &appearance))
        qCWarning(lcApp).noquote() << "Unknown appearance" << options.appearance
                                   << "(system, light or dark); the kept one is used";
    Appearance::apply(appearance);

    MainWindow window(&deviceConfig, &comm, &dataPacket, &effectList);
    ProfileController profiles;
    profiles.setWindow(&window);
    new ProfilesMenu(&window, &profiles, &deviceConfig);

    // The tray: from the start with --tray, or when a later "--tray" start asks for it. The
    // window then only hides on close, and lets the base go while hidden.
    std::unique_ptr<ProfileTray> tray;
    bool linkStarted = false;
    auto openWindow = [&window, &comm, &linkStarted] {
        window.show();
        window.raise();
        window.activateWindow();
        if (!linkStarted) {
            linkStarted = true;
            comm.start();
        }
    };
    auto startTray = [&] {
        if (tray)
            return;
        QApplication::setQuitOnLastWindowClosed(false);
        tray = std::make_unique<ProfileTray>(
            &profiles, openWindow, QSystemTrayIcon::isSystemTrayAvailable());
        profiles.startWatching();
        QObject::connect(&app, &QGuiApplication::lastWindowClosed, &comm, [&comm, &linkStarted] {
            comm.stop();
            linkStarted = false;
        });
    };
    QObject::connect(&instance, &InstanceLink::requested, &window, [&](const QString &request) {
        // Anything else is not from a configurator of this version: ignored.
        if (request == QLatin1String(InstanceLink::kTray))
            startTray();
        else if (request == QLatin1String(InstanceLink::kOpenWindow))
            openWindow();
    });
    if (!options.tab.isEmpty()) {
        // The tab pages are named tab_effects, tab_settings, tab_debug and tab_mapping.
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        auto *page = window.findChild<QWidget *>(QStringLiteral("tab_") + options.tab);
        if (tabs && page && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
        else
            qCWarning(lcApp).noquote() << "No tab" << options.tab;
    }
    if (!options.screenshot.isEmpty())
        arrangeScreenshot(&window, &comm, options.screenshot, options.screenshotWaitMs);
    if (options.startupProbe)
        Startup::probeFirstShow(&window);

    // A logout or `systemctl stop` cannot answer the close question: keep the window's
    // settings and end; edits never applied stay unapplied, as they would on the base.
    TerminationSignals terminationSignals;
    bool terminated = false;
    QObject::connect(
        &terminationSignals, &TerminationSignals::received, &window, [&window, &terminated] {
            if (window.hasUnappliedChanges())
                qCWarning(lcApp) << "Ending on a signal: changes never applied to the base are "
                                    "discarded";
            window.saveWindowSettings();
            terminated = true;
            QCoreApplication::exit(0);
        });

    if (options.tray) {
        startTray();
        return app.exec();
    }
    window.show();
    if (options.scope)
        window.showScope();
    // The first port check runs at once and may show the device chooser; rejecting it
    // queues the end of the program, which exec() then carries out with status 0.
    linkStarted = true;
    comm.start();
    // A signal taken in the chooser's loop ended that loop; exec() would forget it.
    if (terminated)
        return 0;
    return app.exec();
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int tavik_window_main(int argc, char **argv)
{
    return runWindow(argc, argv);
}

__attribute__((visibility("default"))) void tavik_show_command_line_error(
    int argc, char **argv, const char *message)
{
    HighDpi::scaleByWholeFactors();
    QApplication app(argc, argv);
    Startup::setIdentity();
    QMessageBox::critical(nullptr, QStringLiteral("Commandline Processing Error"),
        QString::fromUtf8(message), QMessageBox::Ok);
}

} // extern "C"
