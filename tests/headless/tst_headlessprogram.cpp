// The whole program on the command-line road: tavik-configurator started with -config or
// -revert ends by itself with the right status and message and never waits on a window or a
// dialog. The bases are simulated on an emulated USB bus that the child process shares.
#include "usbbasefixture.h"

#include "firmwaremodel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the built program as a child process in each command-line mode (-config, -revert, --dump,
// --diff, --profile, --list-profiles, --tray) against bases that UsbBaseFixture emulates, then
// checks the exit status, standard output, standard error and the base's image afterwards.
// runProgram builds the child's environment, pointing XDG_CONFIG_HOME and XDG_DATA_HOME into the
// test's temporary folder so settings, profiles and backups land there. It then chooses how to
// start the child: under a file-size limit, through script(1) for a terminal, without
// file-permission capabilities, or directly. Member flags set by a test select these variants and
// cleanup resets them. The tests expect status 0 on success, 1 on failure, 2 on wrong usage, 3 for
// differences found by --diff and 4 for a refused backup.
constexpr int kMasterGain = 17; // byte offset of master_gain in the image
// Far longer than the program needs; a window or a dialog would keep it running past this.
constexpr int kFinishMs = 60000;

// Result of one child run; status stays -1 when the child did not start or did not exit normally,
// a kill after the timeout included, and finished tells a timeout apart.
struct Outcome
{
    bool finished = false;
    int status = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestHeadlessProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void missingFile_data();
    void missingFile();
    void noBase_data();
    void noBase();
    void windowRoadWithoutDisplayEndsAtOnce_data();
    void windowRoadWithoutDisplayEndsAtOnce();
    void unreachableDisplay();
    void appliesFile();
    void refusesValuesOutsideTheirRange();
    void revert();
    void configLeavesABackup();
    void dumpAndDiff();
    void failedDumpKeepsThePreviousFile();
    void dumpWithoutBase();
    void listProfiles();
    void appliesProfile();
    void refusedProfiles_data();
    void refusedProfiles();
    void trayRunsTheSwitching();
    void quietSuccess();
    void verboseBringsTheDiagnosticsBack();
    void unwritableBackupRefusesToWrite();
    void severalBasesNoteTheChoice();
    void notARegularFile_data();
    void notARegularFile();
    void unknownOptionIsRefused();
    void failureBoxOnlyForADesktopStart();

private:
    // display false: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed, as under SSH,
    // cron or a system service.
    // unreachableDisplay: DISPLAY names an X server that does not exist (a stale value in an
    // SSH session), which Qt's set-up would abort on.
    Outcome runProgram(
        const QStringList &args, bool display = true, bool unreachableDisplay = false);
    static void addDisplayColumn();
    QString writeFile(const QByteArray &content);
    void writeProfile(const QString &name, const QByteArray &content);

    // Made fresh in init; bases added to it are the ones the child finds during that test.
    std::unique_ptr<UsbBaseFixture> m_bus;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fileSizeLimit; // ulimit -f for the program, in blocks; empty: none
    // The program runs without the power to ignore file permissions, as a user would; as
    // root that means without CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH.
    bool m_asUser = false;
    QString m_display; // an X display the program is given instead of offscreen
    // Shortened only where a test expects the child not to end by itself.
    int m_finishMs = kFinishMs;
    bool m_terminal = false; // standard error on a terminal (through script(1))
};

