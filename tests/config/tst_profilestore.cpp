// The profiles' folder on real temporary folders: what is listed (valid, broken, copied in by
// hand), the "programs" member in each accepted form, names (refused characters, clashes that
// differ only in case), and the changes the manage dialog makes (rename, duplicate, programs,
// delete to the trash and back, import, export).
#include "configfile.h"
#include "configtestutil.h"
#include "deviceconfig.h"
#include "profilestore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A small valid document: one parameter and the descriptive members an export writes.
QByteArray document(const QByteArray &extraMembers = QByteArray(), int masterGain = 200)
{
    // extraMembers is appended after serial_number, so it must begin with a comma. The default
    // gain of 200 is above Master Gain's 0..100% range, yet the listing tests treat such a file as
    // valid, so listing does not refuse values that are outside the catalogue's ranges.
    return "{\n  \"config\": { \"master_gain\": " + QByteArray::number(masterGain)
        + " },\n  \"firmware_ver\": \"2.1.0\",\n  \"serial_number\": \"\"" + extraMembers + "\n}\n";
}

bool writeFile(const QString &path, const QByteArray &content)
{
    // Creates the parent folders first, so nested paths such as trash subfolders or a download
    // folder can be written directly.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // True only when the open, the complete write and the flush all succeed.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.flush();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // Returns an empty array when the file cannot be opened, so a comparison fails instead of the
    // test stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test builds its profiles folder inside a QTemporaryDir, which is removed when the test
// returns, so no test depends on another's files.
class TestProfileStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsFolder_data();
    void listsFolder();
    void missingFolderListsNothing();
    void fifoIsBrokenNotWaitedFor();
    void programs_data();
    void programs();
    void programNames_data();
    void programNames();
    void names_data();
    void names();
    void nameClashes();
    void createWritesAValidProfile();
    void renameAndDuplicate();
    void setProgramsKeepsTheRest();
    void deleteToTrashAndRestore();
    void importAndExport();
    void compatibility_data();
    void compatibility();
};

void TestProfileStore::listsFolder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // Empty: listed under this name and valid; otherwise listed as broken with this text.
    QTest::addColumn<QString>("name");
    // A problem is a fragment that must appear in the profile's problem text, not the whole
    // message.
    QTest::addColumn<QString>("problem");

    QTest::newRow("valid") << "Jet.tavconf" << document() << "Jet"
                           << "";
    QTest::newRow("exported by the window, copied in by hand")
        << "Helicopter.tavconf" << QByteArray() << "Helicopter"
        << "";
    QTest::newRow("name with spaces and non-ASCII")
        << "Ka-50 Hélico.tavconf" << document() << "Ka-50 Hélico"
        << "";
    QTest::newRow("not JSON") << "Broken.tavconf" << QByteArray("{ \"config\": ") << "Broken"
                              << "Not valid JSON";
    QTest::newRow("empty file") << "Empty.tavconf" << QByteArray() << "Empty"
                                << "Not valid JSON";
    QTest::newRow("no config object")
        << "Other.tavconf" << QByteArray("{\"programs\": [\"game\"]}") << "Other"
        << "no \"config\" object";
    QTest::newRow("config names nothing")
        << "Nothing.tavconf" << QByteArray("{\"config\": {}}") << "Nothing"
        << "names no parameter";
    QTest::newRow("member of the wrong type")
        << "Wrong.tavconf" << QByteArray("{\"config\": {\"master_gain\": \"loud\"}}") << "Wrong"
        << "master_gain";
    QTest::newRow("value out of its type's range")
        << "Range.tavconf" << QByteArray("{\"config\": {\"master_gain\": 100000}}") << "Range"
        << "master_gain";
    QTest::newRow("programs not names")
        << "Numbers.tavconf" << document(",\n  \"programs\": [1, 2]") << "Numbers"
        << "programs";
    QTest::newRow("programs an object")
        << "Object.tavconf" << document(",\n  \"programs\": {\"a\": 1}") << "Object"
        << "programs";
}

