/*
 * Tests the firmware model by handing it command payloads through handleMessage and advancing it
 * with tick, then checking its replies, its active and stored images, its flash file and its
 * register state. The helpers copy each payload into an exact-size buffer, run a number of ticks
 * while collecting output, count messages by their first byte and read little-endian signed 16-bit
 * fields. Each test builds its own FirmwareModel, so no state carries from one test to the next.
 * The tests that pass a flash path write the stored image to a temporary file, then open that file
 * in a new model to check what it kept.
 */
#include "configparameters.h"
#include "filesizelimit.h"
#include "firmwaremodel.h"
#include "imagefields.h"
#include "parametercatalogue.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// qMax with 1 keeps the allocation non-empty for an empty payload, while memcpy then copies zero
// bytes; every reply the model appends is returned.
QVector<QByteArray> send(FirmwareModel &m, const QByteArray &payload)
{
    // Exact-size copy: the model must not read past what it was given.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size_t(qMax(payload.size(), 1))]);
    std::memcpy(exact.get(), payload.constData(), size_t(payload.size()));
    QVector<QByteArray> out;
    m.handleMessage(exact.get(), payload.size(), &out);
    return out;
}

// Each tick counts as one millisecond, as the rate checks rely on: 1000 ticks at telemetry rate
// 100 give 100 type-1 messages.
QVector<QByteArray> run(FirmwareModel &m, int ms)
{
    QVector<QByteArray> out;
    for (int i = 0; i < ms; ++i)
        m.tick(&out);
    return out;
}

int countType(const QVector<QByteArray> &messages, int type)
{
    int n = 0;
    for (const QByteArray &p : messages)
        n += uint8_t(p[0]) == type;
    return n;
}

// Low byte first: bytes 0x18, 0xFC give 0xFC18, which is -1000 as int16_t.
int16_t s16(const QByteArray &p, int offset)
{
    return int16_t(uint16_t(uint8_t(p[offset]) | (uint8_t(p[offset + 1]) << 8)));
}

} // namespace

class TestFirmwareModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void factoryImageInsideTheWindowsRanges();
    void applyRefusesBadImages_data();
    void applyRefusesBadImages();
    void configCommands();
    void resetNeedsItsKey();
    void flashKeepsTheStoredImage();
    void failedStoreTellsAndKeepsTheFlash();
    void corruptFlashFallsBackToDefaults();
    void deterministicWithSeed();
    void telemetryRateAndSamples();
    void calibrationHoldsTheStick();
    void spiRegisterFile();
    void motorResetWalk();
    void effectsAppearAndExpire();
    void truncatedCommands_data();
    void truncatedCommands();
};

void TestFirmwareModel::defaults()
{
    FirmwareModel m;
    // The "version" row of applyRefusesBadImages changes only this first byte, from 181 to 180,
    // and the image is refused.
    QCOMPARE(m.activeImage().size(), 463);
    QCOMPARE(uint8_t(m.activeImage()[0]), uint8_t(181));
    QCOMPARE(m.activeImage(), FirmwareModel::defaultImage());
    QCOMPARE(m.storedImage(), m.activeImage());
    QCOMPARE(m.activeField("master_gain"), 100);
    QCOMPARE(m.activeField("default_spring_coef_pos_y"), 2048);
    QCOMPARE(m.activeField("endstop_enable"), 1);
    QVERIFY(m.activeImage().mid(165, 20).startsWith("Factory default"));
    // An unknown field name reads as 0 rather than failing.
    QCOMPARE(m.activeField("no_such_parameter"), 0);
}

void TestFirmwareModel::applyRefusesBadImages_data()
{
    QTest::addColumn<QByteArray>("image");
    // Each row differs from a valid image in one way: one byte short, one byte long, empty, or a
    // changed first byte.
    QByteArray good = FirmwareModel::defaultImage();
    QTest::newRow("short") << good.left(462);
    QTest::newRow("long") << good + QByteArray(1, '\0');
    QTest::newRow("empty") << QByteArray();
    QByteArray wrong = good;
    wrong[0] = char(180);
    QTest::newRow("version") << wrong;
}