void TestHeadlessProgram::init()
{
    m_bus = std::make_unique<UsbBaseFixture>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Flags go back to their defaults so the next test starts the child directly.
void TestHeadlessProgram::cleanup()
{
    m_fileSizeLimit.clear();
    m_asUser = false;
    m_display.clear();
    m_finishMs = kFinishMs;
    m_terminal = false;
    // unwritableBackupRefusesToWrite leaves the data folder read-only; the owner's write
    // permission is restored here so the temporary directory can be removed.
    if (m_dir)
        QFile::setPermissions(m_dir->filePath(QStringLiteral("data")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_bus.reset();
    m_dir.reset();
}

// Writes to the same profile.tavconf every time, so each call replaces the last content; the path
// is returned even when writing failed, after a warning, so the run's own checks show the failure.
QString TestHeadlessProgram::writeFile(const QByteArray &content)
{
    const QString path = m_dir->filePath(QStringLiteral("profile.tavconf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

// No check on the name: it goes straight into the file name, plus ".tavconf".
void TestHeadlessProgram::writeProfile(const QString &name, const QByteArray &content)
{
    // Where the program looks with XDG_DATA_HOME set as runProgram sets it.
    const QString folder = m_dir->filePath(QStringLiteral("data/Tavik/BrontelFFB/profiles"));
    QDir().mkpath(folder);
    QFile f(folder + QLatin1Char('/') + name + QStringLiteral(".tavconf"));
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qWarning("cannot write the profile %s", qPrintable(name));
}

// Rows for the data-driven tests that must behave the same with an offscreen platform and with no
// display at all.
void TestHeadlessProgram::addDisplayColumn()
{
    QTest::addColumn<bool>("display");
    QTest::newRow("offscreen") << true;
    QTest::newRow("no display") << false;
}

Outcome TestHeadlessProgram::runProgram(
    const QStringList &args, bool display, bool unreachableDisplay)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen by default, so no real display is used; removed again below for the no-display and
    // real-X cases.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!display)
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
    if (unreachableDisplay)
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    // A real display from Xvfb replaces the offscreen platform, so the program takes the same path
    // as under a desktop session.
    if (!m_display.isEmpty()) {
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), m_display);
    }
    // The settings the program writes at start stay in the test's own directory.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    process.setProcessEnvironment(env);
    // Only one launch variant applies, checked in this order: size limit, terminal, unprivileged,
    // direct.
    if (!m_fileSizeLimit.isEmpty()) {
        // Writes beyond the limit fail (EFBIG) instead of ending the program.
        process.start(QStringLiteral("/bin/sh"),
            QStringList {QStringLiteral("-c"),
                QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"")
                    .arg(m_fileSizeLimit),
                QStringLiteral(TAVIK_CONFIGURATOR)}
                + args);
    } else if (m_terminal) {
        // script -c takes one command string, so each argument is wrapped in single quotes and an
        // inner ' becomes '\''; e.g. it's turns into 'it'\''s'.
        QStringList quoted {QStringLiteral(TAVIK_CONFIGURATOR)};
        quoted += args;
        for (QString &a : quoted)
            a = QLatin1Char('\'') + a.replace(QLatin1String("'"), QLatin1String("'\\''"))
                + QLatin1Char('\'');
        // -q keeps script quiet, -e returns the child's exit status, and /dev/null takes the
        // typescript; the child's output then arrives on script's standard output, which is why
        // failureBoxOnlyForADesktopStart reads o.out there.
        process.start(QStringLiteral("script"),
            {QStringLiteral("-qec"), quoted.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
    } else if (m_asUser && geteuid() == 0) {
        // Dropping the two capabilities from the bounding and inheritable sets means a root run
        // can no longer bypass file permissions; a run that is not root already lacks them and is
        // started directly.
        process.start(QStringLiteral("setpriv"),
            QStringList {QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
                QStringLiteral("--inh-caps=-dac_override,-dac_read_search"),
                QStringLiteral(TAVIK_CONFIGURATOR)}
                + args);
    } else {
        process.start(QStringLiteral(TAVIK_CONFIGURATOR), args);
    }
    Outcome o;
    // A child that never started gives finished false and status -1.
    if (!process.waitForStarted())
        return o;
    o.finished = process.waitForFinished(m_finishMs);
    // Killed after the timeout, so a hung program fails the test instead of blocking the suite;
    // the status becomes -1 as a kill is no normal exit.
    if (!o.finished) {
        process.kill();
        process.waitForFinished();
    }
    o.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Read after exit, from everything QProcess buffered during the run.
    o.out = process.readAllStandardOutput();
    o.err = process.readAllStandardError();
    return o;
}

void TestHeadlessProgram::missingFile_data()
{
    addDisplayColumn();
}

void TestHeadlessProgram::missingFile()
{
    QFETCH(bool, display);
    // The same message and status are expected with and without a display.
    const Outcome o = runProgram({"-config", m_dir->filePath("absent.tavconf")}, display);
    QVERIFY2(o.finished, "the program did not end by itself");
    QCOMPARE(o.status, 1);
    QVERIFY2(o.err.contains("The config file could not be found!"), o.err.constData());
}

void TestHeadlessProgram::noBase_data()
{
    addDisplayColumn();
}

void TestHeadlessProgram::noBase()
{
    QFETCH(bool, display);
    // TVK-9999 is a serial no base on the bus has; in fact no base was added at all.
    const Outcome o = runProgram({"-revert", "-serial", "TVK-9999"}, display);
    QVERIFY2(o.finished, "the program did not end by itself");
    QCOMPARE(o.status, 1);
    QVERIFY2(o.err.contains("No base found with serial number TVK-9999"), o.err.constData());
    // -config without a base, too.
    const Outcome c = runProgram({"-config", writeFile(R"({"config": {}})")}, display);
    QVERIFY2(c.finished, "the program did not end by itself");
    QCOMPARE(c.status, 1);
    QVERIFY2(c.err.contains("No base found"), c.err.constData());
}

void TestHeadlessProgram::windowRoadWithoutDisplayEndsAtOnce_data()
{
    QTest::addColumn<QStringList>("args");
    // The exact scan takes these to the window road (no file name; "-revert" taken as the
    // serial number); a script must not hang or abort on them.
    QTest::newRow("config without file") << QStringList {"-serial", "TVK-0001", "-config"};
    QTest::newRow("revert as serial") << QStringList {"-serial", "-revert"};
    QTest::newRow("no options") << QStringList {};
}

void TestHeadlessProgram::unreachableDisplay()
{
    // display false removes DISPLAY, then unreachableDisplay sets it again to the missing server.
    const Outcome line = runProgram({"-config", m_dir->filePath("absent.tavconf")}, false, true);
    QVERIFY2(line.finished, "the program did not end by itself");
    QCOMPARE(line.status, 1);
    QVERIFY2(line.err.contains("The config file could not be found!"), line.err.constData());
    // No options is the window road, which must report the missing display instead of aborting.
    const Outcome window = runProgram({}, false, true);
    QVERIFY2(window.finished, "the program did not end by itself");
    QCOMPARE(window.status, 1);
    QVERIFY2(window.err.contains("no display available"), window.err.constData());
}

void TestHeadlessProgram::windowRoadWithoutDisplayEndsAtOnce()
{
    QFETCH(QStringList, args);
    // A base is present, so the zero count below shows the program chose not to touch it.
    const int base = m_bus->addBase(0x2001, QStringLiteral("TVK-0001"));
    QVERIFY(base >= 0);
    const Outcome o = runProgram(args, false);
    QVERIFY2(o.finished, "the program did not end by itself");
    QCOMPARE(o.status, 1);
    QVERIFY2(o.err.contains("no display available"), o.err.constData());
    // The window road never touches USB.
    QCOMPARE(m_bus->vendorRequests(base).size(), 0);
}

void TestHeadlessProgram::appliesFile()
{
    const int base = m_bus->addBase(0x2010, QStringLiteral("TVK-0042"));
    QVERIFY(base >= 0);
    QByteArray expected = m_bus->activeImage(base);
    // The expected image is the current one with just master_gain changed to 33.
    expected[kMasterGain] = char(33);

    const Outcome o = runProgram(
        {"-serial", "TVK-0042", "-config", writeFile(R"({"config": {"master_gain": 33}})")});
    QVERIFY2(o.finished, "the program did not end by itself");
    QVERIFY2(o.status == 0, o.err.constData());
    QCOMPARE(m_bus->activeImage(base), expected);
    // One request more than the single read in refusesValuesOutsideTheirRange, the write itself.
    QCOMPARE(m_bus->vendorRequests(base).size(), 2);
}

void TestHeadlessProgram::refusesValuesOutsideTheirRange()
{
    const int base = m_bus->addBase(0x2010, QStringLiteral("TVK-0042"));
    QVERIFY(base >= 0);
    const QByteArray before = m_bus->activeImage(base);

    // A gain the window's slider cannot show: the whole file is refused, valid values too.
    const Outcome o = runProgram({"-serial", "TVK-0042", "-config",
        writeFile(R"({"config": {"audio_gain": 20, "master_gain": 250}})")});
    QVERIFY2(o.finished, "the program did not end by itself");
    QCOMPARE(o.status, 1);
    QVERIFY2(o.err.contains("Master Gain 250 is outside 0..100%"), o.err.constData());
    QCOMPARE(m_bus->activeImage(base), before);
    // The base was read, never written.
    const auto requests = m_bus->vendorRequests(base);
    // One request: the read.
    QCOMPARE(requests.size(), 1);
}

void TestHeadlessProgram::revert()
{
    const int base = m_bus->addBase(0x2001, QStringLiteral("TVK-0001"));
    QVERIFY(base >= 0);
    QByteArray stored;
    // Changes the active image directly on the emulated base so it differs from the stored one,
    // which -revert must bring back.
    m_bus->withModel(base, [&](FirmwareModel &m) {
        stored = m.storedImage();
        QByteArray changed = stored;
        changed[kMasterGain] = char(5);
        m.applyImage(changed);
    });

    // No -serial: the single base on the bus is used.
    const Outcome o = runProgram({"-revert"});
    QVERIFY2(o.finished, "the program did not end by itself");
    QVERIFY2(o.status == 0, o.err.constData());
    QCOMPARE(m_bus->activeImage(base), stored);
}

void TestHeadlessProgram::configLeavesABackup()
{
    const int base = m_bus->addBase(0x2010, QStringLiteral("TVK-0042"));
    QVERIFY(base >= 0);
    const QByteArray before = m_bus->activeImage(base);
    const Outcome o = runProgram({"-config", writeFile(R"({"config": {"master_gain": 33}})")});
    QVERIFY2(o.status == 0, o.err.constData());
    // Backups go under XDG_DATA_HOME, in a folder named after the base's serial number.
    const QDir folder(m_dir->filePath(QStringLiteral("data/Tavik/BrontelFFB/backups/TVK-0042")));
    const QStringList files = folder.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile f(folder.filePath(files.first()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray backup = f.readAll();
    QVERIFY(backup.contains("\"serial_number\": \"TVK-0042\""));
    // The backup holds the value from before the change; uint8_t makes a byte above 127 print as a
    // positive number.
    QVERIFY(backup.contains(
        QByteArray("\"master_gain\": ") + QByteArray::number(uint8_t(before[kMasterGain]))));
}

void TestHeadlessProgram::dumpAndDiff()
{
    const int base = m_bus->addBase(0x2010, QStringLiteral("TVK-0042"));
    QVERIFY(base >= 0);
    const int gain = uint8_t(m_bus->activeImage(base)[kMasterGain]);

    Outcome o = runProgram({"--dump"});
    QVERIFY2(o.finished && o.status == 0, o.err.constData());
    QVERIFY(o.out.startsWith("{\n  \"config\": {"));
    QVERIFY(o.out.contains("\"serial_number\": \"TVK-0042\""));
    // The trailing comma makes the value match exactly, e.g. 1 does not match within 17.
    QVERIFY(o.out.contains(QByteArray("\"master_gain\": ") + QByteArray::number(gain) + ','));
    const QString dumped = writeFile(o.out);

    o = runProgram({"--diff", dumped});
    QVERIFY2(o.finished && o.status == 0, o.err.constData());
    // Diffing against its own dump finds nothing: status 0 and no output.
    QCOMPARE(o.out, QByteArray());

    // Any value other than the current one: gain 10 gives 11, any other gain gives 10.
    const int other = gain == 10 ? 11 : 10;
    o = runProgram({"-serial", "TVK-0042", "--diff",
        writeFile(QStringLiteral("{\"config\": {\"master_gain\": %1}}").arg(other).toUtf8())});
    QVERIFY2(o.finished, "the program did not end by itself");
    QCOMPARE(o.status, 3);
    QCOMPARE(o.out, QStringLiteral("master_gain: %1 -> %2\n").arg(gain).arg(other).toUtf8());
    // Nothing was written to the base.
    for (const auto &r : m_bus->vendorRequests(base))
        QCOMPARE(int(r.requestType), 0xC0);

    // Wrong usage, refused before anything starts.
    o = runProgram({"--diff"});
    // Status 2 for usage errors, given before any base is looked for.
    QCOMPARE(o.status, 2);
    QVERIFY2(o.err.contains("--diff needs a value: --diff FILE"), o.err.constData());
}

void TestHeadlessProgram::failedDumpKeepsThePreviousFile()
{
    const int base = m_bus->addBase(0x2010, QStringLiteral("TVK-0042"));
    QVERIFY(base >= 0);
    const QString file = m_dir->filePath(QStringLiteral("previous.tavconf"));
    // 300 bytes fit within the small size limit below.
    const QByteArray previous(300, 'p');
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(previous) == previous.size());
    }
    // Room for the small previous file, not for a whole dump.
    m_fileSizeLimit = QStringLiteral("4");
    const Outcome o = runProgram({"--dump", file});
    QVERIFY2(o.finished, "the program did not end by itself");
    QCOMPARE(o.status, 1);
    // The write fails with EFBIG under the limit, and the message names the file.
    QVERIFY2(o.err.contains(QByteArray("Cannot write ") + file.toUtf8()), o.err.constData());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), previous);
    // The previous file is intact and no other file is left beside it; entryList with QDir::Files
    // skips the data and config folders.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
        QStringList(QStringLiteral("previous.tavconf")));
}

void TestHeadlessProgram::dumpWithoutBase()
{
    const Outcome o = runProgram({"--dump", m_dir->filePath("none.tavconf")});
    QVERIFY2(o.finished, "the program did not end by itself");
    QCOMPARE(o.status, 1);
    QVERIFY2(o.err.contains("No base found"), o.err.constData());
    // With no base, the dump file is not even created.
    QVERIFY(!QFile::exists(m_dir->filePath("none.tavconf")));
}

void TestHeadlessProgram::listProfiles()
{
    // No base and no profiles folder: nothing listed, no failure.
    Outcome o = runProgram({"--list-profiles"}, false);
    QVERIFY2(o.finished && o.status == 0, o.err.constData());
    QCOMPARE(o.out, QByteArray());

    writeProfile(QStringLiteral("jet"), R"({"config": {"master_gain": 1}})");
    writeProfile(QStringLiteral("Default"), R"({"config": {"master_gain": 2}})");
    writeProfile(QStringLiteral("Apache AH-64"), R"({"config": {"master_gain": 3}})");
    // "{" alone is not valid JSON.
    writeProfile(QStringLiteral("Broken"), "{");
    o = runProgram({"--list-profiles"}, false);
    QVERIFY2(o.finished && o.status == 0, o.err.constData());
    // Sorted, one per line; the broken one listed too, with a warning on standard error.
    QCOMPARE(o.out, QByteArray("Apache AH-64\nBroken\nDefault\njet\n"));
    QVERIFY2(o.err.contains("\"Broken\" is broken"), o.err.constData());
}

void TestHeadlessProgram::appliesProfile()
{
    const int first = m_bus->addBase(0x2010, QStringLiteral("TVK-0001"));
    const int second = m_bus->addBase(0x2011, QStringLiteral("TVK-0042"));
    QVERIFY(first >= 0 && second >= 0);
    const QByteArray before = m_bus->activeImage(second);
    const QByteArray untouched = m_bus->activeImage(first);
    QByteArray expected = before;
    expected[kMasterGain] = char(44);
    writeProfile(
        QStringLiteral("Ka-50"), R"({"config": {"master_gain": 44}, "programs": ["dcs.exe"]})");

    // -serial picks the second base; the first must stay as it was.
    const Outcome o = runProgram({"--profile", "Ka-50", "-serial", "TVK-0042"}, false);
    QVERIFY2(o.finished, "the program did not end by itself");
    QVERIFY2(o.status == 0, o.err.constData());
    QCOMPARE(m_bus->activeImage(second), expected);
    QCOMPARE(m_bus->activeImage(first), untouched);
    // Backed up first, as -config does.
    const QDir backups(m_dir->filePath(QStringLiteral("data/Tavik/BrontelFFB/backups/TVK-0042")));
    // One backup file for the one apply.
    QCOMPARE(backups.entryList(QDir::Files).size(), 1);
}

void TestHeadlessProgram::refusedProfiles_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("no such profile") << QStringList {"--profile", "Nobody"}
                                     << QByteArray("There is no profile named \"Nobody\"");
    QTest::newRow("broken") << QStringList {"--profile", "Broken"}
                            << QByteArray("\"Broken\" is broken and was not applied");
    // A name with a slash and ".." is refused instead of being taken as a path.
    QTest::newRow("path characters")
        << QStringList {"--profile", "../profiles/Jet"} << QByteArray("is not a profile's name");
    QTest::newRow("with -config") << QStringList {"--profile", "Jet", "-config", "x.tavconf"}
                                  << QByteArray("cannot be combined");
    // 4096 does not fit master_gain; the message names the key.
    QTest::newRow("out of range value")
        << QStringList {"--profile", "Range"} << QByteArray("master_gain");
}

