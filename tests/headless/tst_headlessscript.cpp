// The script options --dump and --diff, and the backup a -config makes, over the real libusb
// against simulated bases on an emulated USB bus (umockdev).
#include "usbbasefixture.h"

#include "backupstore.h"
#include "configfile.h"
#include "configsnapshot.h"
#include "deviceconfig.h"
#include "firmwaremodel.h"
#include "headlesscmdlineprocessor.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMasterGain = 17; // byte offset of master_gain in the image
constexpr int kSpringLpf = 215;
constexpr int kConfigName = 165;
// Fixed time handed to both the processor (setDumpDate) and documentOf, so a dump and its expected
// document can be compared byte for byte.
const QDateTime kDate(QDate(2026, 12, 11), QTime(15, 0, 0));

// Returns the default image with master_gain set to the given value, spring_lpf set to 123 and the
// name "Day". Each base then differs from the default and from the other bases, so a dump taken
// from the wrong source would not match.
QByteArray distinctiveImage(int gain)
{
    QByteArray image = FirmwareModel::defaultImage();
    image[kMasterGain] = char(gain);
    image[kSpringLpf] = char(123);
    const QByteArray name("Day");
    // The name field takes 20 bytes: the name's characters come first and the rest of the field is
    // filled with NULs, so nothing from the default name is left in it.
    for (int i = 0; i < 20; ++i)
        image[kConfigName + i] = i < name.size() ? name[i] : '\0';
    return image;
}

// Builds the expected document the way a dump should: the image is loaded into a DeviceConfig and
// serialised with the given serial and kDate.
QByteArray documentOf(const QByteArray &image, const QString &serial)
{
    DeviceConfig config;
    config.loadImage(image);
    return QByteArray::fromStdString(configToJson(config, serial, kDate));
}

} // namespace

class TestHeadlessScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void dumpWritesTheBaseConfiguration_data();
    void dumpWritesTheBaseConfiguration();
    void dumpReplacesAFileWhole();
    void dumpToAnUnwritablePathFails();
    void dumpIntoAFifoOrADevice();
    void diff_data();
    void diff();
    void badDiffFileTouchesNoBase();
    void configBacksUpTheBaseFirst();
    void configWithAFifoAmongTheBackups();

private:
    int addBase(uint16_t product, const QString &serial, int gain);
    QString writeFile(const QString &name, const QByteArray &content);
    // Runs the processor; returns the thrown message (empty when none).
    QString run(const QStringList &args, int *exitCode = nullptr);

    // Each of these is rebuilt in init and dropped in cleanup, so every test starts with an empty
    // bus, a new temporary folder and no backups.
    std::unique_ptr<UsbBaseFixture> m_bus;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BackupStore> m_backups;
    QByteArray m_output;
};

void TestHeadlessScript::initTestCase()
{
    // Turns off default debug output so the log shows only warnings and test results.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestHeadlessScript::init()
{
    m_bus = std::make_unique<UsbBaseFixture>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The backup store lives inside the temporary folder, so any backups a test makes are removed
    // with that folder.
    m_backups = std::make_unique<BackupStore>(m_dir->filePath(QStringLiteral("backups")));
    m_output.clear();
}

void TestHeadlessScript::cleanup()
{
    m_bus.reset();
    // The store is dropped before the folder it points into is deleted.
    m_backups.reset();
    m_dir.reset();
}

// Returns the base's index on the bus, or -1 when the model rejects the image; callers check for a
// value of at least 0 before using it.
int TestHeadlessScript::addBase(uint16_t product, const QString &serial, int gain)
{
    const int base = m_bus->addBase(product, serial);
    bool applied = false;
    m_bus->withModel(
        base, [&](FirmwareModel &m) { applied = m.applyImage(distinctiveImage(gain)); });
    return applied ? base : -1;
}

QString TestHeadlessScript::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

QString TestHeadlessScript::run(const QStringList &args, int *exitCode)
{
    HeadlessCmdLineProcessor processor;
    // A short timeout keeps any USB wait in these tests brief.
    processor.setTimeoutMs(250);
    processor.setBackupStore(m_backups.get());
    processor.setDumpDate(kDate);
    QBuffer output(&m_output);
    // Append mode adds each run's output to m_output, so output from several runs in one test
    // builds up in a single buffer.
    output.open(QIODevice::WriteOnly | QIODevice::Append);
    processor.setOutput(&output);
    // parseArguments expects a program name as the first element, as a real argv has.
    QStringList argv {QStringLiteral("tavik-configurator")};
    argv += args;
    try {
        // A false return means the arguments asked for no headless work. The method returns a
        // non-empty string in that case, so a test that expects an empty string fails.
        if (!processor.process(HeadlessCmdLineProcessor::parseArguments(argv)))
            return QStringLiteral("(no headless work)");
        if (exitCode)
            *exitCode = processor.exitCode();
    } catch (const QString &message) {
        // The exit code is read even when the processor throws, because the failure tests check
        // the status that goes with the message.
        if (exitCode)
            *exitCode = processor.exitCode();
        return message;
    }
    return QString();
}

void TestHeadlessScript::dumpWritesTheBaseConfiguration_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("toFile");
    // Rows put the options in different orders and use the bare flag, "-" and a file path as dump
    // targets. This shows that the serial picks the base no matter where it appears.
    QTest::newRow("stdout, first base") << QStringList {"--dump", "-serial", "TVK-A"} << 0 << false;
    QTest::newRow("dash, second base")
        << QStringList {"-serial", "TVK-B", "--dump", "-"} << 1 << false;
    QTest::newRow("file, second base")
        << QStringList {"--dump", "@FILE", "-serial", "TVK-B"} << 1 << true;
}

