// The configuration record: setter semantics per kind, value types, property access by name.

#include "configtestutil.h"
#include "configtypes.h"

#include <QRegularExpression>
#include <cstring>

// initTestCase runs before the other slots and registers the custom types that their QVariant and
// property checks need.
class TestConfigRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void table();
    void setterSemantics_data();
    void setterSemantics();
    void propertyWriteConvertsIntegerTypes();
    void curveEqualityIgnoresCount();
    void twentyCharacterName();
    void nameFromStringKeepsWholeCharacters_data();
    void nameFromStringKeepsWholeCharacters();
    void nameComparesTextOnly();
    void firmwareAlwaysEmits();
    void resetParametersModifiedAlwaysEmits();
    void debugForms();
    void metaTypeAliases();
};

void TestConfigRecord::initTestCase()
{
    registerConfigMetaTypes();
    registerConfigMetaTypes(); // idempotent
}

// The id a type name resolves to, as a property or a queued connection looks it up.
static int metaTypeIdOf(const char *name)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return QMetaType::type(name);
#else
    return QMetaType::fromName(name).id();
#endif
}

// The descriptor table and the generated class agree: same names, order, types, signals, slots.
void TestConfigRecord::table()
{
    // DeviceConfig's own properties come after BaseConfig's, so the parameter at table index i is
    // property number base count plus i.
    const QMetaObject &mo = DeviceConfig::staticMetaObject;
    // The extra properties are exactly the parameters, with none more.
    QCOMPARE(
        mo.propertyCount() - BaseConfig::staticMetaObject.propertyCount(), kConfigParameterCount);
    QSet<QString> names;
    for (const ConfigParameter &p : configParameters()) {
        // Lookups by index and by id return the very same row, compared by address.
        QCOMPARE(&configParameter(p.index), &p);
        QCOMPARE(paramIndex(p.id), p.index);
        QCOMPARE(&configParameter(p.id), &p);
        // A duplicate name would make lookup by name ambiguous.
        QVERIFY2(!names.contains(p.name), p.name);
        names.insert(p.name);
        const QMetaProperty prop
            = mo.property(BaseConfig::staticMetaObject.propertyCount() + p.index);
        QCOMPARE(prop.name(), p.name);
        // Qt 5 names the type as declared ("uint8_t"), Qt 6 by its meta-type ("uchar").
        QCOMPARE(prop.userType(), metaTypeIdOf(p.typeName));
        QVERIFY(prop.isWritable());
        // Each notify signal is the name plus "Changed" with the parameter's type, for example
        // x_input_invertChanged(uint8_t).
        QCOMPARE(prop.notifySignal().methodSignature(),
            QByteArray(p.name) + "Changed(" + p.typeName + ")");
        QCOMPARE(configParameterSignal(p), prop.notifySignal());
        // Each parameter also has a slot set_<name> that takes its type.
        QVERIFY2(mo.indexOfSlot(QByteArray("set_") + p.name + "(" + p.typeName + ")") >= 0, p.name);
        // Both the QString and the const char * lookups find the row.
        QCOMPARE(findConfigParameter(QString::fromLatin1(p.name)), &p);
        QCOMPARE(findConfigParameter(p.name), &p);
    }
    QCOMPARE(findConfigParameter("no_such_parameter"), nullptr);
    // Typed ids name the same rows as their names.
    QCOMPARE(configParameter(ParamId::x_input_invert).name, "x_input_invert");
    QCOMPARE(configParameter(ParamId::master_gain).name, "master_gain");
    QCOMPARE(configParameter(ParamId::pot_2_cal_max).name, "pot_2_cal_max");
    // A null name returns null.
    QCOMPARE(findConfigParameter(static_cast<const char *>(nullptr)), nullptr);
    // Signals first, then the slots, in declaration order.
    const int firstSignal = mo.indexOfSignal("x_input_invertChanged(uint8_t)");
    const int lastSignal = mo.indexOfSignal("pot_2_cal_maxChanged(uint16_t)");
    const int firstSlot = mo.indexOfSlot("set_x_input_invert(uint8_t)");
    // With the signals contiguous, the last lies count minus one places after the first, and the
    // first setter slot follows it directly.
    QCOMPARE(lastSignal - firstSignal, kConfigParameterCount - 1);
    QCOMPARE(firstSlot, lastSignal + 1);
}