void TestHeadlessProgram::refusedProfiles()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, message);
    const int base = m_bus->addBase(0x2010, QStringLiteral("TVK-0001"));
    QVERIFY(base >= 0);
    const QByteArray before = m_bus->activeImage(base);
    writeProfile(QStringLiteral("Jet"), R"({"config": {"master_gain": 4}})");
    writeProfile(QStringLiteral("Broken"), R"({"config": {"master_gain": "loud"}})");
    writeProfile(QStringLiteral("Range"), R"({"config": {"master_gain": 4096}})");

    const Outcome o = runProgram(args, false);
    QVERIFY2(o.finished, "the program did not end by itself");
    QCOMPARE(o.status, 1);
    // Each row fails with status 1 and its own message, and the base keeps its image.
    QVERIFY2(o.err.contains(message), o.err.constData());
    QCOMPARE(m_bus->activeImage(base), before);
    // Reads are allowed, as the range case reads the base first; no request may be a write.
    for (const auto &r : m_bus->vendorRequests(base))
        QCOMPARE(int(r.requestType), 0xC0);
}

void TestHeadlessProgram::quietSuccess()
{
    const int base = m_bus->addBase(0x2010, QStringLiteral("TVK-0042"));
    QVERIFY(base >= 0);
    const QString file = writeFile(R"({"config": {"master_gain": 33}})");

    // One line of result, naming the file, the base and the backup; no diagnostics.
    Outcome o = runProgram({"-config", file});
    QVERIFY2(o.finished && o.status == 0, o.err.constData());
    // Exactly one line on standard error: the result.
    QCOMPARE(o.err.count('\n'), 1);
    QVERIFY2(o.err.startsWith("Applied " + file.toUtf8() + " to the base TVK-0042 (backup: "),
        o.err.constData());
    QCOMPARE(o.out, QByteArray());

    o = runProgram({"-revert"});
    QVERIFY2(o.finished && o.status == 0, o.err.constData());
    QCOMPARE(o.err, QByteArray("Reverted the base TVK-0042 to its stored configuration\n"));

    // The data on standard output, nothing on standard error.
    o = runProgram({"--dump"});
    QVERIFY2(o.finished && o.status == 0, o.err.constData());
    QCOMPARE(o.err, QByteArray());
    QVERIFY(o.out.startsWith("{"));
    // After the revert the base differs from the file: the differences on standard output.
    o = runProgram({"--diff", file});
    QVERIFY(o.finished);
    QCOMPARE(o.status, 3);
    QVERIFY(o.out.startsWith("master_gain: "));
    QCOMPARE(o.err, QByteArray());
}

