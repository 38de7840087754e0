// `cmake --install` into a temporary DESTDIR: the tree holds the programs, the generated
// udev rules, the menu entries with their icons, the autostart example, the AppStream
// metainfo, the manual pages, the bash completion, copyright and changelog; every program answers
// --version and --help without a display; the menu entries and the metainfo pass the distribution's
// validators.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Installs the build tree once into a temporary root and then checks that tree piece by piece.
// Every child process goes through run, which waits with a time limit and collects exit code and
// output, and every path goes through installed, which maps a path relative to /usr into the root.
// initTestCase must succeed first, because all other tests read the tree it creates; the tree is
// deleted with the test object. Outside tools are found on PATH, and a missing one fails its test
// instead of skipping it.
constexpr int kToolMs = 120000;

// Outcome of one child process: finished is false when it never started or ran past the limit, and
// status stays -1 unless it exited normally, so a crash or kill never passes as 0.
struct Run
{
    bool finished = false;
    int status = -1;
    QString out;
    QString err;
};

// Blocks until the child exits or kToolMs (120000 ms, two minutes) passes; on timeout it is killed
// and waited for, so its output can still be collected.
Run run(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run r;
    if (!process.waitForStarted())
        return r;
    r.finished = process.waitForFinished(kToolMs);
    if (!r.finished) {
        process.kill();
        process.waitForFinished();
    }
    // Only a normal exit yields the program's own code; a crash, including the kill above, gives
    // -1.
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

QString tool(const char *name)
{
    // QStandardPaths::findExecutable searches PATH and returns an empty string when the name is
    // absent; callers test for that.
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void treeHasTheFiles_data();
    void treeHasTheFiles();
    void rulesAreTheGeneratedOnes();
    void simulatorIsNotInstalled();
    void manualPagesAndCompletionKnowEveryOption_data();
    void manualPagesAndCompletionKnowEveryOption();
    void programsAnswerWithoutDisplay_data();
    void programsAnswerWithoutDisplay();
    void installedWindowStarts();
    void desktopEntries_data();
    void desktopEntries();
    void metainfoValidates_data();
    void metainfoValidates();

private:
    // Matches the --prefix /usr given at install: bin/x becomes the root's usr/bin/x.
    QString installed(const QString &relative) const
    {
        return m_root.filePath(QStringLiteral("usr/") + relative);
    }

    // Auto-removed with all its contents when the test object is destroyed.
    QTemporaryDir m_root;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_root.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // cmake --install puts DESTDIR in front of every destination, so files meant for /usr land in
    // the temporary root while install rules still see /usr as the prefix.
    env.insert(QStringLiteral("DESTDIR"), m_root.path());
    // The cmake executable and the build tree come in as preprocessor macros.
    const Run r = run(QStringLiteral(TAVIK_CMAKE_COMMAND),
        {QStringLiteral("--install"), QStringLiteral(TAVIK_BUILD_TREE), QStringLiteral("--prefix"),
            QStringLiteral("/usr")},
        env);
    // On failure both output streams go into the message, so the install error appears in the test
    // log.
    QVERIFY2(r.finished && r.status == 0, qPrintable(r.out + r.err));
}

// One row per installed file with whether it must carry the executable bit; only the two programs
// under bin do.
void TestInstall::treeHasTheFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("configurator") << "bin/tavik-configurator" << true;
    QTest::newRow("loopback") << "bin/tavik-loopback" << true;
    QTest::newRow("manual configurator") << "share/man/man1/tavik-configurator.1.gz" << false;
    QTest::newRow("manual loopback") << "share/man/man1/tavik-loopback.1.gz" << false;
    QTest::newRow("completion") << "share/bash-completion/completions/tavik-configurator" << false;
    QTest::newRow("copyright") << "share/doc/tavik/copyright" << false;
    QTest::newRow("changelog") << "share/doc/tavik/changelog.gz" << false;
    QTest::newRow("rules") << "lib/udev/rules.d/70-tavik-base.rules" << false;
    QTest::newRow("menu configurator")
        << "share/applications/org.tavik.configurator.desktop" << false;
    QTest::newRow("menu loopback") << "share/applications/org.tavik.loopback.desktop" << false;
    QTest::newRow("icon configurator")
        << "share/icons/hicolor/scalable/apps/tavik-configurator.svg" << false;
    QTest::newRow("icon loopback")
        << "share/icons/hicolor/scalable/apps/tavik-loopback.svg" << false;
    QTest::newRow("autostart example")
        << "share/doc/tavik/examples/autostart/org.tavik.loopback.desktop" << false;
    QTest::newRow("autostart example, profiles' tray")
        << "share/doc/tavik/examples/autostart/org.tavik.ConfiguratorTray.desktop" << false;
    QTest::newRow("metainfo configurator")
        << "share/metainfo/org.tavik.configurator.metainfo.xml" << false;
    QTest::newRow("metainfo loopback") << "share/metainfo/org.tavik.loopback.metainfo.xml" << false;
}

