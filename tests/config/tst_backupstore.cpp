// Configuration snapshots (canonical values, differences, display units) and the automatic
// backup folder: naming, skipping identical backups, keeping the newest, entries that are not
// this base's backups (FIFOs and links among them), two processes backing up at once, any
// number of backups in one second, and names read in two time zones.

#include "backupstore.h"
#include "configfile.h"
#include "configsnapshot.h"
#include "configtestutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Built without a time spec, so it is a local time. Tests derive later or earlier times from it
// with addSecs. backupName turns it into UTC, so the expected file names depend on the zone the
// test runs in, while the times returned by list() are compared as instants.
const QDateTime kStart(QDate(2026, 12, 11), QTime(14, 15, 0));

// Every snapshot made here differs from the others only in master gain. Two calls with the same
// gain therefore compare equal, which is what decides whether a write counts as Unchanged.
// bringIntoRange runs first so the written file passes the import's range checks.
ConfigSnapshot snapshotWithGain(int gain)
{
    DeviceConfig config;
    bringIntoRange(config); // as a base's values are, so that the file can be imported
    config.set_master_gain(uint8_t(gain));
    return ConfigSnapshot::fromConfig(config);
}

// A file that cannot be opened reads as an empty array. Every expected content in these tests is
// non-empty, so a removed file never compares equal to its original content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns true only when the file opened and every byte was written; a short write returns false.
// The QFile closes and flushes when it goes out of scope.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Returns only file entries (folders are left out), sorted by name, so the result can be compared
// with an exact list.
QStringList fileNames(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// The name a backup made at time t gets: its UTC time.
QString backupName(const QDateTime &t, int sequence = 1)
{
    // For example, sequence 1 or anything below it gives "<stamp>Z.tavconf", and sequence 3 gives
    // "<stamp>Z_3.tavconf". The first backup of a second carries no number.
    const QString stamp = t.toUTC().toString(QStringLiteral("yyyy-MM-dd_hhmmss")) + 'Z';
    return sequence <= 1 ? stamp + QStringLiteral(".tavconf")
                         : QStringLiteral("%1_%2.tavconf").arg(stamp).arg(sequence);
}

// Sets the process's time zone for as long as it lives.
class TimeZone
{
public:
    // Remembers whether TZ was set and what it held, so the destructor can restore that exact
    // state. tzset makes the C library re-read TZ right away rather than at its next conversion.
    explicit TimeZone(const char *zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Removes TZ when it was not set before, instead of leaving an empty value. Later tests then
    // see the zone they started with.
    ~TimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestBackupStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The configuration meta types are registered once, before any snapshot or document is built.
    // backupwriter does the same at its start.
    void initTestCase() { registerConfigMetaTypes(); }

    void snapshotDocumentIsTheExport();
    void documentIsCanonicalised();
    void badDocumentsAreRefused_data();
    void badDocumentsAreRefused();
    void differencesOfAPartialFile();
    void applyGoesThroughTheSetters();
    void buttonMapAndMasksReadBack();
    void displayUnits_data();
    void displayUnits();

    void folderNames_data();
    void folderNames();
    void writesAnImportableFile();
    void identicalBackupIsNotRepeated();
    void sameSecondGetsASequence();
    void keepsTheNewestHundred();
    void foreignFilesAreReportedAndKept();
    void strangeEntriesAreSkippedWithoutBlocking_data();
    void strangeEntriesAreSkippedWithoutBlocking();
    void twoProcessesKeepEveryBackup();
    void anyNumberOfBackupsInOneSecond();
    void namesReadInTwoTimeZones();
    void unwritableFolderIsReported();
};

// Uses values unlike the defaults: a name, a negative coefficient, a 48-bit mask pattern and a
// curve with one point moved. If the snapshot's document matches configToJson for the same serial
// and time, then any difference in one of these values would show.
void TestBackupStore::snapshotDocumentIsTheExport()
{
    QuietLog quiet;
    DeviceConfig config;
    config.setFirmware(QStringLiteral("1.2.3"));
    config.set_config_name(DeviceName::fromString(QStringLiteral("Evening")));
    config.set_default_spring_coef_pos_x(-1234);
    config.set_button_inv_mask(0xA5A5A5A5A5A5ULL);
    DeviceMappingData curve;
    curve.x[1] = -50;
    config.set_damper_mapping_y(curve);
    const ConfigSnapshot s = ConfigSnapshot::fromConfig(config);
    // A snapshot taken from a whole configuration names every parameter.
    QVERIFY(s.isComplete());
    QCOMPARE(s.toDocument(QStringLiteral("TVK-7"), kStart),
        configToJson(config, QStringLiteral("TVK-7"), kStart));
    QCOMPARE(s.configName(), QStringLiteral("Evening"));

    // A default snapshot is the target that fromDocument fills. Comparing it with s checks that
    // parsing restores every value, plus the serial number and firmware version carried in the
    // document.
    ConfigSnapshot back;
    QVERIFY(ConfigSnapshot::fromDocument(
        QByteArray::fromStdString(s.toDocument(QStringLiteral("TVK-7"), kStart)), &back));
    QVERIFY(back == s);
    QCOMPARE(back.serialNumber, QStringLiteral("TVK-7"));
    QCOMPARE(back.firmwareVersion, QStringLiteral("1.2.3"));
}

void TestBackupStore::documentIsCanonicalised()
{
    // true, 1.0 and 1 are the same flag; a short curve is the identity curve with the points
    // given; a long name is cut to 20 bytes: exactly as the import would store them.
    ConfigSnapshot s;
    QVERIFY(ConfigSnapshot::fromDocument(R"({"config": {"swap_xy": true, "master_gain": 7.0,
        "spring_mapping": [[10, 20]], "config_name": "abcdefghijklmnopqrstuvwxyz"}})",
        &s));
    // Only the four parameters named in the document are held. Parameters the document leaves out
    // are absent, not filled with defaults.
    QCOMPARE(s.count(), 4);
    // Silences every message from here to the end of the test.
    QuietLog quiet;
    DeviceConfig config;
    config.set_swap_xy(1);
    config.set_master_gain(7);
    DeviceMappingData curve;
    curve.x[0] = 10;
    curve.x[1] = 20;
    config.set_spring_mapping(curve);
    config.set_config_name(DeviceName::fromString(QStringLiteral("abcdefghijklmnopqrst")));
    // No differences means each parsed value equals what the setters store for the canonical form.
    QVERIFY(configDifferences(s, ConfigSnapshot::fromConfig(config)).isEmpty());
    // All four values differ from a default configuration, so each of them really was changed.
    QCOMPARE(configDifferences(s, ConfigSnapshot::fromConfig(DeviceConfig())).size(), 4);
}