void TestHeadlessProgram::verboseBringsTheDiagnosticsBack()
{
    const int base = m_bus->addBase(0x2010, QStringLiteral("TVK-0042"));
    QVERIFY(base >= 0);
    const QString file = writeFile(R"({"config": {"master_gain": 33}})");
    for (const char *option : {"-v", "--verbose"}) {
        const Outcome o = runProgram({option, "-config", file});
        QVERIFY2(o.finished && o.status == 0, o.err.constData());
        // The handle libusb gave, not a null pointer.
        const QRegularExpression found(QStringLiteral("Found usb dev (0x[0-9a-f]+)"));
        const QRegularExpressionMatch m = found.match(QString::fromLocal8Bit(o.err));
        QVERIFY2(m.hasMatch(), o.err.constData());
        QVERIFY2(m.captured(1) != QLatin1String("0x0"), o.err.constData());
        QVERIFY2(o.err.contains("master_gain"), o.err.constData());
        // More than ten lines, against the single line of a quiet run.
        QVERIFY(o.err.count('\n') > 10);
    }
    // So do the usual logging rules.
    qputenv("QT_LOGGING_RULES", "default.debug=true");
    const Outcome o = runProgram({"-config", file});
    qunsetenv("QT_LOGGING_RULES");
    QVERIFY2(o.finished && o.status == 0, o.err.constData());
    QVERIFY2(o.err.contains("Found usb dev 0x"), o.err.constData());
    QVERIFY2(o.err.contains("master_gain"), o.err.constData());
}

