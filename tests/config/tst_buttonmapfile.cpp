// The .tavmap button map file: the text written, the round trip through a real file, every
// import case as a row (all or nothing, checked ranges and types), and failures reported.

#include "buttonmapfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// "5:12:t:f" per entry, joined by ';'; '-' for a flag the file leaves out.
QString describe(const QVector<ButtonMapEntry> &entries)
{
    QStringList parts;
    auto flag = [](const std::optional<bool> &f) {
        return f ? QString(*f ? QLatin1Char('t') : QLatin1Char('f')) : QStringLiteral("-");
    };
    for (const ButtonMapEntry &e : entries)
        parts << QStringLiteral("%1:%2:%3:%4")
                     .arg(e.logical)
                     .arg(e.physical)
                     .arg(flag(e.inverted), flag(e.toggle));
    return parts.join(QLatin1Char(';'));
}

// Succeeds only if the open works and every byte is written, so a short write counts as failure;
// an empty array writes 0 of 0 bytes and succeeds, which the "empty file" row needs.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A file that cannot be opened reads as an empty array, so the comparison at the end of
// failedExportIsReported fails instead of crashing.
QByteArray readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestButtonMapFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textOfTheFile();
    void roundTrip();
    void importCases_data();
    void importCases();
    void unreadableFiles_data();
    void unreadableFiles();
    void failedExportIsReported();
};

// Every entry is written as a four-element array indented by four spaces, and flags the entry
// leaves empty come out as false, so the third entry {2, 0, {}, {}} is written as 2, 0, false,
// false.
void TestButtonMapFile::textOfTheFile()
{
    QVector<ButtonMapEntry> entries {{1, 7, true, false}, {48, 191, false, true}, {2, 0, {}, {}}};
    QCOMPARE(QByteArray::fromStdString(buttonMapToJson(entries)),
        QByteArray("[\n    [\n        1,\n        7,\n        true,\n        false\n    ],\n"
                   "    [\n        48,\n        191,\n        false,\n        true\n    ],\n"
                   "    [\n        2,\n        0,\n        false,\n        false\n    ]\n]\n"));
    // An empty list is written as the JSON value null rather than an empty array.
    QCOMPARE(QByteArray::fromStdString(buttonMapToJson({})), QByteArray("null\n"));
}

void TestButtonMapFile::roundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVector<ButtonMapEntry> entries;
    // Physical codes spread over the byte range, e.g. n = 7 gives 259 % 256 = 3; inverted is set
    // on every third entry and toggle on every fifth, so all four flag combinations occur.
    for (int n = 1; n <= 48; ++n)
        entries.append({n, (n * 37) % 256, n % 3 == 0, n % 5 == 0});
    // The first three entries are forced to the edges and middle of 0..255 so the round trip
    // covers the extreme physical codes.
    entries[0].physical = 0;
    entries[1].physical = 255;
    entries[2].physical = 128;
    const QString path = dir.filePath(QStringLiteral("map.tavmap"));
    QVERIFY(writeButtonMapFile(path, entries));
    QVector<ButtonMapEntry> read;
    const ConfigFileResult result = readButtonMapFile(path, &read);
    QVERIFY2(result, qPrintable(result.error));
    // Comparing the text first makes a mismatch readable in the test log; the second compare then
    // checks the entries exactly, including empty versus false flags.
    QCOMPARE(describe(read), describe(entries));
    QCOMPARE(read, entries);
    // Writing again replaces the file whole.
    entries.resize(1);
    // Reading back one entry after a 48-entry file shows that no tail of the longer text survived
    // the rewrite.
    QVERIFY(writeButtonMapFile(path, entries));
    QVERIFY(readButtonMapFile(path, &read));
    QCOMPARE(read, entries);
}

