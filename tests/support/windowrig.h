#pragma once
// The main window against the simulated base served over a pty in this process, shared by the
// window tests, and the per-process set-up that keeps every such test inside its own folders.

#include "datapacket.h"
#include "deviceconfig.h"
#include "effectlistmodel.h"
#include "mainwindow.h"
#include "simulatedbase.h"
#include "tavikcomm.h"

#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace testsupport {

// Points this process's settings (XDG_CONFIG_HOME), data such as backups (XDG_DATA_HOME), cache
// and state homes into one temporary folder, names the application, registers the
// configuration's meta types and loads the resources. Call once, from initTestCase; a window
// test that skips it writes into the user's own folders.
class WindowTestHome
{
public:
    bool setUp(const QString &applicationName);
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }
    QString dataHome() const { return m_dir.filePath(QStringLiteral("data")); }

private:
    QTemporaryDir m_dir;
};

// The program's process-wide objects, made per test, the simulated base and the window. The
// window is pointed at a link in a folder of this rig's own: once the simulator closes, the link
// goes, so the window's retries can never open a pty number that another test running at the
// same time has taken over meanwhile.
class WindowRig
{
public:
    explicit WindowRig(quint32 seed = 7, int telemetryRate = 50, bool build = true);
    virtual ~WindowRig();
    WindowRig(const WindowRig &) = delete;
    WindowRig &operator=(const WindowRig &) = delete;

private:
    QTemporaryDir m_portDir; // outlives everything that may still point at the link

public:
    DataPacket data;
    DeviceConfig config;
    EffectListModel effects;
    TavikComm comm {&config, &data, &effects};
    SimulatedBase sim;
    std::unique_ptr<MainWindow> window;
    int configsReceived = 0;
    int configsConsumed = 0;

    // Makes and shows the window (at size, if given).
    void makeWindow(const QSize &size = QSize());
    // The path the window opens: a link in the rig's private port folder.
    QString portPath() const { return m_portDir.filePath(QStringLiteral("base")); }
    // Serves the base (again, after unplug()) and waits until the window holds the port.
    bool connect();
    // As connect(), then waits for the base's configuration to reach the record.
    bool connectAndWaitForConfig() { return connect() && waitForConfig(); }
    // Waits for the next configuration image from the base to reach the record.
    bool waitForConfig();
    // The base goes away as when its cable is pulled; waits until the window notices.
    bool unplug();

    template<typename T> T *find(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QString message() const;
    // Messages of one type the base received.
    int received(uint8_t type) const { return sim.model().receivedCount(type); }
};

} // namespace testsupport
