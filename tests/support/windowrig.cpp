/*
 * Gives window tests a private home and a wired-up window. WindowTestHome::setUp redirects the XDG
 * folders into a temporary directory before it names the application, so that QSettings resolves
 * inside that directory. WindowRig serves the simulated base through a link in its own port
 * folder, and each of its waits gives up after kWaitMs.
 */
#include "windowrig.h"

#include "configuratorresources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

namespace testsupport {

namespace {
constexpr int kWaitMs = 5000;
} // namespace

bool WindowTestHome::setUp(const QString &applicationName)
{
    if (!m_dir.isValid())
        return false;
    const auto point = [this](const char *variable, const QString &folder) {
        const QString path = m_dir.filePath(folder);
        qputenv(variable, QFile::encodeName(path));
        return QDir().mkpath(path);
    };
    if (!point("XDG_CONFIG_HOME", QStringLiteral("config"))
        || !point("XDG_DATA_HOME", QStringLiteral("data"))
        || !point("XDG_CACHE_HOME", QStringLiteral("cache"))
        || !point("XDG_STATE_HOME", QStringLiteral("state")))
        return false;
    QCoreApplication::setOrganizationName(QStringLiteral("Tavik"));
    QCoreApplication::setApplicationName(applicationName);
    registerConfigMetaTypes();
    initConfiguratorResources();
    // Reads back where QSettings would write, which proves the redirection took effect before any
    // test stores settings.
    return QSettings().fileName().startsWith(m_dir.path());
}

WindowRig::WindowRig(quint32 seed, int telemetryRate, bool build)
{
    // Counted here and compared with configsConsumed in waitForConfig, so each wait needs a
    // configuration that arrived after the last one it consumed.
    QObject::connect(&comm, &TavikComm::configReceived, [this] { ++configsReceived; });
    sim.setSeed(seed);
    sim.setTelemetryRate(telemetryRate);
    if (build)
        makeWindow();
}

WindowRig::~WindowRig()
{
    // Drops the window before the objects it was given pointers to are destroyed.
    window.reset();
}

void WindowRig::makeWindow(const QSize &size)
{
    window = std::make_unique<MainWindow>(&config, &comm, &data, &effects);
    if (size.isValid())
        window->resize(size);
    window->show();
}

bool WindowRig::connect()
{
    // An already open simulator is reused, which lets connect() follow unplug().
    if (!m_portDir.isValid() || (!sim.isOpen() && !sim.open()) || !sim.setLink(portPath()))
        return false;
    comm.setPortOverride(portPath());
    comm.start();
    return QTest::qWaitFor([this] { return comm.isConnected(); }, kWaitMs);
}

bool WindowRig::waitForConfig()
{
    if (!QTest::qWaitFor([this] { return configsReceived > configsConsumed; }, kWaitMs))
        return false;
    // Marks every configuration received so far as seen, so two that arrive together satisfy one
    // wait, not two.
    configsConsumed = configsReceived;
    return true;
}

bool WindowRig::unplug()
{
    sim.close();
    return QTest::qWaitFor([this] { return !comm.isConnected(); }, kWaitMs);
}

QString WindowRig::message() const
{
    return window->statusBar()->currentMessage();
}

} // namespace testsupport
