// The .tavconf file: document form, import rules, all-or-nothing rejection, atomic export.

#include "configfile.h"
#include "configtestutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

// QtTest runs each private slot as one test, in declaration order; a slot ending in _data fills
// the rows that the slot of the same name then runs once per row.
class TestConfigFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fixtureImports();
    void fixtureReexportsIdentically();
    void documentForm();
    void invalidUtf8NameStillExports();
    void exportImportChangesNothing();
    void importEdgeCases_data();
    void importEdgeCases();
    void rejected_data();
    void rejected();
    void unreadableFiles();
    void exportFailureKeepsExistingFile();

private:
    // TAVIK_CONFIG_TESTDATA is a string literal from the build, joined with the file name at
    // compile time.
    QString fixturePath() const { return QStringLiteral(TAVIK_CONFIG_TESTDATA "/fixture.tavconf"); }
    // Returns an empty array when the file cannot be opened, so a missing file shows up as a
    // mismatch in the comparisons rather than as an error.
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The export date written in the fixture's text; exporting with it reproduces the fixture byte
    // for byte.
    static const QDateTime kFixtureDate;
};

const QDateTime TestConfigFile::kFixtureDate = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));

void TestConfigFile::initTestCase()
{
    // The custom value types must be registered before any QVariant or property of theirs is
    // built.
    registerConfigMetaTypes();
    // Stops the run early, printing the path, when the fixture is not where the build says.
    QVERIFY2(QFile::exists(fixturePath()), qPrintable(fixturePath()));
}

// The spring curve the fixture holds, with all ten x and y slots filled and the last three zero.
static DeviceMappingData fixtureSpring()
{
    DeviceMappingData c;
    const int8_t x[10] = {-127, -100, -50, 0, 50, 100, 127, 0, 0, 0};
    const int8_t y[10] = {-127, -90, -40, 0, 40, 90, 127, 0, 0, 0};
    std::copy(std::begin(x), std::end(x), c.x);
    std::copy(std::begin(y), std::end(y), c.y);
    return c;
}

// The record the fixture describes, set up parameter by parameter.
static void setFixtureValues(DeviceConfig &config)
{
    config.set_master_gain(100);
    config.set_x_angle_max(1000);
    config.set_x_angle_min(-1000);
    config.set_global_spring_gain(20);
    config.set_hw_trim_enabled(1);
    config.set_swap_xy(1);
    config.set_usb_vid(65535);
    config.set_usb_pid(8277);
    config.set_frictionP(300);
    config.set_default_damper_deadband_y(-4096);
    // This decimal is 0xFFFF000000000001, as fixtureImports checks: the top sixteen bits and bit
    // 0.
    config.set_button_inv_mask(Q_UINT64_C(18446462598732840961));
    config.set_button_tgl_mask(Q_UINT64_C(187649984473770));
    // Exactly twenty characters, the full name size, so no terminator fits; fixtureImports checks
    // the length.
    config.set_config_name(DeviceName::fromString(QStringLiteral("ABCDEFGHIJKLMNOPQRST")));
    // A non-ASCII character checks that names come back as UTF-8.
    config.set_device_name(DeviceName::fromString(QString::fromUtf8("Brontel \xC3\x9C test")));
    config.set_spring_mapping(fixtureSpring());
    ButtonMapping buttons;
    // Each button maps to the next number: entry 0 to 1, entry 1 to 2, and so on.
    for (int i = 0; i < ButtonMapping::kSize; ++i)
        buttons.map[i] = uint8_t(i + 1);
    config.set_button_mapping(buttons);
    // Values the window's controls hold: a file with any other is refused.
    config.set_alpha_scroll_axis_gain(8);
    // Pointers to the setters let one value go to all four endstops; the next loop does the same
    // for the four scales.
    for (auto set : {&DeviceConfig::set_endstop_pos_x, &DeviceConfig::set_endstop_neg_x,
             &DeviceConfig::set_endstop_pos_y, &DeviceConfig::set_endstop_neg_y})
        (config.*set)(4096);
    for (auto set : {&DeviceConfig::set_scale_pos_x, &DeviceConfig::set_scale_neg_x,
             &DeviceConfig::set_scale_pos_y, &DeviceConfig::set_scale_neg_y})
        (config.*set)(255);
}