void TestButtonMapFile::importCases_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("entries"); // empty when the import fails
    QTest::addColumn<QString>("error"); // part of the error; empty when it succeeds

    // Flags the array omits stay empty, shown as '-', rather than defaulting to false on import.
    QTest::newRow("one entry") << QByteArray("[[5, 12, true, false]]") << "5:12:t:f"
                               << "";
    QTest::newRow("without flags") << QByteArray("[[5, 12]]") << "5:12:-:-"
                                   << "";
    QTest::newRow("one flag") << QByteArray("[[5, 12, true]]") << "5:12:t:-"
                              << "";
    // Elements after the fourth are ignored rather than rejected.
    QTest::newRow("extra elements") << QByteArray("[[5, 12, false, true, 9]]") << "5:12:f:t"
                                    << "";
    // For an object the entries come back in key order, so "a" precedes "b" even though the
    // document lists "b" first.
    QTest::newRow("object in key order")
        << QByteArray(R"({"b": [6, 3, false, true], "a": [5, 12]})") << "5:12:-:-;6:3:f:t"
        << "";
    QTest::newRow("null") << QByteArray("null") << ""
                          << "";
    QTest::newRow("empty list") << QByteArray(" [ ] \n") << ""
                                << "";
    QTest::newRow("hat code") << QByteArray("[[48, 191, false, false]]") << "48:191:f:f"
                              << "";
    QTest::newRow("physical 0") << QByteArray("[[1, 0]]") << "1:0:-:-"
                                << "";
    QTest::newRow("physical 255") << QByteArray("[[1, 255]]") << "1:255:-:-"
                                  << "";
    // The read list keeps both entries in file order; nothing is dropped while reading.
    QTest::newRow("same logical twice, last wins")
        << QByteArray("[[5, 1], [5, 2]]") << "5:1:-:-;5:2:-:-"
        << "";

    // Flags must be JSON booleans; 1 and 0 are rejected, and the error names the entry and the
    // value.
    QTest::newRow("numbers as flags") << QByteArray("[[5, 12, 1, 0]]") << ""
                                      << "entry 1: inverted is 1, not true or false";
    QTest::newRow("string as toggle") << QByteArray(R"([[5, 12, true, "no"]])") << ""
                                      << "toggle is \"no\"";
    QTest::newRow("logical 0") << QByteArray("[[0, 1]]") << ""
                               << "entry 1: the logical button 0 is not a number from 1 to 48";
    QTest::newRow("logical 49") << QByteArray("[[49, 1]]") << ""
                                << "logical button 49";
    QTest::newRow("logical negative") << QByteArray("[[-1, 1]]") << ""
                                      << "logical button -1";
    QTest::newRow("logical fraction") << QByteArray("[[5.5, 1]]") << ""
                                      << "logical button 5.5";
    QTest::newRow("logical boolean") << QByteArray("[[true, 1]]") << ""
                                     << "logical button true";
    QTest::newRow("physical 256") << QByteArray("[[5, 256]]") << ""
                                  << "the physical button 256 is not a number from 0 to 255";
    QTest::newRow("physical negative") << QByteArray("[[5, -1]]") << ""
                                       << "physical button -1";
    // A value beyond any integer range is rejected and quoted in the error as written.
    QTest::newRow("physical huge") << QByteArray("[[5, 18446744073709551615]]") << ""
                                   << "physical button 18446744073709551615";
    QTest::newRow("physical string") << QByteArray(R"([[5, "12"]])") << ""
                                     << "physical button";
    // The error names the first bad entry, and since the import is all or nothing, the two good
    // entries before it are not kept.
    QTest::newRow("bad entry after good ones") << QByteArray("[[1, 2], [2, 3], [3, 300]]") << ""
                                               << "entry 3:";
    QTest::newRow("entry without physical") << QByteArray("[[5]]") << ""
                                            << "not a button map: entry 1 has no physical button";
    QTest::newRow("flat entry") << QByteArray("[5, 12, true, false]") << ""
                                << "not a button map: entry 1 is a number";
    QTest::newRow("object member not an entry") << QByteArray(R"({"a": [5, 12], "b": "x"})") << ""
                                                << "entry \"b\" is a string";
    // A configuration file opened by mistake is refused, because its first member is an object
    // rather than an entry.
    QTest::newRow("configuration file")
        << QByteArray(R"({"config": {"master_gain": 10}, "software_ver": "v1.0.16"})") << ""
        << "not a button map: entry \"config\" is a object";
    QTest::newRow("number") << QByteArray("5") << ""
                            << "not a button map: the file holds a number";
    QTest::newRow("string") << QByteArray("\"map\"") << ""
                            << "the file holds a string";
    // Unterminated JSON, an empty file and text after the value all count as invalid JSON.
    QTest::newRow("not JSON") << QByteArray("[[5, 12") << ""
                              << "not a button map (not valid JSON";
    QTest::newRow("empty file") << QByteArray() << ""
                                << "not valid JSON";
    QTest::newRow("trailing text") << QByteArray("[[5, 12]] x") << ""
                                   << "not valid JSON";
}