void TestProfileStore::listsFolder()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, problem);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("profiles"));
    // Only the export row has both columns empty.
    if (content.isEmpty() && problem.isEmpty()) {
        // A whole configuration as the window's export writes it.
        DeviceConfig config;
        // The first export is tried into a folder that may not exist yet; if it fails, the folder
        // is created and the export is tried again, and the || operator skips the retry when the
        // first attempt works.
        QVERIFY(exportConfig(config, folder + QLatin1Char('/') + file, QStringLiteral("S1")).ok
            || (QDir().mkpath(folder)
                && exportConfig(config, folder + QLatin1Char('/') + file, QStringLiteral("S1"))
                       .ok));
    } else {
        QVERIFY(writeFile(folder + QLatin1Char('/') + file, content));
    }
    // Files beside it that are not profiles.
    QVERIFY(writeFile(folder + QStringLiteral("/notes.txt"), "x"));
    QVERIFY(writeFile(folder + QStringLiteral("/Upper.TAVCONF"), document()));
    QVERIFY(writeFile(folder + QStringLiteral("/trash/2026-01-01_000000/Old.tavconf"), document()));

    const ProfileStore store(folder);
    const QVector<ProfileStore::Profile> profiles = store.list();
    QCOMPARE(profiles.size(), 1);
    const ProfileStore::Profile &p = profiles.first();
    QCOMPARE(p.name, name);
    QCOMPARE(p.path, folder + QLatin1Char('/') + file);
    QCOMPARE(p.broken, !problem.isEmpty());
    if (problem.isEmpty()) {
        // A valid profile carries its parsed values; a broken one has an empty snapshot and only
        // its problem text.
        QVERIFY(p.snapshot.count() > 0);
        QVERIFY(p.problem.isEmpty());
    } else {
        QVERIFY2(p.problem.contains(problem), qPrintable(p.problem));
        QCOMPARE(p.snapshot.count(), 0);
    }
    // names() lists the same profiles as list(), by name only.
    QCOMPARE(store.names(), QStringList {name});
}

void TestProfileStore::missingFolderListsNothing()
{
    QTemporaryDir dir;
    const ProfileStore store(dir.filePath(QStringLiteral("none")));
    QVERIFY(store.list().isEmpty());
    // find accepts a null pointer for the profile when only the yes or no answer is wanted.
    QVERIFY(!store.find(QStringLiteral("Default"), nullptr));
}

// If the listing opened the FIFO to read it, this test would hang instead of failing.
void TestProfileStore::fifoIsBrokenNotWaitedFor()
{
    // Opening a FIFO to read waits for a writer: the listing must not.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("profiles"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/Jet.tavconf"));
    // mkfifo comes from sys/stat.h and returns 0 on success.
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    QVERIFY(writeFile(folder + QStringLiteral("/Heli.tavconf"), document()));

    const QVector<ProfileStore::Profile> profiles = ProfileStore(folder).list();
    // A file that cannot be read is still listed, sorted among the others and marked broken,
    // rather than left out.
    QCOMPARE(profiles.size(), 2);
    QCOMPARE(profiles.at(0).name, QStringLiteral("Heli"));
    QVERIFY(!profiles.at(0).broken);
    QCOMPARE(profiles.at(1).name, QStringLiteral("Jet"));
    QVERIFY(profiles.at(1).broken);
    QVERIFY2(profiles.at(1).problem.contains(QLatin1String("cannot read")),
        qPrintable(profiles.at(1).problem));
}

void TestProfileStore::programs_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QStringList>("expected");

    // The member text starts with a comma and a newline because document() appends it after the
    // last member.
    QTest::newRow("absent") << QByteArray() << QStringList();
    QTest::newRow("null") << QByteArray(",\n\"programs\": null") << QStringList();
    QTest::newRow("empty list") << QByteArray(",\n\"programs\": []") << QStringList();
    QTest::newRow("list") << QByteArray(",\n\"programs\": [\"dcs\", \"Il2.exe\"]")
                          << QStringList {"dcs", "Il2.exe"};
    QTest::newRow("one string") << QByteArray(",\n\"programs\": \"xplane\"")
                                << QStringList {"xplane"};
    // Entries are trimmed, blanks are dropped and a repeat that differs only in case is dropped,
    // keeping the first spelling.
    QTest::newRow("trimmed, empty and repeated entries dropped")
        << QByteArray(",\n\"programs\": [\" dcs \", \"\", \"DCS\", \"  \"]") << QStringList {"dcs"};
    // Four backslashes in C++ become two in the JSON text, which decode to one in the program
    // string.
    QTest::newRow("windows path") << QByteArray(
        ",\n\"programs\": [\"C:\\\\Games\\\\Sim\\\\Sim.exe\"]")
                                  << QStringList {"C:\\Games\\Sim\\Sim.exe"};
}

void TestProfileStore::programs()
{
    QFETCH(QByteArray, member);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("p/Game.tavconf")), document(member)));
    const ProfileStore store(dir.filePath(QStringLiteral("p")));
    ProfileStore::Profile p;
    QVERIFY(store.find(QStringLiteral("Game"), &p));
    QVERIFY2(!p.broken, qPrintable(p.problem));
    QCOMPARE(p.programs, expected);
}

