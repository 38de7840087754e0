/*
 * Sets up the application's resources, style and core, and offers a probe that times a window's
 * first paint from the process start. The probe filter reads the start time from the kernel,
 * prints the elapsed milliseconds on the first Paint event and queues the program's exit.
 */
#include "windowstartup.h"

#include "configuratorresources.h"
#include "hatindicator.h"
#include "procstat.h"
#include "proxystyle.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace Startup {

void configureApplication()
{
    initConfiguratorResources();
    // A core-only application has no style or fonts to set.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The application takes ownership of the style.
        QApplication::setStyle(new ProxyStyle);
        HatIndicator::addSymbolFonts();
    }
    configureCore();
}

namespace {

// Milliseconds since this process started, from the kernel's record of its start.
qint64 msSinceProcessStart()
{
    // Field 22: the start time in clock ticks since boot.
    const QList<QByteArray> fields = procStatFields(QStringLiteral("/proc/self/stat"));
    // The function returns -1 when the stat line has too few fields.
    if (fields.size() < 20)
        return -1;
    const qint64 startTicks = fields.at(19).toLongLong();
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    // Ticks are scaled to milliseconds before dividing: a start of 500 ticks at 100 ticks per
    // second is 5000 ms since boot, so a boot clock of 7340 ms gives 2340.
    return nowMs - startTicks * 1000 / sysconf(_SC_CLK_TCK);
}

class FirstPaintProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            std::printf("startup: window shown after %lld ms\n", qlonglong(msSinceProcessStart()));
            std::fflush(stdout);
            // The exit is queued so that the paint event in progress finishes first.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_reported = false;
};

} // namespace

void probeFirstShow(QWidget *window)
{
    window->installEventFilter(new FirstPaintProbe(window));
}

bool displayAvailable()
{
    // Without a GUI application there is no screen at all.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace Startup