void TestConfigFile::fixtureImports()
{
    QuietLog quiet;
    DeviceConfig expected;
    setFixtureValues(expected);
    DeviceConfig config;
    // The result carries ok and an error text; on success the text must stay empty.
    const ConfigFileResult result = importConfig(config, fixturePath());
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    // changedParameters lists the names whose values differ between two snapshots, so an empty
    // list means every parameter matches the hand-built record.
    QCOMPARE(changedParameters(snapshot(expected), snapshot(config)), QStringList());
    QCOMPARE(config.config_name().length(), 20);
    QCOMPARE(config.button_inv_mask(), Q_UINT64_C(0xFFFF000000000001));
    // The file's curve count does not survive: imported curves get five points.
    QCOMPARE(config.spring_mapping().count, uint8_t(5));
    QCOMPARE(config.device_name().toString(), QString::fromUtf8("Brontel \xC3\x9C test"));
    // An import that changes values raises the modified flag, as a setter does.
    QCOMPARE(config.parametersModified(), true);
    // The descriptive members do not reach the record.
    QCOMPARE(config.firmware(), QString());
}

void TestConfigFile::fixtureReexportsIdentically()
{
    QuietLog quiet;
    DeviceConfig config;
    QVERIFY(importConfig(config, fixturePath()).ok);
    // Import leaves the firmware empty, so it is set here for the written firmware member to match
    // the fixture's.
    config.setFirmware(QStringLiteral("1.2.3"));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("again.tavconf"));
    // The current time is used, so the date line cannot match and is cut out below.
    const ConfigFileResult result
        = exportConfig(config, out, QStringLiteral("TVK0001"), QDateTime::currentDateTime());
    QVERIFY2(result.ok, qPrintable(result.error));
    // Cuts from the start of the export_date member up to, but not including, its line end; text
    // without the member comes back unchanged.
    auto withoutDate = [](QByteArray text) {
        const int at = text.indexOf("\"export_date\": \"");
        return at < 0 ? text : text.remove(at, text.indexOf('\n', at) - at);
    };
    const QByteArray fixture = readAll(fixturePath());
    const QByteArray written = readAll(out);
    // Keeps the cut from passing vacuously: the fixture must really carry a date.
    QVERIFY(fixture.contains("\"export_date\""));
    QCOMPARE(withoutDate(written), withoutDate(fixture));
    // With the fixture's date the whole text is the same.
    QCOMPARE(
        QByteArray::fromStdString(configToJson(config, QStringLiteral("TVK0001"), kFixtureDate)),
        fixture);
}