void TestProfileStore::programNames_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("normalised");

    // Normalising lowercases the name, keeps only the part after the last slash or backslash,
    // drops a trailing .exe in any case and trims spaces.
    QTest::newRow("plain") << "xplane"
                           << "xplane";
    QTest::newRow("case") << "XPlane"
                          << "xplane";
    QTest::newRow("exe") << "DCS.exe"
                         << "dcs";
    QTest::newRow("EXE") << "DCS.EXE"
                         << "dcs";
    QTest::newRow("windows path") << "C:\\Games\\DCS\\bin\\DCS.exe"
                                  << "dcs";
    QTest::newRow("unix path") << "/opt/sim/bin/sim-x86_64"
                               << "sim-x86_64";
    // A name that would be empty once .exe is dropped is kept as it is.
    QTest::newRow("only .exe") << ".exe"
                               << ".exe";
    QTest::newRow("spaces") << "  Flight Sim.exe "
                            << "flight sim";
}

void TestProfileStore::programNames()
{
    QFETCH(QString, listed);
    QFETCH(QString, normalised);
    QCOMPARE(ProfileStore::normalisedProgram(listed), normalised);
}

void TestProfileStore::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << "Jet" << true;
    QTest::newRow("spaces inside") << "F-16 carrier ops" << true;
    QTest::newRow("non-ASCII") << "Mi-8 Вертолёт" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("leading space") << " Jet" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("parent") << "../Jet" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("hidden") << ".Jet" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("colon") << "C:Jet" << false;
    QTest::newRow("star") << "Jet*" << false;
    QTest::newRow("newline") << "Jet\nX" << false;
    // 101 characters is refused and 100 accepted, so 100 is the longest name allowed.
    QTest::newRow("too long") << QString(101, QLatin1Char('j')) << false;
    QTest::newRow("longest") << QString(100, QLatin1Char('j')) << true;
}

void TestProfileStore::names()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // The static check and create() must agree, so the dialog can report a bad name before trying
    // to write.
    QCOMPARE(ProfileStore::nameProblem(name).isEmpty(), accepted);

    QTemporaryDir dir;
    ProfileStore store(dir.filePath(QStringLiteral("profiles")));
    DeviceConfig config;
    const ProfileStore::Result r = store.create(name, config, QString());
    QCOMPARE(r.ok, accepted);
    if (accepted) {
        QCOMPARE(store.names(), QStringList {name});
    } else {
        QVERIFY(!r.error.isEmpty());
        // Nothing was written anywhere in the temporary folder.
        QDir all(dir.path());
        // Either nothing was created at all, or only the profiles folder was made and it holds no
        // file.
        QVERIFY(all.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty()
            || QDir(dir.filePath(QStringLiteral("profiles")))
                   .entryList(QDir::Files | QDir::Hidden)
                   .isEmpty());
        // Jet.tavconf beside the profiles folder is where the parent-folder name would have landed
        // had it not been refused.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Jet.tavconf"))));
    }
}

void TestProfileStore::nameClashes()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("profiles"));
    // Copied in by hand: two names that differ only in case.
    QVERIFY(writeFile(folder + QStringLiteral("/Jet.tavconf"), document({}, 10)));
    // The two files differ only in case, which needs a file system that tells case apart.
    QVERIFY(writeFile(folder + QStringLiteral("/jet.tavconf"), document({}, 20)));
    QVERIFY(writeFile(folder + QStringLiteral("/Apache.tavconf"), document({}, 30)));
    ProfileStore store(folder);

    // A stable order: by name ignoring case, then exactly.
    QCOMPARE(store.names(), (QStringList {"Apache", "Jet", "jet"}));
    ProfileStore::Profile p;
    QVERIFY(store.find(QStringLiteral("jet"), &p));
    QCOMPARE(p.path, folder + QStringLiteral("/jet.tavconf"));
    // Ambiguous without the exact case; unique otherwise.
    QVERIFY(!store.find(QStringLiteral("JET"), &p));
    QVERIFY(store.find(QStringLiteral("APACHE"), &p));
    QCOMPARE(p.name, QStringLiteral("Apache"));

    // New names never clash with an existing one, whatever the case.
    DeviceConfig config;
    // Each refusal compares the new name with existing names ignoring case.
    QVERIFY(!store.create(QStringLiteral("APACHE"), config, QString()));
    QVERIFY(!store.rename(QStringLiteral("Apache"), QStringLiteral("JET")));
    QVERIFY(!store.duplicate(QStringLiteral("Apache"), QStringLiteral("jet")));
    // The refused duplicate left the existing jet file byte for byte as it was.
    QCOMPARE(readFile(folder + QStringLiteral("/jet.tavconf")), document({}, 20));
    // Changing only the case of a name is allowed.
    QVERIFY(store.rename(QStringLiteral("Apache"), QStringLiteral("APACHE")));
    QCOMPARE(store.names(), (QStringList {"APACHE", "Jet", "jet"}));
}