// Each row pairs a document with a piece of the error text it must produce.
void TestBackupStore::badDocumentsAreRefused_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("error");
    QTest::newRow("not json") << QByteArray("{") << QStringLiteral("Not valid JSON");
    QTest::newRow("no config") << QByteArray("{\"x\": 1}") << QStringLiteral("no \"config\"");
    QTest::newRow("array") << QByteArray("[1]") << QStringLiteral("no \"config\"");
    // 300 cannot be held by the uint8_t that the gain setter takes.
    QTest::newRow("out of range") << QByteArray(R"({"config": {"master_gain": 300}})")
                                  << QStringLiteral("\"master_gain\"");
    // A string is refused where a flag is expected, although true, 1 and 1.0 are all accepted.
    QTest::newRow("wrong type") << QByteArray(R"({"config": {"swap_xy": "1"}})")
                                << QStringLiteral("\"swap_xy\"");
}

void TestBackupStore::badDocumentsAreRefused()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, error);
    // Starts from a full snapshot so the test can tell whether a refused document changed any
    // value of it.
    ConfigSnapshot s = snapshotWithGain(5);
    const ConfigSnapshot before = s;
    const ConfigFileResult r = ConfigSnapshot::fromDocument(document, &s);
    QVERIFY(!r);
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    // A refused document leaves the target exactly as it was; nothing is filled in part.
    QVERIFY(s == before);
}

// master_gain is 41 against 40 and counts. swap_xy is equal and does not count. spring_lpf_hz and
// grip_type count because the configuration keeps their defaults.
void TestBackupStore::differencesOfAPartialFile()
{
    // Parameters the file does not name are no difference.
    QuietLog quiet;
    DeviceConfig config;
    config.set_master_gain(40);
    config.set_swap_xy(1);
    ConfigSnapshot file;
    QVERIFY(ConfigSnapshot::fromDocument(
        R"({"config": {"master_gain": 41, "swap_xy": 1, "spring_lpf_hz": 55, "grip_type": 3}})",
        &file));
    // The expected order is master_gain, grip_type, spring_lpf_hz. That is not the order of the
    // document, so the result follows the order configDifferences gives rather than the file's
    // order.
    const QVector<int> diff = configDifferences(ConfigSnapshot::fromConfig(config), file);
    QStringList names;
    for (int i : diff)
        names << QString::fromLatin1(configParameter(i).name);
    QCOMPARE(names,
        (QStringList {QStringLiteral("master_gain"), QStringLiteral("grip_type"),
            QStringLiteral("spring_lpf_hz")}));
}

