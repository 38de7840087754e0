#include "highdpi.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

// Each case needs an application object made after the scaling choice, so the test runs
// itself once per case: `tst_highdpi --probe configurator|loopback` prints the device pixel
// ratio of its screen. The screen's density comes from the offscreen platform's screen list.
class TestHighDpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deviceScaleOfEachProgram_data();
    void deviceScaleOfEachProgram();
};

void TestHighDpi::deviceScaleOfEachProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("screenDpi");
    QTest::addColumn<QString>("scaleFactor"); // QT_SCALE_FACTOR, empty when unset
    QTest::addColumn<double>("expected");

    // The configurator scales by whole factors: a 150 % screen draws it at twice its size,
    // under Qt 6 as under Qt 5 (whose default this is).
    QTest::newRow("configurator, 100 %") << "configurator" << 96 << "" << 1.0;
    QTest::newRow("configurator, 125 %") << "configurator" << 120 << "" << 1.0;
    QTest::newRow("configurator, 150 %") << "configurator" << 144 << "" << 2.0;
    QTest::newRow("configurator, 200 %") << "configurator" << 192 << "" << 2.0;
    // The loopback tool keeps device pixels, although Qt 6 always scales by default...
    QTest::newRow("loopback, 150 %") << "loopback" << 144 << "" << 1.0;
    QTest::newRow("loopback, 200 %") << "loopback" << 192 << "" << 1.0;
    // ...and still follows an explicit scale factor (the screenshots at 200 % use it).
    QTest::newRow("loopback, QT_SCALE_FACTOR=2") << "loopback" << 96 << "2" << 2.0;
}

void TestHighDpi::deviceScaleOfEachProgram()
{
    QFETCH(QString, program);
    QFETCH(int, screenDpi);
    QFETCH(QString, scaleFactor);
    QFETCH(double, expected);

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5's offscreen platform has no screen list, so its screens are never dense.
    if (screenDpi != 96)
        QSKIP("Qt 5's offscreen platform cannot report a dense screen");
#endif

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString screens = dir.filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"({"screens": [{"name": "dense", "x": 0, "y": 0, "width": 1600,
        "height": 1200, "logicalDpi": %1, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(screenDpi)
                   .toUtf8());
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR",
             "QT_SCREEN_SCALE_FACTORS", "QT_SCALE_FACTOR_ROUNDING_POLICY",
             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_USE_PHYSICAL_DPI"})
        env.remove(QString::fromLatin1(name));
    if (!scaleFactor.isEmpty())
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
    env.insert(
        QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens);

    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe"), program});
    QVERIFY2(probe.waitForFinished(30000), "the probe did not finish");
    QCOMPARE(probe.exitCode(), 0);
    bool ok = false;
    const double ratio = QString::fromLatin1(probe.readAllStandardOutput()).trimmed().toDouble(&ok);
    QVERIFY2(ok, probe.readAllStandardError().constData());
    QCOMPARE(ratio, expected);
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--probe") == 0) {
        if (std::strcmp(argv[2], "configurator") == 0)
            HighDpi::scaleByWholeFactors();
        else
            HighDpi::keepDevicePixels();
        QGuiApplication app(argc, argv);
        std::printf("%g\n", app.devicePixelRatio());
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
