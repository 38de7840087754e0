// tavik-sim: a simulated base on a pseudo-terminal. Prints the slave path as the first line
// of standard output; --link also points a symbolic link at it. With --commands, standard input
// pulls the link and plugs it in again (each new slave path is printed as another line).

#include "simulatedbase.h"
#include "terminationsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavik-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_STRING));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated Brontel base on a pseudo-terminal.\n"
        "Exit status: 0 when ended by SIGTERM, SIGINT or SIGHUP; 1 for an unknown option or when\n"
        "the pseudo-terminal or the link cannot be made; 2 for a bad --rate or --seed."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption linkOption(QStringLiteral("link"),
        QStringLiteral("Also make a symbolic link to the port at <path>."), QStringLiteral("path"));
    const QCommandLineOption rateOption(QStringLiteral("rate"),
        QStringLiteral("Telemetry messages per second (0-1000, default 1000)."),
        QStringLiteral("hz"), QStringLiteral("1000"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
        QStringLiteral("Seed of the simulated motion (default 1)."), QStringLiteral("n"),
        QStringLiteral("1"));
    const QCommandLineOption flashOption(QStringLiteral("flash"),
        QStringLiteral("Keep the stored configuration in <file>."), QStringLiteral("file"));
    const QCommandLineOption commandsOption(QStringLiteral("commands"),
        QStringLiteral("Read commands from standard input, one a line: 'unplug' closes the "
                       "pseudo-terminal as a pulled cable would (the base keeps its state), "
                       "'plug' serves a new one at the same link path and prints its path."));
    parser.addOption(linkOption);
    parser.addOption(rateOption);
    parser.addOption(seedOption);
    parser.addOption(flashOption);
    parser.addOption(commandsOption);
    // Ends the program at once for --help, --version or an unknown option.
    parser.process(app);

    bool ok = false;
    // The default "1000" applies when --rate is absent; toInt clears ok for text that isn't a
    // whole number.
    const int rate = parser.value(rateOption).toInt(&ok);
    if (!ok || rate < 0 || rate > 1000) {
        std::fprintf(stderr, "tavik-sim: --rate must be a number from 0 to 1000\n");
        return 2;
    }
    const quint32 seed = parser.value(seedOption).toUInt(&ok);
    if (!ok) {
        std::fprintf(stderr, "tavik-sim: --seed must be an unsigned number\n");
        return 2;
    }

    // SIGTERM, SIGINT and SIGHUP end the loop, so the link and the flash file are cleaned up.
    TerminationSignals terminationSignals;
    // Fails before the pseudo-terminal is made, so nothing is left to clean up.
    if (!terminationSignals.isActive()) {
        std::fprintf(stderr, "tavik-sim: cannot install the signal handlers\n");
        return 1;
    }
    // quit only makes app.exec() return, so the base.close() after it still runs.
    QObject::connect(
        &terminationSignals, &TerminationSignals::received, &app, [] { QCoreApplication::quit(); });

    SimulatedBase base(parser.value(flashOption));
    base.setSeed(seed);
    base.setTelemetryRate(rate);
    QString slave;
    // open reports the slave path through slave, which is printed once the optional link exists.
    if (!base.open(&slave)) {
        std::fprintf(stderr, "tavik-sim: cannot create the pseudo-terminal\n");
        return 1;
    }
    if (parser.isSet(linkOption) && !base.setLink(parser.value(linkOption))) {
        std::fprintf(
            stderr, "tavik-sim: cannot create the link %s\n", qPrintable(parser.value(linkOption)));
        return 1;
    }
    // Flushing matters because standard output to a pipe is fully buffered, and a reader waiting
    // for the path would wait until exit.
    std::printf("%s\n", qPrintable(slave));
    std::fflush(stdout);

    // Opt-in: a program started in the background of a shell would be stopped by reading the
    // terminal.
    QByteArray commandLine;
    // Empty when --link is absent, and then plug skips setLink.
    const QString link = parser.value(linkOption);
    auto runCommand = [&base, &link](const QByteArray &command) {
        // Closing only the terminal keeps the base's state for the next plug.
        if (command == "unplug") {
            base.close();
        } else if (command == "plug") {
            QString path;
            // Each plug gets a new slave path, so the link is pointed at it again. On failure the
            // program keeps running unplugged.
            if (!base.open(&path) || (!link.isEmpty() && !base.setLink(link))) {
                std::fprintf(stderr, "tavik-sim: cannot plug in again\n");
                return;
            }
            std::printf("%s\n", qPrintable(path));
            std::fflush(stdout);
        } else if (!command.isEmpty()) {
            std::fprintf(
                stderr, "tavik-sim: unknown command '%s' (unplug, plug)\n", command.constData());
        }
    };
    if (parser.isSet(commandsOption)) {
        // Parented to app, so it lives as long as the event loop. Without --commands standard
        // input is never read.
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(
            input, &QSocketNotifier::activated, &app, [&commandLine, input, runCommand] {
                char bytes[256];
                // One read may hold part of a line or several lines, so the bytes are collected in
                // commandLine.
                const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
                if (n <= 0) {
                    input->setEnabled(false); // end of input: go on serving
                    return;
                }
                commandLine.append(bytes, int(n));
                // A line no command is this long: drop it rather than keep it growing.
                if (commandLine.size() > 4096 && commandLine.indexOf('\n') < 0) {
                    std::fprintf(stderr, "tavik-sim: command line too long, dropped\n");
                    commandLine.clear();
                }
                // Runs every complete line and keeps any unfinished rest: "unplug\npl" runs unplug
                // and keeps "pl" for the next read.
                for (int end = commandLine.indexOf('\n'); end >= 0;
                     end = commandLine.indexOf('\n')) {
                    // trimmed drops spaces and a trailing carriage return, so "plug\r\n" is still
                    // recognised.
                    runCommand(commandLine.left(end).trimmed());
                    commandLine.remove(0, end + 1);
                }
            });
    }

    const int rc = app.exec();
    // Runs after the loop ends on any signal, so the pseudo-terminal, the link and the flash file
    // are released before exit.
    base.close();
    return rc;
}