void TestInstall::treeHasTheFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo info(installed(path));
    QVERIFY2(info.isFile(), qPrintable(info.filePath()));
    // A zero size catches a file that was installed but generated empty.
    QVERIFY(info.size() > 0);
    // QCOMPARE rather than QVERIFY, so a data file that gained the executable bit fails too.
    QCOMPARE(info.isExecutable(), executable);
    // Nothing installed is writable by everybody.
    QVERIFY(!(info.permissions() & QFileDevice::WriteOther));
}

void TestInstall::rulesAreTheGeneratedOnes()
{
    // Byte-for-byte comparison with the rules file the build generated, whose path is a macro; any
    // change made at install time fails here.
    QFile generated(QStringLiteral(TAVIK_UDEV_RULES_FILE));
    QFile copy(installed(QStringLiteral("lib/udev/rules.d/70-tavik-base.rules")));
    QVERIFY(generated.open(QIODevice::ReadOnly));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), generated.readAll());
}

void TestInstall::simulatorIsNotInstalled()
{
    // A developer's tool, used from the build tree.
    QVERIFY(!QFileInfo::exists(installed(QStringLiteral("bin/tavik-sim"))));
}

void TestInstall::manualPagesAndCompletionKnowEveryOption_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("configurator") << "tavik-configurator";
    QTest::newRow("loopback") << "tavik-loopback";
}

void TestInstall::manualPagesAndCompletionKnowEveryOption()
{
    QFETCH(QString, program);
    const Run help = run(installed(QStringLiteral("bin/") + program), {QStringLiteral("--help")});
    QVERIFY2(help.finished && help.status == 0, qPrintable(help.err));
    // The options as --help lists them: the first word of each indented line.
    QStringList options;
    // Only lines indented by exactly two spaces and starting with a dash count, and only the first
    // word is captured: a line of two spaces then -v, --version yields -v, while a four-space
    // continuation line yields nothing.
    const QRegularExpression optionLine(QStringLiteral("^  (-[-a-z]+)"));
    for (const QString &line : help.out.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = optionLine.match(line);
        if (m.hasMatch())
            options << m.captured(1);
    }
    // Requiring at least three options means a help layout the pattern no longer matches fails
    // instead of passing with nothing to check.
    QVERIFY(options.size() >= 3);

    const QString page = installed(QStringLiteral("share/man/man1/%1.1.gz").arg(program));
    // The shell gets the page path as $0, so the path is passed as an argument and never pasted
    // into the script text.
    const Run man = run(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("gzip -dc \"$0\""), page});
    QVERIFY2(man.finished && man.status == 0, qPrintable(man.err));
    // .TH is the roff title macro that a man page opens with.
    QVERIFY(man.out.startsWith(QStringLiteral(".TH ")));
    QString roff = man.out;
    // roff writes a literal hyphen as \-, so \-\-help becomes --help before the search.
    roff.replace(QLatin1String("\\-"), QLatin1String("-"));
    for (const QString &option : options)
        QVERIFY2(roff.contains(option), qPrintable(option));

    // The completion script is checked only for the configurator, the one program installing one.
    if (program != QLatin1String("tavik-configurator"))
        return;
    QFile completion(installed(QStringLiteral("share/bash-completion/completions/") + program));
    QVERIFY(completion.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(completion.readAll());
    for (const QString &option : options)
        QVERIFY2(text.contains(QRegularExpression(
                     QStringLiteral("[ '\n]%1[ '\n]").arg(QRegularExpression::escape(option)))),
            qPrintable(option));
    QVERIFY(text.contains(QLatin1String("_filedir tavconf")));
    QVERIFY(text.contains(QLatin1String("effects settings debug mapping")));
    // bash itself reads it.
    const Run syntax = run(QStringLiteral("bash"), {QStringLiteral("-n"), completion.fileName()});
    QVERIFY2(syntax.finished && syntax.status == 0, qPrintable(syntax.err));
}

void TestInstall::programsAnswerWithoutDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    // Two rows per program: --version output must start with the program's name, --help output
    // with "Usage: ".
    for (const char *name : {"tavik-configurator", "tavik-loopback"}) {
        const QString program = QString::fromLatin1(name);
        QTest::newRow(qPrintable(program + QStringLiteral(" --version")))
            << program << "--version" << program;
        QTest::newRow(qPrintable(program + QStringLiteral(" --help"))) << program << "--help"
                                                                       << "Usage: ";
    }
}