void TestHeadlessScript::dumpWritesTheBaseConfiguration()
{
    QFETCH(QStringList, args);
    QFETCH(int, chosen);
    QFETCH(bool, toFile);
    const int bases[2] = {
        addBase(0x2000, QStringLiteral("TVK-A"), 11), addBase(0x2055, QStringLiteral("TVK-B"), 22)};
    QVERIFY(bases[0] >= 0 && bases[1] >= 0);
    const QString file = m_dir->filePath(QStringLiteral("dump.tavconf"));
    // @FILE is replaced by the test folder's path, which the data function cannot know.
    args.replaceInStrings(QStringLiteral("@FILE"), file);

    int exit = -1;
    QCOMPARE(run(args, &exit), QString());
    QCOMPARE(exit, 0);
    const int base = bases[chosen];
    const QByteArray expected = documentOf(
        m_bus->activeImage(base), chosen ? QStringLiteral("TVK-B") : QStringLiteral("TVK-A"));
    if (toFile) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), expected);
        QVERIFY(m_output.isEmpty());
    } else {
        QCOMPARE(m_output, expected);
    }
    // One read, nothing written; the other base untouched.
    QCOMPARE(m_bus->vendorRequests(base).size(), 1);
    QCOMPARE(int(m_bus->vendorRequests(base).first().requestType), 0xC0);
    QCOMPARE(m_bus->vendorRequests(bases[1 - chosen]).size(), 0);
    // A dump makes no backup for either base.
    QVERIFY(m_backups->list(QStringLiteral("TVK-A")).isEmpty());
    QVERIFY(m_backups->list(QStringLiteral("TVK-B")).isEmpty());
}

void TestHeadlessScript::dumpReplacesAFileWhole()
{
    const int base = addBase(0x2001, QStringLiteral("TVK-1"), 44);
    QVERIFY(base >= 0);
    // The old content is 50000 bytes, far larger than a document. If the file were not cut to
    // length, leftover 'x' bytes would make the comparison fail.
    const QString file = writeFile(QStringLiteral("old.tavconf"), QByteArray(50000, 'x'));
    QCOMPARE(run({"--dump", file}), QString());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), documentOf(m_bus->activeImage(base), QStringLiteral("TVK-1")));
}