void TestBackupStore::buttonMapAndMasksReadBack()
{
    QuietLog quiet;
    DeviceConfig config;
    ButtonMapping mapping;
    // Gives each button a value unlike the default mapping, so a read that returned defaults would
    // fail the comparison.
    for (int i = 0; i < ButtonMapping::kSize; ++i)
        mapping.map[i] = uint8_t(255 - i * 5);
    config.set_button_mapping(mapping);
    // Sets bit 47 and bit 0, the two ends of a 48-bit mask, so truncation at either end would
    // show.
    config.set_button_inv_mask(0x800000000001ULL);
    const ConfigSnapshot s = ConfigSnapshot::fromConfig(config);
    const int map = findConfigParameter("button_mapping")->index;
    const int inverted = findConfigParameter("button_inv_mask")->index;
    const int gain = findConfigParameter("master_gain")->index;

    ButtonMapping read;
    QVERIFY(s.buttonMapping(map, &read));
    QCOMPARE(read, mapping);
    uint64_t mask = 0;
    QVERIFY(s.mask48(inverted, &mask));
    QCOMPARE(mask, uint64_t(0x800000000001ULL));
    // Another kind, an index out of range or a parameter the snapshot does not name: refused,
    // the output left alone.
    QVERIFY(!s.mask48(map, &mask));
    QVERIFY(!s.buttonMapping(inverted, &read));
    QVERIFY(!s.mask48(gain, &mask));
    QVERIFY(!s.mask48(-1, &mask));
    QVERIFY(!s.buttonMapping(kConfigParameterCount, &read));
    QVERIFY(!ConfigSnapshot().mask48(inverted, &mask));
    // The refused calls left the outputs as the successful reads had set them.
    QCOMPARE(mask, uint64_t(0x800000000001ULL));
    QCOMPARE(read, mapping);
}

void TestBackupStore::applyGoesThroughTheSetters()
{
    QuietLog quiet;
    ConfigSnapshot file;
    QVERIFY(
        ConfigSnapshot::fromDocument(R"({"config": {"master_gain": 41, "swap_xy": 0}})", &file));
    DeviceConfig config;
    QSignalSpy gain(&config, &DeviceConfig::master_gainChanged);
    QSignalSpy swap(&config, &DeviceConfig::swap_xyChanged);
    // applyAllTo goes through the setters, so a signal fires only for a value that actually
    // changes. The gain goes from its default to 41; swap_xy 0 matches the default.
    file.applyAllTo(config);
    QCOMPARE(int(config.master_gain()), 41);
    QCOMPARE(gain.count(), 1);
    QCOMPARE(swap.count(), 0); // equal value: silent
    // Applying values marks the configuration as modified, even though one of the two values
    // stayed the same.
    QVERIFY(config.parametersModified());
    // The file does not name grip_type, so applying that single parameter is refused.
    QVERIFY(!file.applyTo(config, findConfigParameter("grip_type")->index));
}

// Each row gives a parameter, its JSON value and the text displayValue must return. The formats
// differ per parameter: one percentage has a decimal and no space, another has a space and no
// decimal.
void TestBackupStore::displayUnits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("shown");
    QTest::newRow("percent") << "default_spring_coef_pos_x"
                             << "2048"
                             << "50.0%";
    QTest::newRow("percent rounds") << "neutral_damping_comp"
                                    << "410"
                                    << "10 %";
    QTest::newRow("gain") << "master_gain"
                          << "80"
                          << "80%";
    QTest::newRow("global gain") << "global_damper_gain"
                                 << "-5"
                                 << "-5%";
    // Stored in tenths here: 125 shows as 12.5 Hz, and the PSU's 35 shows as 3.5 A. The drive
    // current's 12 shows as 12 A, unscaled.
    QTest::newRow("filter") << "spring_lpf_hz"
                            << "125"
                            << "12.5 Hz";
    QTest::newRow("psu") << "max_psu_current"
                         << "35"
                         << "3.5 A";
    QTest::newRow("motor") << "max_drive_current"
                           << "12"
                           << "12 A";
    QTest::newRow("hires") << "hires_mode_scale"
                           << "128"
                           << "0.50";
    QTest::newRow("friction") << "frictionP"
                              << "250"
                              << "2.50";
    QTest::newRow("flag") << "swap_xy"
                          << "1"
                          << "on";
    QTest::newRow("grip") << "grip_type"
                          << "6"
                          << "VPC Constellation Alpha+Prime";
    // 99 is not refused on import. It displays as Unknown with the raw number.
    QTest::newRow("pot") << "pot_2_func"
                         << "99"
                         << "Unknown (99)";
    // Masks print as twelve hex digits, that is 48 bits, padded with zeros.
    QTest::newRow("mask") << "button_tgl_mask"
                          << "5"
                          << "0x000000000005";
    QTest::newRow("name") << "device_name"
                          << "\"Base\""
                          << "\"Base\"";
    // The first array gives the x values and the second the y values, each divided by 127 and
    // printed to two places. For example, -64 shows as -0.50 and -32 as -0.25. Only five pairs are
    // shown.
    QTest::newRow("curve")
        << "spring_mapping"
        << "[[-127,-64,0,64,127,0,0,0,0,0],[-127,-32,0,32,127,0,0,0,0,0]]"
        << "(-1.00, -1.00) (-0.50, -0.25) (0.00, 0.00) (0.50, 0.25) (1.00, 1.00)";
    QTest::newRow("plain") << "x_angle_max"
                           << "-300"
                           << "-300";
}