void TestConfigFile::documentForm()
{
    QuietLog quiet;
    DeviceConfig config;
    config.set_config_name(DeviceName::fromString(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                                    "e")));
    // An empty serial number and an unset firmware give the empty strings checked below.
    const std::string text = configToJson(config, QString(), kFixtureDate);
    // The document ends in the closing brace followed by one newline.
    QVERIFY(!text.empty() && text.back() == '\n' && text[text.size() - 2] == '}');
    // UTF-8 as is, not escaped.
    QVERIFY(text.find("\"config_name\": \"Gr\xC3\xBC\xC3\x9F"
                      "e\"")
        != std::string::npos);
    QVERIFY(text.find("\\u") == std::string::npos);
    // rfind with start 0 is a prefix test: the config object comes first, indented by two spaces,
    // with "_reserved" as its first member.
    QVERIFY(text.rfind("{\n  \"config\": {\n    \"_reserved\": 0,\n", 0) == 0);
    const auto doc = nlohmann::json::parse(text);
    // Exactly five top-level members: config plus the four descriptive ones.
    QCOMPARE(doc.size(), size_t(5));
    QCOMPARE(QString::fromStdString(doc.at("software_ver").get<std::string>()),
        QStringLiteral("v1.0.16"));
    QCOMPARE(QString::fromStdString(doc.at("export_date").get<std::string>()),
        QStringLiteral("2024.03.05 14:07:09"));
    QCOMPARE(doc.at("firmware_ver"), nlohmann::json(""));
    QCOMPARE(doc.at("serial_number"), nlohmann::json(""));
    // One member per table parameter, no more and no fewer.
    QCOMPARE(doc.at("config").size(), size_t(kConfigParameterCount));
    for (const ConfigParameter &p : configParameters())
        QVERIFY2(doc.at("config").contains(p.name), p.name);
    // An untouched curve is written as its x array then its y array, ten points each, from the
    // default curve.
    QCOMPARE(doc.at("config").at("spring_mapping"),
        nlohmann::json::parse("[[-127,-64,0,64,127,0,0,0,0,0],[-127,-64,0,64,127,0,0,0,0,0]]"));
    QCOMPARE(doc.at("config").at("button_mapping").size(), size_t(48));
    // Unsigned parameters are written as unsigned JSON numbers.
    QVERIFY(doc.at("config").at("master_gain").is_number_unsigned());
    // Upper-case letters sort before "_" and lower case.
    QVERIFY(text.find("\"frictionP\"") < text.find("\"friction_lpf_hz\""));
}

void TestConfigFile::invalidUtf8NameStillExports()
{
    QuietLog quiet;
    QByteArray img = patternImage();
    // Offset 165 is where the image holds config_name, as the read-back below shows; its first
    // four bytes become 0xFF 0xFE, which are not UTF-8, then "ab".
    img.replace(165, 4,
        QByteArray("\xFF\xFE"
                   "ab",
            4));
    DeviceConfig config;
    config.loadImage(img);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("bad-name.tavconf"));
    // Export must not fail on such a name; it is converted rather than refused.
    const ConfigFileResult result = exportConfig(config, out);
    QVERIFY2(result.ok, qPrintable(result.error));
    const auto doc = nlohmann::json::parse(readAll(out).toStdString());
    // Only the first four characters are checked, as the rest of the name comes from the pattern.
    QCOMPARE(QString::fromStdString(doc.at("config").at("config_name").get<std::string>()).left(4),
        // Bytes that are not UTF-8 are a name written by an older tool, read as Latin-1.
        QString::fromLatin1("\xFF\xFE"
                            "ab"));
}

void TestConfigFile::exportImportChangesNothing()
{
    QuietLog quiet;
    DeviceConfig config;
    config.loadImage(patternImage()); // every parameter non-initial, curve counts 3..8
    // Import refuses values the controls cannot hold (see rejected), so the pattern values are
    // first brought into range, or the exported file could not be read back.
    bringIntoRange(config);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("all.tavconf"));
    QVERIFY(exportConfig(config, path, QStringLiteral("S1")).ok);
    const QVariantList before = snapshot(config);
    const QByteArray imageBefore = buildConfigImage(config);
    // With the flag cleared, the spy below would catch it being raised again.
    config.setParametersModified(false);
    AllSignalsSpy all(&config);
    QVERIFY(importConfig(config, path).ok);
    // Only the end of the import batch is announced (with no parameter changed).
    QCOMPARE(all.emitted(),
        QStringList {QStringLiteral("changesFinished(BaseConfig::ChangeOrigin,int)")});
    QCOMPARE(snapshot(config), before);
    // Curve equality ignores the count, so equal curves are not stored and the pattern's counts
    // stay.
    QCOMPARE(buildConfigImage(config), imageBefore); // counts kept too

    // Into a fresh record: the same values; curves get the count 5.
    DeviceConfig fresh;
    QVERIFY(importConfig(fresh, path).ok);
    QCOMPARE(changedParameters(before, snapshot(fresh)), QStringList());
    QCOMPARE(fresh.spring_mapping().count, uint8_t(5));
}