void TestButtonMapFile::importCases()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, entries);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("case.tavmap"));
    QVERIFY(writeText(path, document));

    // The list starts with one entry so that a successful read must replace it, not append to it,
    // and a failed read must clear it.
    QVector<ButtonMapEntry> read {{1, 1, {}, {}}};
    const ConfigFileResult result = readButtonMapFile(path, &read);
    // Success is expected exactly for rows with no error text; on success the contains check
    // passes trivially because every string contains the empty string.
    QCOMPARE(bool(result), error.isEmpty());
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    QCOMPARE(describe(read), entries);
    if (!result)
        QVERIFY(read.isEmpty());
}

void TestButtonMapFile::unreadableFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << "missing.tavmap"
                             << "cannot read";
    QTest::newRow("directory") << "."
                               << "cannot read";
    // The file is built below as 1 MiB of spaces between brackets: valid JSON that is refused on
    // size alone.
    QTest::newRow("too large") << "large.tavmap"
                               << "not a button map: the file is too large";
    // Devices and FIFOs are refused before reading: a FIFO would wait for a writer forever.
    QTest::newRow("endless device") << "/dev/zero"
                                    << "cannot read";
    QTest::newRow("fifo") << "pipe.tavmap"
                          << "cannot read";
}

void TestButtonMapFile::unreadableFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each row creates the large file and the FIFO, even rows that read neither, so every path in
    // the table exists where one is expected.
    QVERIFY(writeText(
        dir.filePath(QStringLiteral("large.tavmap")), "[" + QByteArray(1024 * 1024, ' ') + "]"));
    // mkfifo must return 0, otherwise the fifo row would test a missing file instead of a pipe.
    QCOMPARE(
        ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.tavmap"))).constData(), 0600),
        0);
    QVector<ButtonMapEntry> read {{1, 1, {}, {}}};
    // Absolute paths such as /dev/zero are used as given; the others resolve inside the temporary
    // folder, so "." names the folder itself.
    const ConfigFileResult result
        = readButtonMapFile(path.startsWith(QLatin1Char('/')) ? path : dir.filePath(path), &read);
    QVERIFY(!result);
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    QVERIFY(read.isEmpty());
}

void TestButtonMapFile::failedExportIsReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QVector<ButtonMapEntry> entries {{1, 2, true, true}};
    // No such folder.
    const QString missing = dir.filePath(QStringLiteral("nowhere/map.tavmap"));
    // Writing into a folder that does not exist fails, and the error starts with "cannot write".
    ConfigFileResult result = writeButtonMapFile(missing, entries);
    QVERIFY(!result);
    QVERIFY2(result.error.startsWith(QStringLiteral("cannot write")), qPrintable(result.error));
    // The failed write must not leave a partial file at the target path.
    QVERIFY(!QFileInfo::exists(missing));
    // A folder in the way stays as it was.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.tavmap")));
    // The target path is taken by a folder, so the write must fail without replacing or removing
    // it.
    result = writeButtonMapFile(dir.filePath(QStringLiteral("taken.tavmap")), entries);
    QVERIFY(!result);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("taken.tavmap"))).isDir());
    // The failures left no temporary files behind; a good export then writes the whole text.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    const QString good = dir.filePath(QStringLiteral("good.tavmap"));
    QVERIFY(writeButtonMapFile(good, entries));
    // The exported file holds exactly the text buttonMapToJson produces, byte for byte.
    QCOMPARE(readText(good), QByteArray::fromStdString(buttonMapToJson(entries)));
}

QTEST_MAIN(TestButtonMapFile)
#include "tst_buttonmapfile.moc"