void TestBackupStore::displayUnits()
{
    QFETCH(QString, name);
    QFETCH(QString, json);
    QFETCH(QString, shown);
    ConfigSnapshot s;
    // Builds a document naming only this one parameter, so displayValue works on a partial
    // snapshot.
    QVERIFY(ConfigSnapshot::fromDocument(
        QStringLiteral("{\"config\": {\"%1\": %2}}").arg(name, json).toUtf8(), &s));
    QCOMPARE(s.displayValue(findConfigParameter(name)->index), shown);
}

// Each row maps a serial number to the folder name it must produce.
void TestBackupStore::folderNames_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "TVK-0042"
                           << "TVK-0042";
    // An empty serial gets a fixed name rather than the root folder itself.
    QTest::newRow("empty") << ""
                           << "no-serial-number";
    // Slashes become underscores, so a serial can never point at a path outside the root.
    QTest::newRow("slashes") << "../../etc"
                             << ".._.._etc";
    // ".." alone gets a leading underscore, so it cannot name the parent folder. "../../etc" needs
    // none once its slashes are gone.
    QTest::newRow("dots") << ".."
                          << "_..";
    QTest::newRow("spaces") << "A B\tC"
                            << "A_B_C";
    // Names are cut to 64 characters.
    QTest::newRow("long") << QString(100, QLatin1Char('x')) << QString(64, QLatin1Char('x'));
}

void TestBackupStore::folderNames()
{
    QFETCH(QString, serial);
    QFETCH(QString, folder);
    QCOMPARE(BackupStore::folderName(serial), folder);
}

void TestBackupStore::writesAnImportableFile()
{
    QTemporaryDir dir;
    BackupStore store(dir.path());
    const ConfigSnapshot s = snapshotWithGain(33);
    const BackupStore::Result r = store.write(s, QStringLiteral("TVK-1"), kStart);
    QCOMPARE(r.status, BackupStore::Result::Written);
    // Backups go to root/serial/name, where the name comes from the UTC time of the write.
    QCOMPARE(r.path, dir.path() + QStringLiteral("/TVK-1/") + backupName(kStart));
    QCOMPARE(fileNames(dir.path() + QStringLiteral("/TVK-1")), QStringList(backupName(kStart)));

    QuietLog quiet;
    DeviceConfig imported;
    // The backup goes through the same import a user would use, so it must be a valid
    // configuration file.
    QVERIFY(importConfig(imported, r.path));
    QCOMPARE(int(imported.master_gain()), 33);

    QStringList problems;
    const QVector<BackupStore::Entry> entries = store.list(QStringLiteral("TVK-1"), &problems);
    QVERIFY(problems.isEmpty());
    QCOMPARE(entries.size(), 1);
    // The time is parsed back from the UTC name and equals kStart as an instant.
    QCOMPARE(entries.first().time, kStart);
    QVERIFY(entries.first().snapshot == s);
    // A serial with no folder lists nothing, and no error is involved.
    QVERIFY(store.list(QStringLiteral("TVK-2")).isEmpty());
}

void TestBackupStore::identicalBackupIsNotRepeated()
{
    QTemporaryDir dir;
    BackupStore store(dir.path());
    const QString serial = QStringLiteral("TVK-1");
    QCOMPARE(store.write(snapshotWithGain(1), serial, kStart).status, BackupStore::Result::Written);
    // Same values a minute later: nothing is written and the count stays at one.
    const BackupStore::Result again = store.write(snapshotWithGain(1), serial, kStart.addSecs(60));
    QCOMPARE(again.status, BackupStore::Result::Unchanged);
    QCOMPARE(store.list(serial).size(), 1);
    // Equal to an older one but not to the newest: written.
    QCOMPARE(store.write(snapshotWithGain(2), serial, kStart.addSecs(120)).status,
        BackupStore::Result::Written);
    // Gain 1 matches the first backup, but the newest holds gain 2, so it is written. Only the
    // newest backup is compared.
    QCOMPARE(store.write(snapshotWithGain(1), serial, kStart.addSecs(180)).status,
        BackupStore::Result::Written);
    QCOMPARE(store.list(serial).size(), 3);
}

