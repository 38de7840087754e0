// The command line: tavik-configurator -config FILE against a simulated base on an emulated USB
// bus (umockdev, as the headless tests do it; run this program under umockdev-wrapper), host
// CPU time (user + system of the child, from wait4) per run, median of several runs. Beside it,
// the same program given a file that does not exist: it starts, finds and opens the base, then
// ends before any transfer, so the difference is the cost of reading, applying and checking.
//   umockdev-wrapper bench_cmdline CONFIGURATOR [RUNS]
#include "usbbasefixture.h"

#include "benchsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run
{
    bool ok = false;
    int status = -1;
    double cpuMs = 0;
};

// Runs the program with these arguments, its output discarded; CPU time from the kernel's
// accounting of the ended child.
Run runChild(const std::string &program, const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (FILE *null = std::freopen("/dev/null", "w", stdout))
            (void)null;
        if (FILE *null = std::freopen("/dev/null", "w", stderr))
            (void)null;
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Run run;
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.ok = WIFEXITED(status);
    run.status = run.ok ? WEXITSTATUS(status) : -1;
    run.cpuMs = (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3
        + (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: umockdev-wrapper %s CONFIGURATOR [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The settings and backups the program writes stay in the temporary folder; no display.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        qunsetenv(name);

    UsbBaseFixture bus;
    QString error;
    if (bus.addBase(0x2010, QStringLiteral("TVK-0042"), 0xFFFF, &error) < 0) {
        std::fprintf(
            stderr, "no emulated base: %s (run under umockdev-wrapper)\n", qPrintable(error));
        return 1;
    }
    const QString file = dir.filePath(QStringLiteral("profile.tavconf"));
    {
        QFile f(file);
        const QByteArray text = R"({"config": {"master_gain": 33}})";
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return 1;
    }
    const std::string config = file.toStdString();
    const std::string missing = dir.filePath(QStringLiteral("absent.tavconf")).toStdString();

    std::vector<double> applied, baseline;
    for (int i = 0; i < runs; ++i) {
        const Run a = runChild(program, {"-config", config});
        const Run b = runChild(program, {"-config", missing});
        if (!a.ok || a.status != 0) {
            std::fprintf(stderr, "-config ended with status %d\n", a.status);
            return 1;
        }
        applied.push_back(a.cpuMs);
        baseline.push_back(b.cpuMs);
    }
    std::printf("-config FILE, emulated USB base: %.1f ms CPU (median of %d)\n",
        bench::median(applied), runs);
    std::printf(
        "-config of a missing file (start-up and USB search only): %.1f ms CPU (median of %d)\n",
        bench::median(baseline), runs);
    return 0;
}