void TestConfigFile::importEdgeCases_data()
{
    QTest::addColumn<QByteArray>("members"); // the "config" object
    QTest::addColumn<QVariantMap>("expected"); // parameters that change, with their new values

    // Overlays the given values on the default curve's first points, which is what a fresh record
    // holds; each list must stay within ten values, the array size.
    auto curveWith = [](std::initializer_list<int> xs, std::initializer_list<int> ys) {
        DeviceMappingData c;
        int i = 0;
        for (int v : xs)
            c.x[i++] = int8_t(v);
        i = 0;
        for (int v : ys)
            c.y[i++] = int8_t(v);
        return QVariant::fromValue(c);
    };
    // A default map with only its first entry set to 3, which is what a one-element button list
    // gives.
    ButtonMapping three;
    three.map[0] = 3;

    // JSON booleans are accepted for integer parameters, as 1 and 0.
    QTest::newRow("boolean flag") << QByteArray(R"({"swap_xy": true})")
                                  << QVariantMap {{"swap_xy", QVariant::fromValue<uint8_t>(1)}};
    // Both values equal the fresh record's, so nothing changes and the flag stays down.
    QTest::newRow("false is zero")
        << QByteArray(R"({"swap_xy": false, "master_gain": 0})") << QVariantMap {};
    QTest::newRow("curve x only") << QByteArray(R"({"spring_mapping": [[10, 20]]})")
                                  << QVariantMap {{"spring_mapping", curveWith({10, 20}, {})}};
    // null for x, like {} below, leaves the x values as they are; only y is taken.
    QTest::newRow("curve null x") << QByteArray(R"({"damper_mapping": [null, [1, 2, 3]]})")
                                  << QVariantMap {{"damper_mapping", curveWith({}, {1, 2, 3})}};
    QTest::newRow("curve empty object x") << QByteArray(R"({"damper_mapping": [{}, [5]]})")
                                          << QVariantMap {{"damper_mapping", curveWith({}, {5})}};
    // Points past the tenth are dropped, an empty y array leaves y alone, and the extra third
    // element is ignored.
    QTest::newRow("curve long arrays")
        << QByteArray(R"({"inertia_mapping_y": [[1,2,3,4,5,6,7,8,9,10,11,12], [], 7]})")
        << QVariantMap {{"inertia_mapping_y", curveWith({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {})}};
    QTest::newRow("curve null") << QByteArray(R"({"damper_mapping": null})") << QVariantMap {};
    // A short list sets only the entries it has.
    QTest::newRow("buttons short") << QByteArray(R"({"button_mapping": [3]})")
                                   << QVariantMap {{"button_mapping", QVariant::fromValue(three)}};
    QTest::newRow("buttons null") << QByteArray(R"({"button_mapping": null})") << QVariantMap {};
    // Of 25 ASCII characters, the first twenty are kept, the name's byte size.
    QTest::newRow("name 25 chars")
        << QByteArray(R"({"config_name": "ABCDEFGHIJKLMNOPQRSTUVWXY"})")
        << QVariantMap {{"config_name",
               QVariant::fromValue(DeviceName::fromString("ABCDEFGHIJKLMNOPQRST"))}};
    // Eleven U+00C4 need 22 UTF-8 bytes; cutting at 20 keeps ten whole characters instead of half
    // a character.
    QTest::newRow("name cut between characters")
        << QByteArray("{\"device_name\": \"" + QString(11, QChar(0xC4)).toUtf8() + "\"}")
        << QVariantMap {{"device_name",
               QVariant::fromValue(DeviceName::fromString(QString(10, QChar(0xC4))))}};
    // The largest 64-bit value must come through exactly.
    QTest::newRow("full 64-bit mask")
        << QByteArray(R"({"button_tgl_mask": 18446744073709551615})")
        << QVariantMap {{"button_tgl_mask", QVariant(~qulonglong(0))}};
    // Each value is the edge of its type: the int16 minimum and maximum, and the uint16 and uint8
    // maxima.
    QTest::newRow("type limits") << QByteArray(
        R"({"x_angle_min": -32768, "y_angle_max": 32767, "usb_vid": 65535, "position_lpf_hz": 255})")
                                 << QVariantMap {
                                        {"x_angle_min", QVariant::fromValue<int16_t>(-32768)},
                                        {"y_angle_max", QVariant::fromValue<int16_t>(32767)},
                                        {"usb_vid", QVariant::fromValue<uint16_t>(65535)},
                                        {"position_lpf_hz", QVariant::fromValue<uint8_t>(255)}};
    // A float with no fraction is taken as its integer.
    QTest::newRow("integral float")
        << QByteArray(R"({"master_gain": 100.0})")
        << QVariantMap {{"master_gain", QVariant::fromValue<uint8_t>(100)}};
    QTest::newRow("unknown members ignored")
        << QByteArray(R"({"no_such": "x", "master_gain": 3})")
        << QVariantMap {{"master_gain", QVariant::fromValue<uint8_t>(3)}};
    QTest::newRow("empty") << QByteArray("{}") << QVariantMap {};
}

void TestConfigFile::importEdgeCases()
{
    QFETCH(QByteArray, members);
    QFETCH(QVariantMap, expected);

    QuietLog quiet;
    DeviceConfig config;
    const QVariantList before = snapshot(config);
    // Descriptive members such as firmware_ver sit beside config, and import ignores them.
    const QByteArray document = "{\"firmware_ver\": \"x\", \"config\": " + members + "}";
    // importConfigData takes the document's bytes directly, without a file.
    const ConfigFileResult result = importConfigData(config, document);
    QVERIFY2(result.ok, qPrintable(result.error));
    const QVariantList after = snapshot(config);
    QStringList changed = changedParameters(before, after);
    // QVariantMap keys come sorted, so the changed names are sorted too before comparing.
    changed.sort();
    QCOMPARE(changed, expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const ConfigParameter *p = findConfigParameter(it.key());
        QVERIFY(p);
        // Each changed parameter must hold exactly the expected value, read back through its
        // descriptor.
        QCOMPARE(p->read(config), it.value());
    }
    // The flag is raised only when some value really changed.
    QCOMPARE(config.parametersModified(), !expected.isEmpty());
    // Imported curves have five points, whatever the file gives.
    for (const ConfigParameter &p : configParameters())
        if (p.kind == ConfigKind::Curve)
            QCOMPARE(p.read(config).value<DeviceMappingData>().count, uint8_t(5));
}

void TestConfigFile::rejected_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("error"); // expected part of the message

    // Wraps members into a minimal document with a config object.
    auto cfg = [](const char *members) { return QByteArray("{\"config\": {") + members + "}}"; };
    // An empty file fails JSON parsing rather than being read as an empty configuration.
    QTest::newRow("empty file") << QByteArray() << "Not valid JSON";
    QTest::newRow("truncated") << QByteArray("{\"config\": {\"swap_xy\": 1") << "Not valid JSON";
    // Content after the first value is a parse error.
    QTest::newRow("two values") << QByteArray("{} {}") << "Not valid JSON";
    // Invalid UTF-8 inside a string fails parsing, unlike the Latin-1 reading of names already in
    // the record.
    QTest::newRow("invalid utf-8")
        << QByteArray("{\"config\": {\"config_name\": \"\xFF\"}}") << "Not valid JSON";
    // Valid JSON whose root is not an object gets the same message as a missing or non-object
    // config below.
    QTest::newRow("root null") << QByteArray("null") << "Not a configuration file";
    // Values of the right type that the window's controls cannot hold.
    QTest::newRow("gain below its range")
        << QByteArray(R"({"config": {"global_damper_gain": -128}})")
        << "Damper Gain -128 is outside 0..100%";
    // 255.0 fits the uint8 type, so it passes the type check but fails the range, and the message
    // prints it as 255.
    QTest::newRow("gain above its range") << QByteArray(R"({"config": {"master_gain": 255.0}})")
                                          << "Master Gain 255 is outside 0..100%";
    QTest::newRow("root array") << QByteArray("[1, 2]") << "Not a configuration file";
    QTest::newRow("root number") << QByteArray("5") << "Not a configuration file";
    QTest::newRow("no config") << QByteArray(R"({"firmware_ver": "1"})")
                               << "Not a configuration file";
    QTest::newRow("config not object")
        << QByteArray(R"({"config": [1]})") << "Not a configuration file";
    // The valid member before the bad one does not stop the check; the message names only the bad
    // member.
    QTest::newRow("string for integer") << cfg(R"("x_input_invert": 1, "swap_xy": "1")")
                                        << "\"swap_xy\": must be a number, not string";
    // The failure is reported even with valid members before and after it, and rejected() checks
    // that none of them is applied.
    QTest::newRow("later member bad")
        << cfg(R"("pot_2_cal_max": 5, "master_gain": 300, "x_input_invert": 1)")
        << "\"master_gain\": value 300 is out of range (0..255)";
    // -1 is refused for unsigned types instead of wrapping.
    QTest::newRow("negative unsigned")
        << cfg(R"("usb_vid": -1)") << "\"usb_vid\": value -1 is out of range";
    QTest::newRow("int8 too large")
        << cfg(R"("global_spring_gain": 128)") << "\"global_spring_gain\": value 128";
    QTest::newRow("int16 too small") << cfg(R"("x_angle_max": -32769)") << "\"x_angle_max\"";
    QTest::newRow("flag too large") << cfg(R"("swap_xy": 256)") << "\"swap_xy\"";
    QTest::newRow("negative mask") << cfg(R"("button_inv_mask": -1)") << "\"button_inv_mask\"";
    // 1.5 is refused because it has a fraction, while 100.0 is accepted.
    QTest::newRow("fraction") << cfg(R"("master_gain": 1.5)")
                              << "\"master_gain\": value 1.5 is not an integer";
    // 1e30 is integral but far beyond 64 bits.
    QTest::newRow("huge float") << cfg(R"("button_tgl_mask": 1e30)") << "\"button_tgl_mask\"";
    QTest::newRow("null integer") << cfg(R"("master_gain": null)")
                                  << "\"master_gain\": must be a number, not null";
    QTest::newRow("name number") << cfg(R"("config_name": 5)")
                                 << "\"config_name\": must be a string";
    QTest::newRow("name null") << cfg(R"("device_name": null)") << "\"device_name\"";
    QTest::newRow("curve string") << cfg(R"("spring_mapping": "abc")") << "\"spring_mapping\"";
    QTest::newRow("curve object") << cfg(R"("spring_mapping": {"a": 1})") << "\"spring_mapping\"";
    // A curve's elements must be arrays, null or empty objects; a number is none of these.
    QTest::newRow("curve number element")
        << cfg(R"("spring_mapping": [5])") << "\"spring_mapping\": x values";
    // Messages point at the bad point by axis and index.
    QTest::newRow("curve bad point")
        << cfg(R"("damper_mapping": [[1, "x"]])") << "\"damper_mapping\": x[1]";
    // 200 is beyond the signed eight-bit range of a point.
    QTest::newRow("curve point range")
        << cfg(R"("damper_mapping": [[], [200]])") << "\"damper_mapping\": y[0]";
    QTest::newRow("buttons object") << cfg(R"("button_mapping": {"a": 1})") << "\"button_mapping\"";
    // Button entries are eight-bit, so 256 at index 1 is refused.
    QTest::newRow("buttons range")
        << cfg(R"("button_mapping": [1, 256])") << "\"button_mapping\": [1]";
    QTest::newRow("buttons negative")
        << cfg(R"("button_mapping": [-1])") << "\"button_mapping\": [0]";
    QTest::newRow("buttons string") << cfg(R"("button_mapping": "1")") << "\"button_mapping\"";
}