void TestBackupStore::sameSecondGetsASequence()
{
    QTemporaryDir dir;
    BackupStore store(dir.path());
    const QString serial = QStringLiteral("S");
    // Three writes in the same second get the unnumbered name, then _2, then _3.
    for (int gain = 1; gain <= 3; ++gain)
        QVERIFY(store.write(snapshotWithGain(gain), serial, kStart));
    // A clock set back still files the next one as the newest.
    QVERIFY(store.write(snapshotWithGain(4), serial, kStart.addSecs(-3600)));
    const QVector<BackupStore::Entry> entries = store.list(serial);
    QCOMPARE(entries.size(), 4);
    QStringList names;
    for (const auto &e : entries)
        names << QFileInfo(e.path).fileName();
    // Listed newest first. The backup made an hour earlier carries kStart's stamp with sequence 4,
    // not its own time, so the names never go backwards.
    QCOMPARE(names,
        (QStringList {backupName(kStart, 4), backupName(kStart, 3), backupName(kStart, 2),
            backupName(kStart)}));
    // The newest entry holds gain 4, serialised as the JSON text "4".
    QCOMPARE(
        entries.first().snapshot.json(findConfigParameter("master_gain")->index), QByteArray("4"));
}

void TestBackupStore::keepsTheNewestHundred()
{
    QTemporaryDir dir;
    BackupStore store(dir.path());
    const QString serial = QStringLiteral("TVK-9");
    // Each write has a different gain and a later second, so none is Unchanged and none is
    // numbered.
    for (int i = 0; i < BackupStore::kKeepPerBase; ++i)
        QVERIFY(store.write(snapshotWithGain(i), serial, kStart.addSecs(i)));
    QCOMPARE(store.list(serial).size(), BackupStore::kKeepPerBase);
    const QString oldest = dir.path() + QStringLiteral("/TVK-9/") + backupName(kStart);
    QVERIFY(QFile::exists(oldest));

    // One more backup beyond the limit removes the oldest one, named at kStart.
    QCOMPARE(store.write(snapshotWithGain(200), serial, kStart.addSecs(1000)).status,
        BackupStore::Result::Written);
    const QVector<BackupStore::Entry> entries = store.list(serial);
    QCOMPARE(entries.size(), BackupStore::kKeepPerBase);
    QVERIFY(!QFile::exists(oldest));
    // The oldest kept backup is now the second one written, and the first entry is the new one.
    QCOMPARE(entries.last().time, kStart.addSecs(1));
    QCOMPARE(entries.first().time, kStart.addSecs(1000));
}

void TestBackupStore::foreignFilesAreReportedAndKept()
{
    QTemporaryDir dir;
    BackupStore store(dir.path());
    const QString serial = QStringLiteral("TVK-1");
    QVERIFY(store.write(snapshotWithGain(1), serial, kStart));
    const QString folder = store.folder(serial);
    const QByteArray otherBase = QByteArray::fromStdString(
        snapshotWithGain(2).toDocument(QStringLiteral("TVK-2"), kStart));
    struct Stray
    {
        const char *name;
        QByteArray content;
        const char *reason;
    };
    // One stray per reason: a name that is not a backup's, truncated JSON, a document naming one
    // parameter, and a full document with another serial number.
    const Stray strays[] = {
        {"notes.txt", "my notes", "is not a backup"},
        {"2026-12-11_141501.tavconf", "{\"config\": ", "cannot be read"},
        {"2026-12-11_141502.tavconf", R"({"config": {"master_gain": 3}})", "holds only 1 of 181"},
        {"2026-12-11_141503.tavconf", otherBase, "serial number \"TVK-2\""},
    };
    for (const Stray &s : strays)
        QVERIFY(writeFile(folder + QLatin1Char('/') + QLatin1String(s.name), s.content));

    QStringList problems;
    const QVector<BackupStore::Entry> entries = store.list(serial, &problems);
    QCOMPARE(entries.size(), 1);
    // Each stray is reported once, and none of them is listed as a backup.
    QCOMPARE(problems.size(), 4);
    for (const Stray &s : strays) {
        const QString line = problems.filter(QLatin1String(s.name)).value(0);
        QVERIFY2(line.contains(QLatin1String(s.reason)), qPrintable(line));
    }

    // The newest real backup decides what is identical; strays are never removed.
    QCOMPARE(store.write(snapshotWithGain(1), serial, kStart.addSecs(10)).status,
        BackupStore::Result::Unchanged);
    // The real backup plus kKeepPerBase + 3 new ones exceed the limit, so pruning runs several
    // times.
    for (int i = 2; i < BackupStore::kKeepPerBase + 5; ++i)
        QVERIFY(store.write(snapshotWithGain(i), serial, kStart.addSecs(10 + i)));
    // Pruning never removes the strays, and they do not count toward the limit.
    for (const Stray &s : strays)
        QCOMPARE(readAll(folder + QLatin1Char('/') + QLatin1String(s.name)), s.content);
    QCOMPARE(store.list(serial).size(), BackupStore::kKeepPerBase);
}