void TestHeadlessProgram::unwritableBackupRefusesToWrite()
{
    const int base = m_bus->addBase(0x2010, QStringLiteral("TVK-0042"));
    QVERIFY(base >= 0);
    const QByteArray before = m_bus->activeImage(base);
    const QString file = writeFile(R"({"config": {"master_gain": 33}})");
    // A read-only data folder: the backup cannot be written.
    const QString data = m_dir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    // Read and execute only: the program can enter the folder but not create the backup files.
    QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));
    // As root the folder mode alone would not stop writes; m_asUser removes that power.
    m_asUser = true;

    Outcome o = runProgram({"-config", file});
    QVERIFY2(o.finished, "the program did not end by itself");
    // Status 4 is the refused backup, distinct from other failures.
    QCOMPARE(o.status, 4);
    QVERIFY2(o.err.contains("Cannot back up the base's configuration, so nothing was written "
                            "to the base: "),
        o.err.constData());
    QVERIFY2(o.err.contains("--no-backup"), o.err.constData());
    QCOMPARE(m_bus->activeImage(base), before);
    QCOMPARE(m_bus->vendorRequests(base).size(), 1); // the read only

    // --no-backup accepts the risk; the write goes ahead with a note on standard error.
    o = runProgram({"-config", file, "--no-backup"});
    QVERIFY2(o.finished && o.status == 0, o.err.constData());
    QVERIFY2(o.err.contains("No backup of the base's configuration: "), o.err.constData());
    QVERIFY2(o.err.contains("Applied "), o.err.constData());
    QCOMPARE(uint8_t(m_bus->activeImage(base)[kMasterGain]), uint8_t(33));
}