void TestInstall::programsAnswerWithoutDisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without any display variable or platform override, the option has to be answered before a
    // GUI is needed, and the run must end on its own within kToolMs.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // A fresh, empty config home, checked below to still be empty afterwards.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    const Run r = run(installed(QStringLiteral("bin/") + program), {option}, env);
    QVERIFY2(r.finished, "did not end by itself");
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.startsWith(expected), qPrintable(r.out));
    // The first line names the program.
    QVERIFY2(r.out.section(QLatin1Char('\n'), 0, 0).contains(program), qPrintable(r.out));
    // No window: nothing was stored in the settings.
    QVERIFY(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// The window lives in a module the program loads from the installed library folder; the
// start-up probe shows the window and ends.
void TestInstall::installedWindowStarts()
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window come up with no display, and the empty config home
    // keeps stored settings out.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    // The port path lies inside the temporary folder and is never created.
    env.insert(QStringLiteral("TAVIK_PORT"), home.filePath(QStringLiteral("no-such-port")));
    const Run r = run(installed(QStringLiteral("bin/tavik-configurator")),
        {QStringLiteral("--startup-probe")}, env);
    QVERIFY2(r.finished && r.status == 0, qPrintable(r.err));
    // Success needs both a zero exit and this report line on standard output.
    QVERIFY2(r.out.contains(QStringLiteral("startup: window shown after")), qPrintable(r.out));
}

void TestInstall::desktopEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("windowClass");
    // exec is the whole expected Exec value, program its first word and windowClass the expected
    // StartupWMClass; the autostart rows add one option after the program.
    QTest::newRow("configurator") << "share/applications/org.tavik.configurator.desktop"
                                  << "tavik-configurator"
                                  << "tavik-configurator"
                                  << "BrontelFFB";
    QTest::newRow("loopback") << "share/applications/org.tavik.loopback.desktop"
                              << "tavik-loopback"
                              << "tavik-loopback"
                              << "BrontelLoopback";
    // At login the tool goes to the tray without its window.
    QTest::newRow("autostart") << "share/doc/tavik/examples/autostart/org.tavik.loopback.desktop"
                               << "tavik-loopback"
                               << "tavik-loopback --hidden"
                               << "BrontelLoopback";
    QTest::newRow("autostart, profiles' tray")
        << "share/doc/tavik/examples/autostart/org.tavik.ConfiguratorTray.desktop"
        << "tavik-configurator"
        << "tavik-configurator --tray"
        << "BrontelFFB";
}

void TestInstall::desktopEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, program);
    const QString validator = tool("desktop-file-validate");
    // A missing validator fails the test rather than skipping it.
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate missing: run tools/deps.sh");
    const Run r = run(validator, {installed(entry)});
    QVERIFY2(r.finished && r.status == 0, qPrintable(r.out + r.err));
    // Output on success means hints or warnings; keep the entries clean.
    QVERIFY2(r.out.trimmed().isEmpty(), qPrintable(r.out));

    // The entry starts an installed program and shows an installed icon.
    QSettings desktop(installed(entry), QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    QFETCH(QString, exec);
    QCOMPARE(desktop.value(QStringLiteral("Exec")).toString(), exec);
    // The first space-separated word of Exec must be the program itself: a program name followed
    // by --hidden yields just the name, which must exist as an executable under bin.
    QCOMPARE(
        desktop.value(QStringLiteral("Exec")).toString().section(QLatin1Char(' '), 0, 0), program);
    // Docks match the window to its entry by the class Qt gives X11 windows: the
    // application name.
    QFETCH(QString, windowClass);
    QCOMPARE(desktop.value(QStringLiteral("StartupWMClass")).toString(), windowClass);
    QVERIFY(QFileInfo(installed(QStringLiteral("bin/") + program)).isExecutable());
    // Icon holds a bare name, resolved here to the scalable hicolor SVG in the installed tree.
    const QString icon = desktop.value(QStringLiteral("Icon")).toString();
    QVERIFY(QFileInfo::exists(
        installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(icon))));
}

void TestInstall::metainfoValidates_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("configurator") << "share/metainfo/org.tavik.configurator.metainfo.xml";
    QTest::newRow("loopback") << "share/metainfo/org.tavik.loopback.metainfo.xml";
}

void TestInstall::metainfoValidates()
{
    QFETCH(QString, file);
    const QString validator = tool("appstreamcli");
    QVERIFY2(!validator.isEmpty(), "appstreamcli missing: run tools/deps.sh");
    // --pedantic adds the finest hints and --no-net keeps the validator from checking links
    // online, so results do not depend on the network.
    const Run r = run(validator,
        {QStringLiteral("validate"), QStringLiteral("--pedantic"), QStringLiteral("--no-net"),
            installed(file)});
    QVERIFY2(r.finished && r.status == 0, qPrintable(r.out + r.err));
    // Pedantic hints fail the run only as errors; keep them away too.
    QVERIFY2(!r.out.contains(QLatin1String("I:")) && !r.out.contains(QLatin1String("W:"))
            && !r.out.contains(QLatin1String("P:")),
        qPrintable(r.out));
    QFile xml(installed(file));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    const QByteArray text = xml.readAll();
    // TAVIK_VERSION is joined to the literal at compile time, so the metainfo must list a release
    // whose version equals the build's.
    for (const char *needed : {"<project_license>", "<url type=\"homepage\">", "<screenshot ",
             "<modalias>usb:vFFFFp20", "<release version=\"" TAVIK_VERSION "\""})
        QVERIFY2(text.contains(needed), needed);
}

// Creates only a QCoreApplication, so the test needs no display itself; the window check runs in a
// child process.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