void TestBackupStore::strangeEntriesAreSkippedWithoutBlocking_data()
{
    // Each entry is named like the newest backup. A FIFO would block whoever opens it to read
    // until a writer came; a link is followed only to a regular file inside the backups root.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("listed");
    // Rows give the entry's kind, the reason it must be reported with, and whether it is listed
    // instead. Only a link to a regular file inside the root is listed.
    QTest::newRow("link to a FIFO") << "link-fifo"
                                    << "is a FIFO" << false;
    QTest::newRow("link to a folder") << "link-folder"
                                      << "is a folder" << false;
    QTest::newRow("link to a backup outside") << "link-outside"
                                              << "outside the backups folder" << false;
    QTest::newRow("dangling link") << "link-nothing"
                                   << "is a link to nothing" << false;
    QTest::newRow("FIFO") << "fifo"
                          << "is a FIFO" << false;
    QTest::newRow("folder") << "folder"
                            << "is a folder" << false;
    QTest::newRow("link to a backup inside") << "link-inside" << QString() << true;
}

void TestBackupStore::strangeEntriesAreSkippedWithoutBlocking()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, listed);
    QTemporaryDir dir;
    QTemporaryDir outside;
    // The root is a subfolder of dir, so the second temporary folder lies outside it.
    BackupStore store(dir.path() + QStringLiteral("/backups"));
    const QString serial = QStringLiteral("TVK-1");
    QVERIFY(store.write(snapshotWithGain(1), serial, kStart));
    const QString folder = store.folder(serial);
    // A valid backup of this base, outside the folder and (for the inside link) in another
    // base's folder of the same root.
    const QByteArray document
        = QByteArray::fromStdString(snapshotWithGain(2).toDocument(serial, kStart));
    // Holds a valid backup of this base with gain 2. Only its location keeps it out.
    const QString outsideFile = outside.filePath(QStringLiteral("backup.tavconf"));
    QVERIFY(writeFile(outsideFile, document));
    // A FIFO and a folder inside the root, so that only what they are keeps them out.
    const QString other = store.folder(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other + QStringLiteral("/folder")));
    const QString insideFile = other + QStringLiteral("/kept");
    QVERIFY(writeFile(insideFile, document));
    const QString fifo = other + QStringLiteral("/fifo");
    // mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // The local-time form of the earlier versions' names.
    const QString name
        = kStart.addSecs(60).toString(QStringLiteral("yyyy-MM-dd_hhmmss")) + ".tavconf";
    const QByteArray entry = QFile::encodeName(folder + QLatin1Char('/') + name);
    if (kind == QLatin1String("link-fifo"))
        QCOMPARE(::symlink(QFile::encodeName(fifo).constData(), entry.constData()), 0);
    else if (kind == QLatin1String("link-folder"))
        QCOMPARE(::symlink(QFile::encodeName(other + QStringLiteral("/folder")).constData(),
                     entry.constData()),
            0);
    else if (kind == QLatin1String("link-outside"))
        QCOMPARE(::symlink(QFile::encodeName(outsideFile).constData(), entry.constData()), 0);
    else if (kind == QLatin1String("link-nothing"))
        QCOMPARE(::symlink("nowhere", entry.constData()), 0);
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(entry.constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(QString::fromLocal8Bit(entry)));
    else if (kind == QLatin1String("link-inside"))
        QCOMPARE(::symlink(QFile::encodeName(insideFile).constData(), entry.constData()), 0);

    QStringList problems;
    const QVector<BackupStore::Entry> entries = store.list(serial, &problems);
    // A listed link adds a second entry, and as the newest it is first, holding the target's gain
    // 2.
    QCOMPARE(entries.size(), listed ? 2 : 1);
    if (listed) {
        QVERIFY(problems.isEmpty());
        QCOMPARE(entries.first().path, folder + QLatin1Char('/') + name);
        QVERIFY(entries.first().snapshot == snapshotWithGain(2));
    } else {
        // A skipped entry gives exactly one problem line, starting with its name.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith(name), qPrintable(problems.first()));
        QVERIFY2(problems.first().contains(reason), qPrintable(problems.first()));
    }

    // Backing up reads the folder too: it neither blocks nor touches the entry.
    const BackupStore::Result r = store.write(snapshotWithGain(3), serial, kStart.addSecs(120));
    QCOMPARE(r.status, BackupStore::Result::Written);
    QCOMPARE(store.list(serial).first().path, r.path);
    // The entry is left as it was: still a link when it was one, and still a FIFO or folder
    // otherwise.
    QVERIFY(QFileInfo(QString::fromLocal8Bit(entry)).isSymLink() == kind.startsWith("link"));
    QCOMPARE(readAll(outsideFile), document);
    QCOMPARE(readAll(insideFile), document);
}