// Starts from the default curve and changes only the first five x values to half plus shift: with
// shift 3, -127/2 truncates to -63 and gives -60, then -29, 3, 35 and 66, as the curve row's log
// pattern expects.
static QVariant curve(int shift, uint8_t count = 5)
{
    DeviceMappingData c;
    c.count = count;
    for (int i = 0; i < 5; ++i)
        c.x[i] = int8_t(c.x[i] / 2 + shift);
    return QVariant::fromValue(c);
}

// Entry i holds first + i, wrapping past 255.
static QVariant buttons(uint8_t first)
{
    ButtonMapping m;
    for (int i = 0; i < ButtonMapping::kSize; ++i)
        m.map[i] = uint8_t(first + i);
    return QVariant::fromValue(m);
}

void TestConfigRecord::setterSemantics_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<QString>("logPattern"); // the "set" line of the first value

    // The log line puts two spaces on each side of the name and of the equals sign.
    QTest::newRow("uint8") << "master_gain" << QVariant(200) << QVariant(7)
                           << "^set  master_gain  =  200$";
    QTest::newRow("int8") << "global_spring_gain" << QVariant(-5) << QVariant(100)
                          << "^set  global_spring_gain  =  -5$";
    QTest::newRow("int16") << "x_angle_max" << QVariant(-1234) << QVariant(32767)
                           << "^set  x_angle_max  =  -1234$";
    QTest::newRow("uint16") << "usb_vid" << QVariant(65535) << QVariant(1)
                            << "^set  usb_vid  =  65535$";
    QTest::newRow("flag8") << "swap_xy" << QVariant(1) << QVariant(0) << "^set  swap_xy  =  1$";
    QTest::newRow("flag16") << "hw_trim_enabled" << QVariant(1) << QVariant(0)
                            << "^set  hw_trim_enabled  =  1$";
    QTest::newRow("mask") << "button_inv_mask" << QVariant(Q_UINT64_C(0xFFFF000000000001))
                          << QVariant(Q_UINT64_C(2))
                          << "^set  button_inv_mask  =  18446462598732840961$";
    // The second value is the empty name, which differs from "My Setup".
    QTest::newRow("name") << "config_name"
                          << QVariant::fromValue(DeviceName::fromString(QStringLiteral("My Setup")))
                          << QVariant::fromValue(DeviceName())
                          << "^set  config_name  =  \"My Setup\"$";
    // The log prints every (x, y) point; the five trailing default points (0,0) are matched by the
    // repeat.
    QTest::newRow("curve")
        << "spring_mapping" << curve(3) << curve(-3)
        << "^set  spring_mapping  =  DeviceMappingData\\(\\(-60,-127\\)\\(-29,-64\\)"
           "\\(3,0\\)\\(35,64\\)\\(66,127\\)(\\(0,0\\)){5}\\)$";
    // Button maps are logged by address, so only the hex form is matched.
    QTest::newRow("buttons") << "button_mapping" << buttons(1) << buttons(2)
                             << "^set  button_mapping  =  ButtonMapping\\(0x[0-9a-f]+\\)$";
}