void TestConfigFile::rejected()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, error);

    QuietLog quiet;
    DeviceConfig config;
    // With every value non-initial, any partial write would show in the snapshot.
    config.loadImage(patternImage()); // non-initial values everywhere
    // Cleared so that a raised flag would be seen.
    config.setParametersModified(false);
    const QVariantList before = snapshot(config);
    AllSignalsSpy all(&config);

    const ConfigFileResult result = importConfigData(config, document);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    QCOMPARE(snapshot(config), before);
    // No signal at all: the record is never written, not written and then restored.
    QCOMPARE(all.emitted(), QStringList());
    QCOMPARE(config.parametersModified(), false);

    // The same through a file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.tavconf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(document);
    f.close();
    // Reading the same bytes from a file must fail with the identical message.
    const ConfigFileResult fromFile = importConfig(config, path);
    QVERIFY(!fromFile.ok);
    QCOMPARE(fromFile.error, result.error);
    QCOMPARE(all.emitted(), QStringList());
}

void TestConfigFile::unreadableFiles()
{
    QuietLog quiet;
    DeviceConfig config;
    QTemporaryDir dir;
    // A missing file fails with a "Cannot read" message.
    ConfigFileResult result = importConfig(config, dir.filePath(QStringLiteral("missing.tavconf")));
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(QStringLiteral("Cannot read")), qPrintable(result.error));
    // A directory also fails; only that a message exists is checked, not its wording.
    result = importConfig(config, dir.path()); // a directory
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    // A FIFO picked in the file dialog is refused at once instead of waiting for a writer.
    const QString fifo = dir.filePath(QStringLiteral("pipe.tavconf"));
    // 0600 gives the owner read and write; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    result = importConfig(config, fifo);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(QStringLiteral("Cannot read")), qPrintable(result.error));
    // None of the failed imports raised the modified flag.
    QVERIFY(!config.parametersModified());
}