void TestBackupStore::twoProcessesKeepEveryBackup()
{
    // The window and a script backing up the same base in the same second, with different
    // values: each backup reported written is a file of its own, listed, holding its values.
    QTemporaryDir dir;
    const QString serial = QStringLiteral("TVK-1");
    // Process 0 writes gains 1, 3, 5 and so on, and process 1 writes 2, 4, 6 and so on. No two
    // values repeat, so backupwriter exits 1 on any write that is not Written.
    constexpr int kRounds = 20;
    // Both processes get the same UTC time, so every write falls in the same second.
    const QString now = kStart.toUTC().toString(Qt::ISODate);
    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i].start(QStringLiteral(TAVIK_BACKUP_WRITER),
            {dir.path(), serial, QString::number(1 + i), QString::number(kRounds), now});
        QVERIFY(writers[i].waitForStarted(10000));
    }
    // Each round, both write at once; the next round starts when both have answered.
    QHash<QString, int> written; // path -> master gain
    for (int round = 0; round < kRounds; ++round) {
        // Both get their line before either reply is read, so the two writes of a round run at the
        // same time.
        for (QProcess &w : writers)
            w.write("go\n");
        for (QProcess &w : writers) {
            // Waits for a whole line. A timeout reports the writer's standard error.
            while (!w.canReadLine())
                QVERIFY2(w.waitForReadyRead(30000), qPrintable(w.readAllStandardError()));
            // The line is "<gain> <path>". A path seen twice would mean two backups shared one
            // file.
            const QByteArray line = w.readLine().trimmed();
            const int space = line.indexOf(' ');
            const QString path = QString::fromLocal8Bit(line.mid(space + 1));
            QVERIFY2(!written.contains(path), qPrintable(path));
            written.insert(path, line.left(space).toInt());
        }
    }
    for (QProcess &w : writers) {
        QVERIFY(w.waitForFinished(30000));
        QCOMPARE(w.exitStatus(), QProcess::NormalExit);
        QCOMPARE(w.exitCode(), 0);
    }
    // Forty distinct paths: two processes over twenty rounds.
    QCOMPARE(written.size(), 2 * kRounds);

    // A fresh store lists each file, and each must hold the gain its writer reported, for example
    // "7".
    BackupStore store(dir.path());
    QStringList problems;
    const QVector<BackupStore::Entry> entries = store.list(serial, &problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QCOMPARE(entries.size(), 2 * kRounds);
    const int gain = findConfigParameter("master_gain")->index;
    for (const BackupStore::Entry &e : entries) {
        QVERIFY2(written.contains(e.path), qPrintable(e.path));
        QCOMPARE(e.snapshot.json(gain), QByteArray::number(written.value(e.path)));
    }
}

void TestBackupStore::anyNumberOfBackupsInOneSecond()
{
    // The clock stands still for 10 001 backups. The folder after the first 9 999 holds the
    // newest hundred of them (the others were removed as the newest were kept), so the test
    // starts from there; the following backups go through the store: each still gets a name of its
    // own, is listed in order and takes part in keeping the newest.
    QTemporaryDir dir;
    BackupStore store(dir.path());
    const QString serial = QStringLiteral("S");
    // The two values alternate, so each write differs from the newest and is always Written.
    const ConfigSnapshot values[2] = {snapshotWithGain(1), snapshotWithGain(2)};
    constexpr int kBefore = 9999;
    constexpr int kBackups = 10001;
    // Named by an earlier version, in local time.
    QVERIFY(QDir().mkpath(store.folder(serial)));
    const QString local = kStart.toString(QStringLiteral("yyyy-MM-dd_hhmmss"));
    // Seeds sequences kBefore - kKeepPerBase + 1 through kBefore, their values alternating by
    // parity as the writes below continue.
    for (int sequence = kBefore - BackupStore::kKeepPerBase + 1; sequence <= kBefore; ++sequence)
        QVERIFY(writeFile(
            store.folder(serial) + QStringLiteral("/%1_%2.tavconf").arg(local).arg(sequence),
            QByteArray::fromStdString(values[sequence % 2].toDocument(serial, kStart))));
    QCOMPARE(store.list(serial).size(), BackupStore::kKeepPerBase);

    QSet<QString> paths;
    // Writes sequences kBefore + 1 through kBackups + 5, seven in all. Each UTC name continues the
    // numbering of the local-time names because they name the same instant.
    for (int sequence = kBefore + 1; sequence <= kBackups + 5; ++sequence) {
        const BackupStore::Result r = store.write(values[sequence % 2], serial, kStart);
        QCOMPARE(r.status, BackupStore::Result::Written);
        QCOMPARE(store.list(serial).first().path, r.path);
        QCOMPARE(QFileInfo(r.path).fileName(), backupName(kStart, sequence));
        paths.insert(r.path);
    }
    QCOMPARE(paths.size(), kBackups + 5 - kBefore);
    // Each write pruned one file, so the folder still holds kKeepPerBase.
    QCOMPARE(fileNames(store.folder(serial)).size(), BackupStore::kKeepPerBase);
    QStringList problems;
    const QVector<BackupStore::Entry> entries = store.list(serial, &problems);
    QVERIFY(problems.isEmpty());
    QCOMPARE(entries.size(), BackupStore::kKeepPerBase);
    for (int i = 0; i < entries.size(); ++i) {
        // Sequences descend from kBackups + 5: entry 0 is 10006 and entry 1 is 10005.
        QCOMPARE(entries.at(i).sequence, kBackups + 5 - i);
        QVERIFY(entries.at(i).snapshot == values[(kBackups + 5 - i) % 2]);
    }
}