void TestConfigRecord::setterSemantics()
{
    QFETCH(QString, name);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(QString, logPattern);

    const ConfigParameter *p = findConfigParameter(name);
    QVERIFY(p);
    DeviceConfig config;
    const QVariantList initial = snapshot(config);
    // The spy listens on the signal the descriptor names, the same one table() checks against the
    // property's notify signal.
    QSignalSpy changed(&config, configParameterSignal(*p));
    QSignalSpy modified(&config, &BaseConfig::parametersModifiedChanged);
    AllSignalsSpy all(&config);

    {
        LogCapture log;
        QVERIFY(p->write(config, first));
        // One change writes exactly one log line.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(QRegularExpression(logPattern).match(log.lines().first()).hasMatch(),
            qPrintable(log.lines().first()));
    }
    QCOMPARE(changed.size(), 1);
    // The signal carries the value now stored.
    QCOMPARE(p->read(config), changed.at(0).at(0));
    QCOMPARE(config.parametersModified(), true);
    QCOMPARE(modified.size(), 1);
    QCOMPARE(modified.at(0).at(0).toBool(), true);
    // Only the written parameter differs from the fresh record.
    QCOMPARE(changedParameters(initial, snapshot(config)), QStringList {name});

    // The same value again: silent.
    {
        LogCapture log;
        // Writing an equal value still returns true but logs nothing and emits nothing.
        QVERIFY(p->write(config, first));
        QVERIFY(log.lines().isEmpty());
    }
    QCOMPARE(changed.size(), 1);

    // A second change signals again but raises the flag only once.
    {
        LogCapture log;
        QVERIFY(p->write(config, second));
        // Only lines starting with "set " are counted here.
        QCOMPARE(log.linesStartingWith(QStringLiteral("set ")).size(), 1);
    }
    QCOMPARE(changed.size(), 2);
    // The flag was already up, so its signal is not sent again.
    QCOMPARE(modified.size(), 1);
    // The parameter's own signal, the modified flag, and the origin-carrying parameterChanged.
    QCOMPARE(all.emitted().size(), 3);
    QVERIFY(
        all.emitted().contains(QStringLiteral("parameterChanged(int,BaseConfig::ChangeOrigin)")));

    // Once cleared, the next change raises it again.
    config.setParametersModified(false);
    QVERIFY(p->write(config, first));
    QCOMPARE(config.parametersModified(), true);
    QCOMPARE(modified.size(), 3);
}

void TestConfigRecord::propertyWriteConvertsIntegerTypes()
{
    DeviceConfig config;
    // setProperty converts integer variants of other types, here unsigned short into the uint8_t
    // flag.
    QVERIFY(config.setProperty("swap_xy", QVariant::fromValue<unsigned short>(1)));
    QCOMPARE(config.swap_xy(), uint8_t(1));
    QVERIFY(config.setProperty("hw_trim_enabled", QVariant::fromValue<unsigned short>(1)));
    QCOMPARE(config.hw_trim_enabled(), uint16_t(1));
    QVERIFY(config.setProperty("master_gain", QVariant::fromValue<short>(7)));
    QCOMPARE(config.master_gain(), uint8_t(7));
    QVERIFY(config.setProperty("x_angle_min", QVariant(-300)));
    QCOMPARE(config.x_angle_min(), int16_t(-300));
    QVERIFY(config.setProperty("button_tgl_mask", QVariant(qulonglong(1) << 47)));
    QCOMPARE(config.button_tgl_mask(), uint64_t(1) << 47);
    const QVariant read = config.property("master_gain");
    // A uint8_t parameter reads back as the UChar meta-type.
    QCOMPARE(read.userType(), int(QMetaType::UChar));
    QVERIFY(config.setProperty("config_name", QVariant::fromValue(DeviceName::fromString("abc"))));
    QCOMPARE(config.config_name().toString(), QStringLiteral("abc"));
    QCOMPARE(config.property("config_name").value<DeviceName>().toString(), QStringLiteral("abc"));
    // The descriptor refuses what cannot become the parameter's type.
    QVERIFY(!findConfigParameter("spring_mapping")->write(config, QVariant(QStringLiteral("x"))));
    QCOMPARE(config.spring_mapping(), DeviceMappingData());
}

void TestConfigRecord::curveEqualityIgnoresCount()
{
    DeviceConfig config;
    DeviceMappingData c;
    // Count 9 differs from the default, yet the two compare equal.
    c.count = 9;
    QCOMPARE(c, DeviceMappingData());
    QSignalSpy changed(&config, &DeviceConfig::damper_mappingChanged);
    LogCapture log;
    config.set_damper_mapping(c);
    // Because the curves compare equal, the setter does nothing: no signal, no log line, no flag,
    // and the stored count stays 5.
    QCOMPARE(changed.size(), 0);
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(config.damper_mapping().count, uint8_t(5));
    QCOMPARE(config.parametersModified(), false);

    // Changing a point makes the curves differ, and then the whole value is stored, count 9
    // included.
    c.y[9] = 1;
    config.set_damper_mapping(c);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(config.damper_mapping().count, uint8_t(9));
}