void TestHeadlessProgram::severalBasesNoteTheChoice()
{
    const int first = m_bus->addBase(0x2010, QStringLiteral("TVK-0001"));
    const int second = m_bus->addBase(0x2011, QStringLiteral("TVK-0002"));
    QVERIFY(first >= 0 && second >= 0);
    // No -serial with two bases: one is chosen and the other noted.
    Outcome o = runProgram({"--dump"});
    QVERIFY2(o.finished && o.status == 0, o.err.constData());
    // The first base of the bus stays the choice; the note says which and that there are
    // others.
    const QRegularExpression serial(QStringLiteral("\"serial_number\": \"(TVK-000[12])\""));
    // Which of the two is chosen is read from the dump rather than assumed.
    const QString chosen = serial.match(QString::fromUtf8(o.out)).captured(1);
    QVERIFY2(!chosen.isEmpty(), o.out.constData());
    QCOMPARE(o.err,
        QStringLiteral("Using the base %1; 1 other base(s) attached, choose one with -serial "
                       "NUMBER\n")
            .arg(chosen)
            .toUtf8());
    // Whichever base was not chosen is then asked for by serial.
    const QString other = chosen.endsWith(QLatin1Char('1')) ? QStringLiteral("TVK-0002")
                                                            : QStringLiteral("TVK-0001");
    o = runProgram({"-serial", other, "--dump"});
    QVERIFY2(o.finished && o.status == 0, o.err.constData());
    QCOMPARE(serial.match(QString::fromUtf8(o.out)).captured(1), other);
    // With -serial given, no note.
    QCOMPARE(o.err, QByteArray());
}