void TestHeadlessScript::dumpToAnUnwritablePathFails()
{
    QVERIFY(addBase(0x2001, QStringLiteral("TVK-1"), 44) >= 0);
    // A folder of that name, and a path below a file: neither can take the dump.
    const QString folder = m_dir->filePath(QStringLiteral("taken.tavconf"));
    // The folder holds a subfolder, so it cannot be replaced by a plain remove-and-rename. The
    // check afterwards shows it was left as it was.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/inside")));
    const QString blocker = writeFile(QStringLiteral("plain"), "keep me");
    // The second path goes through a plain file as if it were a folder, so the path cannot be
    // created at all.
    for (const QString &path : {folder, blocker + QStringLiteral("/dump.tavconf")}) {
        const QString message = run({"--dump", path});
        QVERIFY2(message.startsWith(QStringLiteral("Cannot write ") + path), qPrintable(message));
    }
    QVERIFY(QFileInfo(folder + QStringLiteral("/inside")).isDir());
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

void TestHeadlessScript::dumpIntoAFifoOrADevice()
{
    // A script's reader at the other end of a FIFO gets the whole document; the FIFO stays.
    const int base = addBase(0x2001, QStringLiteral("TVK-1"), 44);
    QVERIFY(base >= 0);
    const QString fifo = m_dir->filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess reader;
    // cat is started first so that it opens the FIFO for reading; otherwise, opening the FIFO to
    // write the dump would block.
    reader.start(QStringLiteral("cat"), {fifo});
    QVERIFY(reader.waitForStarted(10000));
    QCOMPARE(run({"--dump", fifo}), QString());
    const bool finished = reader.waitForFinished(20000);
    if (!finished)
        reader.kill();
    QVERIFY(finished);
    QCOMPARE(reader.readAllStandardOutput(),
        documentOf(m_bus->activeImage(base), QStringLiteral("TVK-1")));
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    // Only the FIFO remains in the folder: no temporary or replacement file is left beside it.
    QCOMPARE(QDir(m_dir->path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList(QStringLiteral("pipe")));

    // A character device is written into as well.
    QCOMPARE(run({"--dump", "/dev/null"}), QString());
    QCOMPARE(::stat("/dev/null", &st), 0);
    // After the write, /dev/null is still a character device, not a regular file that took its
    // place.
    QVERIFY(S_ISCHR(st.st_mode));
}

void TestHeadlessScript::diff_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QByteArray>("printed");
    // The base is set up with master_gain 55, spring_lpf_hz 123 and the name "Day". When every
    // value in the file matches, the exit status is 0 and nothing is printed.
    QTest::newRow("same values") << QByteArray(
        R"({"config": {"master_gain": 55, "spring_lpf_hz": 123}})")
                                 << 0 << QByteArray();
    // Parameters the file leaves out are not compared.
    QTest::newRow("unnamed are no difference")
        << QByteArray(R"({"config": {}})") << 0 << QByteArray();
    // All three given values differ here. The output lists master_gain, config_name, spring_lpf_hz
    // in that order, not in the file's order, and each line has the form "name: base -> file".
    QTest::newRow("two differ") << QByteArray(R"({"config": {"spring_lpf_hz": 7, "master_gain": 56,
            "config_name": "Night"}})")
                                << 3
                                << QByteArray(
                                       "master_gain: 55 -> 56\nconfig_name: \"Day\" -> \"Night\"\n"
                                       "spring_lpf_hz: 123 -> 7\n");
    // 1.0 is read as the whole number 1. Only the value that differs is printed, and one
    // difference is enough for exit status 3.
    QTest::newRow("one of three") << QByteArray(R"({"config": {"spring_lpf_hz": 123,
            "master_gain": 1.0, "config_name": "Day"}})")
                                  << 3 << QByteArray("master_gain: 55 -> 1\n");
}

void TestHeadlessScript::diff()
{
    QFETCH(QByteArray, file);
    QFETCH(int, exit);
    QFETCH(QByteArray, printed);
    const int base = addBase(0x2010, QStringLiteral("TVK-7"), 55);
    QVERIFY(base >= 0);
    const QByteArray before = m_bus->activeImage(base);
    int status = -1;
    QCOMPARE(
        run({"--diff", writeFile(QStringLiteral("f.tavconf"), file), "-serial", "TVK-7"}, &status),
        QString());
    QCOMPARE(status, exit);
    QCOMPARE(m_output, printed);
    // --diff must leave the base's image unchanged and make only the single read request.
    QCOMPARE(m_bus->activeImage(base), before);
    QCOMPARE(m_bus->vendorRequests(base).size(), 1);
}

void TestHeadlessScript::badDiffFileTouchesNoBase()
{
    const int base = addBase(0x2010, QStringLiteral("TVK-7"), 55);
    QVERIFY(base >= 0);
    const QString message
        = run({"--diff", writeFile(QStringLiteral("bad.tavconf"), "{\"config\": 1}")});
    QVERIFY2(message.startsWith(QStringLiteral("Unable to parse configuration file!")),
        qPrintable(message));
    const QString missing = run({"--diff", m_dir->filePath(QStringLiteral("absent.tavconf"))});
    QVERIFY2(missing.contains(QStringLiteral("Cannot read")), qPrintable(missing));
    // Neither a bad file nor a missing one leads to any request to the base, or to any output.
    QCOMPARE(m_bus->vendorRequests(base).size(), 0);
    QVERIFY(m_output.isEmpty());
}