void TestConfigRecord::twentyCharacterName()
{
    const QString text = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    const DeviceName name = DeviceName::fromString(text);
    // All twenty bytes hold text, with no room and no need for a terminator.
    QCOMPARE(QByteArray(name.text, 20), text.toLatin1()); // no terminator
    QCOMPARE(name.length(), 20);
    DeviceConfig config;
    LogCapture log;
    config.set_device_name(name);
    QCOMPARE(log.lines(), QStringList {"set  device_name  =  \"ABCDEFGHIJKLMNOPQRST\""});
    QCOMPARE(config.device_name().toString(), text);
    // A longer source cut to twenty characters compares equal.
    QCOMPARE(config.device_name(), DeviceName::fromString(text + QStringLiteral("UVW")));
}

void TestConfigRecord::nameFromStringKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("stored");
    QTest::newRow("ascii 25") << "ABCDEFGHIJKLMNOPQRSTUVWXY"
                              << "ABCDEFGHIJKLMNOPQRST";
    // U+00C4 is two UTF-8 bytes, so ten of them fill the twenty bytes exactly.
    QTest::newRow("two-byte, fits exactly") << QString(10, QChar(0xC4)) << QString(10, QChar(0xC4));
    QTest::newRow("two-byte, one too many") << QString(11, QChar(0xC4)) << QString(10, QChar(0xC4));
    // 19 ASCII bytes plus a three-byte character make 22, so that character is dropped whole.
    QTest::newRow("three-byte straddles")
        << QString("abcdefghijklmnopqrs") + QChar(0x20AC) << "abcdefghijklmnopqrs";
    // 17 bytes plus a four-byte character make 21, one too many; with 16 before it, exactly 20
    // fit.
    QTest::newRow("four-byte straddles")
        << QString("abcdefghijklmnopq") + QString::fromUtf8("\xF0\x9F\x98\x80")
        << "abcdefghijklmnopq";
    QTest::newRow("four-byte fits")
        << QString("abcdefghijklmnop") + QString::fromUtf8("\xF0\x9F\x98\x80")
        << QString("abcdefghijklmnop") + QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("empty") << ""
                           << "";
}

void TestConfigRecord::nameFromStringKeepsWholeCharacters()
{
    QFETCH(QString, input);
    QFETCH(QString, stored);
    const DeviceName name = DeviceName::fromString(input);
    QCOMPARE(name.toString(), stored);
    QVERIFY(name.length() <= DeviceName::kSize);
    // Every byte after the text is zero.
    for (int i = name.length(); i < DeviceName::kSize; ++i)
        QCOMPARE(name.text[i], '\0');
}

void TestConfigRecord::nameComparesTextOnly()
{
    DeviceName withTail;
    // Bytes after the first zero are not part of the name.
    std::memcpy(withTail.text, "ab\0xyz", 6);
    QCOMPARE(withTail, DeviceName::fromString("ab"));
    QVERIFY(withTail != DeviceName::fromString("abc"));
    DeviceConfig config;
    config.set_config_name(withTail);
    // "ab" differs from the fresh record's name, so setting it raises the flag.
    QCOMPARE(config.parametersModified(), true);
    // Stored as its text, the rest of the 20 bytes zero.
    QCOMPARE(QByteArray(config.config_name().text, 20), QByteArray("ab") + QByteArray(18, '\0'));
}

void TestConfigRecord::firmwareAlwaysEmits()
{
    DeviceConfig config;
    QCOMPARE(config.firmware(), QString());
    QSignalSpy spy(&config, &BaseConfig::firmwareChanged);
    config.setFirmware(QStringLiteral("1.0"));
    // The firmware setter emits even for an unchanged value.
    config.setFirmware(QStringLiteral("1.0"));
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("1.0"));
    // firmware is also a writable property, with the same emitting setter.
    QVERIFY(config.setProperty("firmware", QStringLiteral("2.0")));
    QCOMPARE(spy.size(), 3);
    // The firmware is descriptive, so setting it does not raise the modified flag.
    QCOMPARE(config.parametersModified(), false);
}