void TestBackupStore::namesReadInTwoTimeZones()
{
    // Backups made in one zone are listed with the same times in another; a local-time name of
    // an older version whose time the clocks skip in this zone is still listed, in order.
    QTemporaryDir dir;
    const QString serial = QStringLiteral("TVK-1");
    // A UTC time, and three hours after it, to be written while New York is the local zone.
    const QDateTime made(QDate(2027, 3, 28), QTime(0, 45, 0), Qt::UTC);
    {
        TimeZone zone("America/New_York");
        BackupStore store(dir.path());
        // The time is passed as a local time, yet the name is its UTC stamp, matching
        // backupName(made).
        QVERIFY(store.write(snapshotWithGain(1), serial, made.toLocalTime()));
        QVERIFY(store.write(snapshotWithGain(2), serial, made.addSecs(3 * 3600).toLocalTime()));
    }
    // An older version's local-time name: 02:30 on that day does not exist in Berlin.
    const QString older = QStringLiteral("2027-03-28_023000.tavconf");
    // Written directly, as an older version named its files, without going through the store.
    QVERIFY(writeFile(BackupStore(dir.path()).folder(serial) + QLatin1Char('/') + older,
        QByteArray::fromStdString(snapshotWithGain(3).toDocument(serial, made))));

    for (const char *name : {"Europe/Berlin", "America/New_York"}) {
        TimeZone zone(name);
        BackupStore store(dir.path());
        QStringList problems;
        const QVector<BackupStore::Entry> entries = store.list(serial, &problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QCOMPARE(entries.size(), 3);
        QHash<QString, QDateTime> times;
        for (const BackupStore::Entry &e : entries)
            times.insert(QFileInfo(e.path).fileName(), e.time);
        // UTC names give the same instants in either zone.
        QCOMPARE(times.value(backupName(made)), made);
        QCOMPARE(times.value(backupName(made.addSecs(3 * 3600))), made.addSecs(3 * 3600));
        // A local time that does not exist in this zone still yields a valid time rather than a
        // problem.
        QVERIFY(times.value(older).isValid());
        // Strictly descending times: the three entries are in order, with no two equal.
        for (int i = 1; i < entries.size(); ++i)
            QVERIFY(entries.at(i - 1).time > entries.at(i).time);
    }
}

void TestBackupStore::unwritableFolderIsReported()
{
    // A file where the base's folder should be: the backup fails with the reason, and the file
    // stays as it was.
    QTemporaryDir dir;
    BackupStore store(dir.path());
    // A file at the base's folder path keeps the store from creating the folder.
    const QString blocker = store.folder(QStringLiteral("TVK-1"));
    QVERIFY(writeFile(blocker, "in the way"));
    const BackupStore::Result r = store.write(snapshotWithGain(1), QStringLiteral("TVK-1"), kStart);
    QCOMPARE(r.status, BackupStore::Result::Failed);
    QVERIFY2(r.error.contains(QStringLiteral("cannot create the folder")), qPrintable(r.error));
    // A failed backup leaves the blocking file untouched.
    QCOMPARE(readAll(blocker), QByteArray("in the way"));
    // The blocking file is not read as a folder, so nothing is listed.
    QVERIFY(store.list(QStringLiteral("TVK-1")).isEmpty());

    // A root below a file fails the same way.
    BackupStore below(blocker + QStringLiteral("/deeper"));
    // The root lies below a file, so it cannot be created either, and write converts to false.
    QVERIFY(!below.write(snapshotWithGain(1), QStringLiteral("X"), kStart));
}

// Runs the tests with a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestBackupStore)
#include "tst_backupstore.moc"