void TestHeadlessProgram::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("headline"); // %1: the path
    QTest::newRow("folder") << "folder"
                            << "%1 is a folder, not a configuration file";
    QTest::newRow("fifo") << "fifo"
                          << "%1 is a pipe (FIFO), not a configuration file";
    QTest::newRow("device") << "device"
                            << "%1 is a device, not a configuration file";
    // A regular file with no permission bits, read by a child without the power to ignore them.
    QTest::newRow("unreadable") << "unreadable"
                                << "Cannot read %1: Permission denied";
}

void TestHeadlessProgram::notARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, headline);
    const int base = m_bus->addBase(0x2010, QStringLiteral("TVK-0042"));
    QVERIFY(base >= 0);
    QString path = m_dir->filePath(kind);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("fifo")) {
        // A FIFO would block a plain open for reading until a writer came; the program must refuse
        // it before reading.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        // /dev/null is a character device every Linux system has.
        path = QStringLiteral("/dev/null");
    } else {
        writeFile(R"({"config": {"master_gain": 33}})");
        path = m_dir->filePath(QStringLiteral("profile.tavconf"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        m_asUser = true;
    }
    // -config and --diff both take a file and must refuse it the same way.
    for (const char *option : {"-config", "--diff"}) {
        const Outcome o = runProgram({option, path});
        QVERIFY2(o.finished, "the program did not end by itself (a FIFO read would block)");
        QCOMPARE(o.status, 1);
        // Only the first line is checked, as further lines may follow it.
        const QByteArray firstLine = o.err.left(o.err.indexOf('\n'));
        QVERIFY2(firstLine.startsWith(headline.arg(path).toUtf8()), o.err.constData());
    }
    // Nothing was read from or written to the base.
    QCOMPARE(m_bus->vendorRequests(base).size(), 0);
}

void TestHeadlessProgram::unknownOptionIsRefused()
{
    const int base = m_bus->addBase(0x2010, QStringLiteral("TVK-0042"));
    QVERIFY(base >= 0);
    // A value missing is wrong usage too.
    const Outcome noName = runProgram({"--profile"});
    QCOMPARE(noName.status, 2);
    QVERIFY2(noName.err.startsWith("tavik-configurator: option --profile needs a value"),
        noName.err.constData());
    // A misspelling, the unsupported = form, and a two-dash spelling of -config.
    for (const char *typo : {"--dunp", "--diff=x.tavconf", "--config"}) {
        // -revert comes first, so a typo must still stop the run before any revert.
        const Outcome o = runProgram({"-revert", typo});
        QVERIFY2(o.finished, "the program did not end by itself");
        QCOMPARE(o.status, 2);
        QVERIFY2(o.err.startsWith(QByteArray("tavik-configurator: unknown option ") + typo),
            o.err.constData());
        QCOMPARE(o.out, QByteArray());
    }
    // Without a display, too: no "no display" message, no window attempt.
    const Outcome o = runProgram({"--dunp"}, false);
    QCOMPARE(o.status, 2);
    QVERIFY2(!o.err.contains("display"), o.err.constData());
    // Neither the typos nor the missing value led to any USB request.
    QCOMPARE(m_bus->vendorRequests(base).size(), 0);
}

void TestHeadlessProgram::failureBoxOnlyForADesktopStart()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("needs Xvfb and script");
    // A real X display, as under a desktop session or ssh -X.
    QProcess xvfb;
    // -displayfd 1 makes Xvfb pick a free display number and write it on its standard output
    // followed by a newline; -nolisten tcp keeps it local.
    xvfb.start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("800x600x24")});
    QVERIFY(xvfb.waitForStarted());
    // Stops Xvfb on every way out of the test, failed checks included, killing it if terminate is
    // not enough.
    auto stop = qScopeGuard([&xvfb] {
        xvfb.terminate();
        if (!xvfb.waitForFinished(5000))
            xvfb.kill();
        xvfb.waitForFinished(5000);
    });
    QByteArray number;
    QDeadlineTimer deadline(20000);
    // Waits up to 20 s in total for the display number's line to arrive.
    while (!number.contains('\n') && !deadline.hasExpired() && xvfb.waitForReadyRead(1000))
        number += xvfb.readAllStandardOutput();
    QVERIFY2(number.contains('\n'), "Xvfb did not start");
    // The X display name is the number after a colon, e.g. ":5".
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    const QStringList missing {"-config", m_dir->filePath("absent.tavconf")};

    // From a terminal: the message there, no box to wait on.
    m_terminal = true;
    Outcome o = runProgram(missing);
    QVERIFY2(o.finished, "a box kept the program from ending");
    QCOMPARE(o.status, 1);
    QVERIFY2(o.out.contains("The config file could not be found!"), o.out.constData());
    m_terminal = false;

    // --no-dialog: the same without a terminal (a user timer, a desktop script).
    o = runProgram(missing + QStringList {"--no-dialog"});
    QVERIFY2(o.finished, "a box kept the program from ending");
    QCOMPARE(o.status, 1);
    QVERIFY2(o.err.contains("The config file could not be found!"), o.err.constData());

    // Started from the desktop: the message also waits in its box until someone answers it.
    m_finishMs = 5000;
    o = runProgram(missing);
    QVERIFY2(!o.finished, "no box was shown to the desktop user");
    QVERIFY2(o.err.contains("The config file could not be found!"), o.err.constData());
}