void TestConfigRecord::resetParametersModifiedAlwaysEmits()
{
    DeviceConfig config;
    QSignalSpy spy(&config, &BaseConfig::parametersModifiedChanged);
    // Setting the flag to the value it already has is silent.
    config.setParametersModified(false);
    QCOMPARE(spy.size(), 0);
    // Reset emits even when the flag was already false.
    config.resetParametersModified();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
}

void TestConfigRecord::debugForms()
{
    QString text;
    // A default curve prints all ten points as (x, y) pairs; QDebug appends a space after each
    // item.
    QDebug(&text) << DeviceMappingData();
    QCOMPARE(text,
        QStringLiteral("DeviceMappingData((-127,-127)(-64,-64)(0,0)(64,64)(127,127)"
                       "(0,0)(0,0)(0,0)(0,0)(0,0)) "));
    text.clear();
    ButtonMapping m;
    QDebug(&text) << m;
    // A button map prints only its address.
    QCOMPARE(text, QString::asprintf("ButtonMapping(%p) ", static_cast<void *>(&m)));
    text.clear();
    // A name held in a QVariant still prints as quoted text.
    QDebug(&text) << QVariant::fromValue(DeviceName::fromString("x"));
    QVERIFY2(text.contains("\"x\""), qPrintable(text));
}

void TestConfigRecord::metaTypeAliases()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // In Qt 5 the fixed-width names must resolve to the built-in ids of the matching types.
    QCOMPARE(metaTypeIdOf("int16_t"), int(QMetaType::Short));
    QCOMPARE(metaTypeIdOf("uint16_t"), int(QMetaType::UShort));
    QCOMPARE(metaTypeIdOf("uint32_t"), int(QMetaType::UInt));
    QCOMPARE(metaTypeIdOf("uint64_t"), int(QMetaType::ULongLong));
    QCOMPARE(metaTypeIdOf("int64_t"), int(QMetaType::LongLong));
    QCOMPARE(metaTypeIdOf("int32_t"), int(QMetaType::Int));
    QCOMPARE(metaTypeIdOf("uint8_t"), int(QMetaType::UChar));
    QCOMPARE(metaTypeIdOf("int8_t"), int(QMetaType::SChar));
#else
    // Qt 6: each name is the very type moc sees (int64_t and uint64_t are long here).
    QCOMPARE(metaTypeIdOf("int16_t"), qMetaTypeId<int16_t>());
    QCOMPARE(metaTypeIdOf("uint16_t"), qMetaTypeId<uint16_t>());
    QCOMPARE(metaTypeIdOf("uint32_t"), qMetaTypeId<uint32_t>());
    QCOMPARE(metaTypeIdOf("uint64_t"), qMetaTypeId<uint64_t>());
    QCOMPARE(metaTypeIdOf("int64_t"), qMetaTypeId<int64_t>());
    QCOMPARE(metaTypeIdOf("int32_t"), qMetaTypeId<int32_t>());
    QCOMPARE(metaTypeIdOf("uint8_t"), qMetaTypeId<uint8_t>());
    QCOMPARE(metaTypeIdOf("int8_t"), qMetaTypeId<int8_t>());
#endif
    QCOMPARE(metaTypeIdOf("DeviceMappingData"), qMetaTypeId<DeviceMappingData>());
    QCOMPARE(metaTypeIdOf("DeviceName"), qMetaTypeId<DeviceName>());
    QCOMPARE(metaTypeIdOf("ButtonMapping"), qMetaTypeId<ButtonMapping>());
    // QVariant equality works for the custom curve type.
    QVERIFY(QVariant::fromValue(DeviceMappingData()) == QVariant::fromValue(DeviceMappingData()));
}

QTEST_GUILESS_MAIN(TestConfigRecord)
#include "tst_configrecord.moc"