void TestProfileStore::createWritesAValidProfile()
{
    QTemporaryDir dir;
    // create makes the missing folders along the path.
    ProfileStore store(dir.filePath(QStringLiteral("deep/profiles")));
    DeviceConfig config;
    bringIntoRange(config); // as a base's values are, so that the file can be imported again
    config.set_master_gain(99);
    config.setFirmware(QStringLiteral("2.1.0"));
    QVERIFY(store.create(QStringLiteral("Jet"), config, QStringLiteral("S1"),
        QStringList {"dcs.exe", " ", "DCS.EXE", "il2"}));
    ProfileStore::Profile p;
    QVERIFY(store.find(QStringLiteral("Jet"), &p));
    QVERIFY2(!p.broken, qPrintable(p.problem));
    // The snapshot is complete, so create writes every parameter of the configuration, not only
    // those that changed.
    QVERIFY(p.snapshot.isComplete());
    QCOMPARE(p.snapshot.json(findConfigParameter("master_gain")->index), QByteArray("99"));
    QCOMPARE(p.programs, (QStringList {"dcs.exe", "il2"}));
    QCOMPARE(p.firmwareVersion, QStringLiteral("2.1.0"));
    // Still a file any import reads.
    DeviceConfig other;
    QVERIFY(importConfig(other, p.path));
    QCOMPARE(int(other.master_gain()), 99);
    // A second one of the same name is refused and the first stays.
    config.set_master_gain(1);
    // A second create under an existing name fails, and the import after it still reads the first
    // value, 99.
    QVERIFY(!store.create(QStringLiteral("Jet"), config, QString()));
    QVERIFY(importConfig(other, p.path));
    QCOMPARE(int(other.master_gain()), 99);
}

void TestProfileStore::renameAndDuplicate()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("profiles"));
    QVERIFY(
        writeFile(folder + QStringLiteral("/Jet.tavconf"), document(",\n\"programs\": [\"a\"]")));
    ProfileStore store(folder);

    QVERIFY(store.duplicate(QStringLiteral("Jet"), QStringLiteral("Jet 2")));
    QVERIFY(store.rename(QStringLiteral("Jet"), QStringLiteral("Fighter")));
    QCOMPARE(store.names(), (QStringList {"Fighter", "Jet 2"}));
    // The duplicate and the renamed original have identical bytes, so neither operation rewrites
    // the content.
    QCOMPARE(readFile(folder + QStringLiteral("/Fighter.tavconf")),
        readFile(folder + QStringLiteral("/Jet 2.tavconf")));
    // A name with a path in it is refused on rename as it is on create, and renaming a missing
    // profile fails.
    QVERIFY(!store.rename(QStringLiteral("Fighter"), QStringLiteral("../Fighter")));
    QVERIFY(!store.rename(QStringLiteral("Nobody"), QStringLiteral("X")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Fighter.tavconf"))));
}

void TestProfileStore::setProgramsKeepsTheRest()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("profiles"));
    QVERIFY(writeFile(folder + QStringLiteral("/Jet.tavconf"), document({}, 77)));
    ProfileStore store(folder);

    // Only the programs member changes; the test then checks that the gain and the firmware
    // version read back unchanged.
    QVERIFY(store.setPrograms(QStringLiteral("Jet"), {"dcs", "Sim.exe"}));
    ProfileStore::Profile p;
    QVERIFY(store.find(QStringLiteral("Jet"), &p));
    QCOMPARE(p.programs, (QStringList {"dcs", "Sim.exe"}));
    QCOMPARE(p.snapshot.json(findConfigParameter("master_gain")->index), QByteArray("77"));
    QCOMPARE(p.firmwareVersion, QStringLiteral("2.1.0"));

    QVERIFY(store.setPrograms(QStringLiteral("Jet"), {}));
    QVERIFY(store.find(QStringLiteral("Jet"), &p));
    QVERIFY(p.programs.isEmpty());
    // An empty list removes the programs member from the file instead of writing an empty array.
    QVERIFY(!readFile(p.path).contains("programs"));

    // A broken profile is not rewritten.
    QVERIFY(writeFile(folder + QStringLiteral("/Bad.tavconf"), "{"));
    // Setting programs on a broken profile fails and leaves the file byte for byte as it was.
    QVERIFY(!store.setPrograms(QStringLiteral("Bad"), {"x"}));
    QCOMPARE(readFile(folder + QStringLiteral("/Bad.tavconf")), QByteArray("{"));
}