void TestHeadlessProgram::trayRunsTheSwitching()
{
    const int base = m_bus->addBase(0x2010, QStringLiteral("TVK-0042"));
    QVERIFY(base >= 0);
    // A name unique to this test process, e.g. pid 1234567 gives tvktray34567, so no other running
    // program matches the profile.
    const QString game
        = QStringLiteral("tvktray%1").arg(QCoreApplication::applicationPid() % 100000);
    const QString gamePath = m_dir->filePath(game);
    // The symlink makes /bin/sleep run under the game's name.
    QVERIFY(QFile::link(QStringLiteral("/bin/sleep"), gamePath));
    writeProfile(QStringLiteral("Default"), R"({"config": {"master_gain": 11}})");
    writeProfile(QStringLiteral("Jet"),
        QStringLiteral(R"({"config": {"master_gain": 44}, "programs": ["%1"]})")
            .arg(game)
            .toUtf8());

    // The program in the tray, its USB calls reaching this test's base through umockdev.
    QProcess tray;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    tray.setProcessEnvironment(env);
    // Its log, kept as it comes, so that a failure shows what the tray did.
    QByteArray log;
    // Collected as it comes, as the tray keeps running and the buffer is checked only at the end.
    connect(&tray, &QProcess::readyReadStandardError, this,
        [&] { log += tray.readAllStandardError(); });
    tray.start(QStringLiteral(TAVIK_CONFIGURATOR), {QStringLiteral("--tray")});
    QVERIFY(tray.waitForStarted());
    // The base's current master_gain as an unsigned byte: 44 under Jet, 11 under Default.
    auto gain = [&] { return int(uint8_t(m_bus->activeImage(base).at(kMasterGain))); };
    // Only the last 3000 bytes, enough to show what the tray did last.
    auto trayLog = [&] { return QByteArray("tray log: ") + log.right(3000); };

    // A second start finds it running and ends at once.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_dir->filePath("data")), 10000);
    QTest::qWait(1500);
    const Outcome second = runProgram({"--tray"});
    QVERIFY2(second.finished && second.status == 0, second.err.constData());
    QVERIFY2(second.out.contains("running already"), second.out.constData());

    QProcess gameProcess;
    // sleep 60 keeps the game running for longer than the wait for the switch.
    gameProcess.start(gamePath, {QStringLiteral("60")});
    QVERIFY(gameProcess.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(gain() == 44, trayLog().constData(), 30000);
    // Killing the game is its end; the tray must switch back to Default.
    gameProcess.kill();
    QVERIFY(gameProcess.waitForFinished(5000));
    QTRY_VERIFY2_WITH_TIMEOUT(gain() == 11, trayLog().constData(), 30000);

    // Backed up before each switch, in the user's backup folder.
    const QDir backups(m_dir->filePath(QStringLiteral("data/Tavik/BrontelFFB/backups/TVK-0042")));
    QVERIFY(backups.entryList(QDir::Files).size() >= 1);

    // A normal exit after terminate shows the tray handles the signal and ends on its own.
    tray.terminate();
    QVERIFY(tray.waitForFinished(10000));
    QCOMPARE(tray.exitStatus(), QProcess::NormalExit);
    // What the tray wrote after the last readyRead signal.
    log += tray.readAllStandardError();
    QVERIFY2(log.contains("Profile \"Jet\" applied"), trayLog().constData());
}

QTEST_GUILESS_MAIN(TestHeadlessProgram)
#include "tst_headlessprogram.moc"