void TestFirmwareModel::applyRefusesBadImages()
{
    QFETCH(QByteArray, image);
    FirmwareModel m;
    QString error;
    QVERIFY(!m.applyImage(image, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(m.activeImage(), FirmwareModel::defaultImage());
    // The same image sent as a type-2 message must also be refused, with a single text reply that
    // starts with a zero byte, and the defaults must stay active.
    const QVector<QByteArray> out = send(m, QByteArray(1, char(2)) + image);
    QCOMPARE(out.size(), 1);
    QVERIFY(out[0].startsWith(QByteArray(1, '\0') + "Config refused"));
    QCOMPARE(m.activeImage(), FirmwareModel::defaultImage());
}

void TestFirmwareModel::configCommands()
{
    FirmwareModel m;
    QByteArray image = m.activeImage();
    // Changing one byte gives an image that differs from the defaults, so the checks can tell
    // which image is active.
    image[17] = char(42);
    QCOMPARE(send(m, QByteArray(1, char(2)) + image).size(), 1);
    QCOMPARE(m.activeImage(), image);
    // Type 3 echoes the active image after its type byte, while type 19 answers with the default
    // image even after the change.
    QCOMPARE(send(m, QByteArray(1, char(3))), QVector<QByteArray> {QByteArray(1, char(3)) + image});
    QCOMPARE(send(m, QByteArray(1, char(19))),
        QVector<QByteArray> {QByteArray(1, char(19)) + FirmwareModel::defaultImage()});
    // Type 9 makes the stored image follow the active one.
    send(m, QByteArray(1, char(9)));
    QCOMPARE(m.storedImage(), image);
    const QVector<QByteArray> version = send(m, QByteArray(1, char(12)));
    QCOMPARE(version.size(), 1);
    QCOMPARE(
        version[0], QByteArray(1, char(12)) + m.firmwareVersion().toLatin1() + QByteArray(1, '\0'));
}

void TestFirmwareModel::resetNeedsItsKey()
{
    FirmwareModel m;
    QByteArray image = m.activeImage();
    image[17] = char(42);
    QVERIFY(m.applyImage(image));
    // Only the exact payload 0e aa bb resets: a wrong third byte or a missing one leaves the
    // changed image active.
    send(m, QByteArray::fromHex("0eaabc"));
    send(m, QByteArray::fromHex("0eaa"));
    QCOMPARE(m.activeImage(), image);
    send(m, QByteArray::fromHex("0eaabb"));
    QCOMPARE(m.activeImage(), FirmwareModel::defaultImage());
}

void TestFirmwareModel::flashKeepsTheStoredImage()
{
    QTemporaryDir dir;
    const QString flash = dir.filePath(QStringLiteral("flash.bin"));
    QByteArray image = FirmwareModel::defaultImage();
    image[17] = char(7);
    {
        // The block destroys the model before another one opens the same flash file.
        FirmwareModel m(flash);
        QVERIFY(m.applyImage(image));
        m.store();
        QCOMPARE(m.flashError(), QString());
    }
    FirmwareModel again(flash);
    QCOMPARE(again.storedImage(), image);
    QCOMPARE(again.activeImage(), image); // the base starts from its stored configuration
    // resetToDefaults replaces only the active image; the stored image stays, so revertToStored
    // can bring it back.
    again.resetToDefaults();
    QCOMPARE(again.storedImage(), image);
    again.revertToStored();
    QCOMPARE(again.activeImage(), image);
}

void TestFirmwareModel::failedStoreTellsAndKeepsTheFlash()
{
    QTemporaryDir dir;
    const QString flash = dir.filePath(QStringLiteral("flash.bin"));
    QByteArray first = FirmwareModel::defaultImage();
    first[17] = char(7);
    QByteArray second = first;
    second[17] = char(9);
    FirmwareModel m(flash);
    QVERIFY(m.applyImage(first));
    QCOMPARE(
        send(m, QByteArray(1, char(9))), QVector<QByteArray> {QByteArray("\0Config stored\n", 15)});

    QVERIFY(m.applyImage(second));
    QVector<QByteArray> answer;
    // The expected warnings are registered before the send so that they do not fail the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("save: write failed"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write flash file"));
    {
        // The flash image does not fit under the limit, as on a full disk.
        FileSizeLimit limit(100);
        // Without an active limit the write would succeed and the failure path would go untested.
        QVERIFY(limit.isActive());
        answer = send(m, QByteArray(1, char(9)));
    }
    QCOMPARE(answer.size(), 1);
    QVERIFY2(
        answer[0].startsWith(QByteArray("\0Config store failed: ", 22)), answer[0].constData() + 1);
    QVERIFY(!m.flashError().isEmpty());
    // The base tells the truth: its stored configuration is still the one in the flash file.
    QCOMPARE(m.storedImage(), first);
    QCOMPARE(m.activeImage(), second);
    // A new model on the same file still reads the first image, so the failed write left the file
    // as it was.
    FirmwareModel restarted(flash);
    QCOMPARE(restarted.storedImage(), first);

    // Once there is room again, the store goes through.
    QCOMPARE(
        send(m, QByteArray(1, char(9))), QVector<QByteArray> {QByteArray("\0Config stored\n", 15)});
    QCOMPARE(m.flashError(), QString());
    QCOMPARE(FirmwareModel(flash).storedImage(), second);
}

void TestFirmwareModel::corruptFlashFallsBackToDefaults()
{
    QTemporaryDir dir;
    const QString flash = dir.filePath(QStringLiteral("flash.bin"));
    QFile file(flash);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Every byte equals the default image's first byte (0xB5 is 181), but 100 bytes is far short
    // of 463, so the file is refused on its length.
    file.write(QByteArray(100, char(0xB5)));
    file.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a valid image"));
    FirmwareModel m(flash);
    QCOMPARE(m.activeImage(), FirmwareModel::defaultImage());
}

void TestFirmwareModel::deterministicWithSeed()
{
    // Equal seeds must give identical output over 4000 ms, and a different seed must give
    // different output.
    FirmwareModel a, b, c;
    a.setSeed(5);
    b.setSeed(5);
    c.setSeed(6);
    const QVector<QByteArray> ra = run(a, 4000);
    QCOMPARE(ra, run(b, 4000));
    QVERIFY(ra != run(c, 4000));
    // The stick moves, the buttons and hats change.
    QSet<int16_t> xs;
    QSet<quint32> hats;
    for (const QByteArray &p : ra) {
        if (p[0] != 1)
            continue;
        xs.insert(s16(p, 1));
        // Bytes 41 and 42 of each type-1 message are read together as one 16-bit value, which must
        // take at least five distinct values.
        hats.insert(quint32(uint8_t(p[41])) | (quint32(uint8_t(p[42])) << 8));
    }
    QVERIFY(xs.size() > 100);
    QVERIFY(hats.size() >= 5);
}

void TestFirmwareModel::telemetryRateAndSamples()
{
    FirmwareModel m;
    // With effects off, only telemetry is counted; type 5 adds one type-7 message per tick and
    // type 6 stops them.
    m.setEffectsEnabled(false);
    m.setTelemetryRate(100);
    QVector<QByteArray> out = run(m, 1000);
    QCOMPARE(countType(out, 1), 100);
    QCOMPARE(countType(out, 7), 0);
    send(m, QByteArray(1, char(5)));
    out = run(m, 200);
    QCOMPARE(countType(out, 7), 200);
    for (const QByteArray &p : out)
        QCOMPARE(p.size(), p[0] == 1 ? 76 : 19);
    send(m, QByteArray(1, char(6)));
    QCOMPARE(countType(run(m, 100), 7), 0);
}

void TestFirmwareModel::calibrationHoldsTheStick()
{
    FirmwareModel m;
    m.setTelemetryRate(1000);
    // The last two bytes, e8 03, are 1000 when read low byte first.
    send(m, QByteArray::fromHex("140000") + QByteArray::fromHex("e803")); // Y = 1000
    // Two ticks let the held position reach the telemetry payload.
    run(m, 2);
    const QByteArray t = m.telemetryPayload();
    QCOMPARE(s16(t, 1), int16_t(0));
    QCOMPARE(s16(t, 3), int16_t(1000));
    QCOMPARE(s16(t, 15), int16_t(qRound(m.calibrationSlope(1) * 1000 / 4096.0)));
    // round(slope * 1000 / 4096) = -500 puts the slope of axis 1 near -2048.
    QCOMPARE(s16(t, 15), int16_t(-500));
}

void TestFirmwareModel::spiRegisterFile()
{
    FirmwareModel m;
    QCOMPARE(send(m, QByteArray::fromHex("1102022001")),
        QVector<QByteArray> {QByteArray::fromHex("110200")});
    QCOMPARE(m.spiRegister(0x20), uint8_t(0x01));
    // A declared length beyond the data is flagged and only the data is used.
    QCOMPARE(send(m, QByteArray::fromHex("1109022002")),
        QVector<QByteArray> {QByteArray::fromHex("110201")});
    // The reply is the type byte followed by the values of registers 0x20 and 0x21, whatever the
    // earlier writes left there.
    QCOMPARE(send(m, QByteArray::fromHex("120203")),
        QVector<QByteArray> {QByteArray::fromHex("12") + QByteArray(1, char(m.spiRegister(0x20)))
            + QByteArray(1, char(m.spiRegister(0x21)))});
}

void TestFirmwareModel::motorResetWalk()
{
    FirmwareModel m;
    QCOMPARE(m.motFault(), uint8_t(0));
    // Type 21 sets the fault byte to 0xFF; it reads 0x55 after 350 ticks and 0x00 after 550.
    send(m, QByteArray(1, char(21)));
    QCOMPARE(m.motFault(), uint8_t(0xFF));
    run(m, 350);
    QCOMPARE(m.motFault(), uint8_t(0x55));
    run(m, 200);
    QCOMPARE(m.motFault(), uint8_t(0x00));
}

void TestFirmwareModel::effectsAppearAndExpire()
{
    FirmwareModel m;
    // With telemetry off, the first 900 ms must produce no message at all, since early collects
    // byte 1 of every message whatever its type.
    m.setTelemetryRate(0);
    QSet<int> early, middle, late;
    for (const QByteArray &p : run(m, 900))
        early.insert(uint8_t(p[1]));
    for (const QByteArray &p : run(m, 11000)) // to 11.9 s
        if (p[0] == 4)
            middle.insert(uint8_t(p[1]));
    run(m, 17000); // to 28.9 s
    for (const QByteArray &p : run(m, 1000))
        if (p[0] == 4)
            late.insert(uint8_t(p[1]));
    QCOMPARE(early, QSet<int>());
    // Between 0.9 s and 11.9 s, type-4 messages name effects 1, 2 and 3; from 28.9 s to 29.9 s
    // none appear.
    QCOMPARE(middle, (QSet<int> {1, 2, 3}));
    QCOMPARE(late, QSet<int>());
}

void TestFirmwareModel::truncatedCommands_data()
{
    QTest::addColumn<QByteArray>("payload");
    const QList<QByteArray> full = {
        QByteArray(1, char(2)) + FirmwareModel::defaultImage(),
        QByteArray::fromHex("0d01"),
        QByteArray::fromHex("0eaabb"),
        QByteArray::fromHex("1104021020304050"),
        QByteArray::fromHex("120403"),
        QByteArray::fromHex("14c409c409"),
    };
    for (const QByteArray &p : full)
        for (int n = 0; n < p.size(); ++n)
            if (p.size() < 100 || n < 4 || n > p.size() - 3)
                QTest::addRow("type %d, %d bytes", uint8_t(p[0]), n) << p.left(n);
}

void TestFirmwareModel::truncatedCommands()
{
    QFETCH(QByteArray, payload);
    FirmwareModel m;
    send(m, payload);
    // Since n stays below the full size, no row is complete, and none may change the image or
    // start a calibration hold.
    QCOMPARE(m.activeImage(), FirmwareModel::defaultImage());
    QVERIFY(!m.calibrationHold());
}

void TestFirmwareModel::factoryImageInsideTheWindowsRanges()
{
    // The window starts from the factory values: each one is one its control can hold.
    const QByteArray image = FirmwareModel::defaultImage();
    QStringList outside;
    for (const ConfigParameter &p : configParameters()) {
        // These kinds have no single value to check against a range, so they are skipped.
        if (p.kind == ConfigKind::Curve || p.kind == ConfigKind::Name
            || p.kind == ConfigKind::ButtonMap || p.kind == ConfigKind::Mask48)
            continue;
        const qint64 value = ImageFields::read(image, p.name);
        // Problems are collected rather than failing at the first one, so a failure lists every
        // out-of-range value.
        if (!parameterInfo(p.index).isValid(value))
            outside << parameterInfo(p.index).problem(value);
    }
    QCOMPARE(outside, QStringList());
    // Both end stops are distances from the centre.
    QCOMPARE(ImageFields::read(image, "endstop_neg_x"), qint64(3900));
    QCOMPARE(ImageFields::read(image, "endstop_neg_y"), qint64(3900));
}

QTEST_MAIN(TestFirmwareModel)
#include "tst_firmwaremodel.moc"
