// The process watcher of the automatic profile switching at rest: what one scan of this
// machine's process list costs, and the CPU share of a watcher left running for a while with
// a realistic list of programs (nothing starts or ends). Prints figures; the goal is at most
// 0.1 % of one core.
//   bench_processwatcher [SECONDS]   (default 20)
#include "benchsupport.h"
#include "processwatcher.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <ctime>

namespace {

double processCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

double wallNs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

const QStringList kPrograms {QStringLiteral("DCS.exe"), QStringLiteral("il2.exe"),
    QStringLiteral("X-Plane"), QStringLiteral("FlightSimulator.exe"),
    QStringLiteral("falcon bms.exe"), QStringLiteral("condor.exe")};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qBound(2, QByteArray(argv[1]).toInt(), 3600) : 20;
    QTextStream out(stdout);

    // One scan at rest, in a tight loop: every id known already, so only the list is read.
    {
        ProcessWatcher watcher(ProcessList::create());
        watcher.setPrograms(kPrograms);
        const double firstStart = bench::threadCpuNs();
        watcher.scan();
        const double first = bench::threadCpuNs() - firstStart;
        const int rounds = 2000;
        const double start = bench::threadCpuNs();
        for (int i = 0; i < rounds; ++i)
            watcher.scan();
        const double perScan = (bench::threadCpuNs() - start) / rounds;
        const int processes = ProcessList::create()->ids().size();
        out << "processes on this machine: " << processes << "\n";
        out << "first scan (every name read): " << QString::number(first / 1000, 'f', 0)
            << " us CPU\n";
        out << "scan at rest: " << QString::number(perScan / 1000, 'f', 1) << " us CPU\n";
        out << "at one scan per " << ProcessWatcher::kIntervalMs << " ms: "
            << QString::number(perScan / (ProcessWatcher::kIntervalMs * 1e6) * 100, 'f', 4)
            << " % of a core\n";
    }

    // The watcher as the tray runs it: its timer in an event loop, the whole process measured.
    ProcessWatcher watcher(ProcessList::create());
    watcher.setPrograms(kPrograms);
    // The first scan reads every name once; what follows is the cost at rest.
    watcher.start();
    const double cpuStart = processCpuNs();
    const double wallStart = wallNs();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = processCpuNs() - cpuStart;
    const double wall = wallNs() - wallStart;
    out << "running " << seconds << " s at rest: " << QString::number(cpu / wall * 100, 'f', 4)
        << " % of a core (goal <= 0.1 %), " << QString::number(cpu / 1e6, 'f', 2)
        << " ms CPU in all\n";
    return 0;
}