void TestConfigFile::exportFailureKeepsExistingFile()
{
    QuietLog quiet;
    DeviceConfig config;
    // Ranges are fixed so that later imports of this export are accepted; master_gain 1 differs
    // from a fresh record's 0, which gives the reread check below meaning.
    bringIntoRange(config);
    config.set_master_gain(1);
    QTemporaryDir dir;

    // Into a directory that does not exist.
    ConfigFileResult result
        = exportConfig(config, dir.filePath(QStringLiteral("no/such/dir/x.tavconf")));
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(QStringLiteral("Cannot write")), qPrintable(result.error));

    // Onto a path that is a directory: refused, the directory stays.
    const QString sub = dir.filePath(QStringLiteral("sub"));
    QVERIFY(QDir().mkdir(sub));
    // Writing onto a directory fails and must neither remove nor replace it.
    result = exportConfig(config, sub);
    QVERIFY(!result.ok);
    QVERIFY(QFileInfo(sub).isDir());

    // A successful export replaces the file as a whole.
    const QString path = dir.filePath(QStringLiteral("keep.tavconf"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    QVERIFY(exportConfig(config, path).ok);
    // The JSON document replaced the old text entirely.
    QVERIFY(readAll(path).startsWith("{\n"));
    // The target is the only file left, so no temporary file stays behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"keep.tavconf"});

    // Paths are not limited to ASCII.
    const QString unicodePath = dir.filePath(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                               "e \xE2\x82\xAC.tavconf"));
    QVERIFY(exportConfig(config, unicodePath).ok);
    DeviceConfig reread;
    QVERIFY(importConfig(reread, unicodePath).ok);
    QCOMPARE(reread.master_gain(), uint8_t(1));
    QVERIFY(QFile::remove(unicodePath));

    // When the new text cannot be written beside the old file (here: the temporary name would
    // be too long for the file system), the existing file stays as it was.
    const QString longPath = dir.filePath(QString(245, QChar('a')) + QStringLiteral(".tavconf"));
    {
        QFile f(longPath);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
        f.write("old contents");
    }
    result = exportConfig(config, longPath);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(QStringLiteral("Cannot write")), qPrintable(result.error));
    // The old text is kept byte for byte.
    QCOMPARE(readAll(longPath), QByteArray("old contents"));
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