void TestProfileStore::deleteToTrashAndRestore()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("profiles"));
    QVERIFY(writeFile(folder + QStringLiteral("/Jet.tavconf"), document({}, 1)));
    ProfileStore store(folder);

    QVERIFY(store.remove(QStringLiteral("Jet")));
    QVERIFY(store.names().isEmpty());
    // A second profile of the same name, deleted in the same second, keeps its own file.
    QVERIFY(writeFile(folder + QStringLiteral("/Jet.tavconf"), document({}, 2)));
    QVERIFY(store.remove(QStringLiteral("Jet")));
    const QVector<ProfileStore::TrashEntry> trash = store.trash();
    QCOMPARE(trash.size(), 2);
    QCOMPARE(trash.at(0).name, QStringLiteral("Jet"));
    QVERIFY(trash.at(0).path != trash.at(1).path);

    // The one deleted first comes back with its own content.
    const QString first
        = readFile(trash.at(0).path) == document({}, 1) ? trash.at(0).path : trash.at(1).path;
    QVERIFY(store.restore(first));
    QCOMPARE(readFile(folder + QStringLiteral("/Jet.tavconf")), document({}, 1));
    // The other cannot come back while a profile of its name exists.
    QCOMPARE(store.trash().size(), 1);
    // Restoring is refused while a profile of that name exists in the folder.
    QVERIFY(!store.restore(store.trash().at(0).path));
    // Only files of the trash are restored.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("elsewhere/X.tavconf")), document()));
    // A path outside the store's trash is refused even when it is a valid profile.
    QVERIFY(!store.restore(dir.filePath(QStringLiteral("elsewhere/X.tavconf"))));
    QVERIFY(!store.remove(QStringLiteral("Nobody")));
}

void TestProfileStore::importAndExport()
{
    QTemporaryDir dir;
    ProfileStore store(dir.filePath(QStringLiteral("profiles")));
    const QString outside = dir.filePath(QStringLiteral("download/Shared.tavconf"));
    QVERIFY(writeFile(outside, document(",\n\"programs\": [\"x\"]", 55)));
    QVERIFY(store.importFile(outside, QStringLiteral("Shared")));
    // Importing under a name that differs only in case from an existing profile is refused.
    QVERIFY(!store.importFile(outside, QStringLiteral("shared")));
    // An empty JSON array is valid JSON but has no config object, so the import is refused.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("download/bad.tavconf")), "[]"));
    QVERIFY(!store.importFile(
        dir.filePath(QStringLiteral("download/bad.tavconf")), QStringLiteral("Bad")));
    QCOMPARE(store.names(), QStringList {"Shared"});

    const QString exported = dir.filePath(QStringLiteral("out.tavconf"));
    QVERIFY(store.exportTo(QStringLiteral("Shared"), exported));
    // Export copies the stored file unchanged, so its bytes equal those of the file that was
    // imported.
    QCOMPARE(readFile(exported), readFile(outside));
    QVERIFY(!store.exportTo(QStringLiteral("Nobody"), exported));
}

void TestProfileStore::compatibility_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("compatible");

    QTest::newRow("same") << "2.1.0"
                          << "2.1.0" << true;
    // The versions differ after the first number, yet they are compatible, as is the one with a
    // suffix.
    QTest::newRow("same generation") << "2.0.3"
                                     << "2.1.0-sim" << true;
    QTest::newRow("other generation") << "1.9.0"
                                      << "2.1.0" << false;
    // A version with a letter in front is not compatible with 2.1.0.
    QTest::newRow("prefixed") << "v3.0"
                              << "2.1.0" << false;
    // An empty version on either side is never a reason for refusal.
    QTest::newRow("profile unknown") << ""
                                     << "2.1.0" << true;
    QTest::newRow("base unknown") << "2.1.0"
                                  << "" << true;
}

void TestProfileStore::compatibility()
{
    QFETCH(QString, profile);
    QFETCH(QString, base);
    QFETCH(bool, compatible);
    QCOMPARE(ProfileStore::compatibilityProblem(profile, base).isEmpty(), compatible);
}

QTEST_GUILESS_MAIN(TestProfileStore)
#include "tst_profilestore.moc"