void TestHeadlessScript::configBacksUpTheBaseFirst()
{
    const int base = addBase(0x2000, QStringLiteral("TVK-0042"), 66);
    QVERIFY(base >= 0);
    const QByteArray before = m_bus->activeImage(base);
    const QString file
        = writeFile(QStringLiteral("p.tavconf"), R"({"config": {"master_gain": 9}})");
    QCOMPARE(run({"-config", file}), QString());
    QVector<BackupStore::Entry> backups = m_backups->list(QStringLiteral("TVK-0042"));
    QCOMPARE(backups.size(), 1);
    DeviceConfig expected;
    expected.loadImage(before);
    // The first backup holds the image from before the write, so it has gain 66, not the 9 that
    // was written.
    QVERIFY(backups.first().snapshot == ConfigSnapshot::fromConfig(expected));
    QCOMPARE(int(uint8_t(m_bus->activeImage(base)[kMasterGain])), 9);

    // The next -config backs up the image it changes (master_gain 9), not the first again.
    QCOMPARE(run({"-config",
                 writeFile(QStringLiteral("q.tavconf"), R"({"config": {"master_gain": 8}})")}),
        QString());
    backups = m_backups->list(QStringLiteral("TVK-0042"));
    QCOMPARE(backups.size(), 2);
    // After the second run there are two backups, and the first entry holds master_gain 9, the
    // value the second run overwrote. The list therefore puts the newest entry first.
    QCOMPARE(
        backups.first().snapshot.json(findConfigParameter("master_gain")->index), QByteArray("9"));

    // A backup that cannot be written stops the script before the base is written, with its
    // own exit status; --no-backup writes the base anyway.
    QVERIFY(QFile::remove(backups.first().path) && QFile::remove(backups.last().path));
    QVERIFY(QDir().rmdir(m_backups->folder(QStringLiteral("TVK-0042"))));
    // A plain file now takes the place of the serial's backup folder, so the store cannot write
    // there.
    writeFile(QStringLiteral("backups/TVK-0042"), "in the way");
    int status = 0;
    const QString refused = run({"-config", file}, &status);
    QVERIFY2(refused.startsWith(QStringLiteral("Cannot back up the base's configuration")),
        qPrintable(refused));
    // The refused run gives exit status 4, and the base keeps the 8 from the last run that
    // succeeded.
    QCOMPARE(status, 4);
    QCOMPARE(int(uint8_t(m_bus->activeImage(base)[kMasterGain])), 8);
    QCOMPARE(run({"-config", file, "--no-backup"}, &status), QString());
    QCOMPARE(status, 0);
    // With --no-backup, the same file is applied even though the folder is still blocked.
    QCOMPARE(int(uint8_t(m_bus->activeImage(base)[kMasterGain])), 9);
}

void TestHeadlessScript::configWithAFifoAmongTheBackups()
{
    // A link to a FIFO named like a backup: the backup before -config reads the folder
    // without waiting on it, and the script goes on.
    const int base = addBase(0x2000, QStringLiteral("TVK-0042"), 66);
    QVERIFY(base >= 0);
    const QString folder = m_backups->folder(QStringLiteral("TVK-0042"));
    QVERIFY(QDir().mkpath(folder));
    const QString fifo = m_dir->filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The link's name follows the same pattern as real backup files, so the store treats it as one
    // of the serial's backups.
    QCOMPARE(
        ::symlink(QFile::encodeName(fifo).constData(),
            QFile::encodeName(folder + QStringLiteral("/2026-12-11_150000.tavconf")).constData()),
        0);
    const QString file
        = writeFile(QStringLiteral("p.tavconf"), R"({"config": {"master_gain": 9}})");
    QCOMPARE(run({"-config", file}), QString());
    QCOMPARE(m_backups->list(QStringLiteral("TVK-0042")).size(), 1);
    // The script went on past the FIFO link and wrote the base.
    QCOMPARE(int(uint8_t(m_bus->activeImage(base)[kMasterGain])), 9);
}

QTEST_GUILESS_MAIN(TestHeadlessScript)
#include "tst_headlessscript.moc"
