// Start-up of the configurator: the application set-up shared with the program, its options,
// and the program itself on its command-line road.

#include "deviceconfig.h"
#include "simulatedbase.h"
#include "windowstartup.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QProgressBar>
#include <QProxyStyle>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>

// A record with fixed-width integer properties, as the configuration and telemetry records
// declare them.
class FixedWidthRecord : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint8_t small READ small WRITE setSmall)
    Q_PROPERTY(int8_t tiny READ tiny WRITE setTiny)
    Q_PROPERTY(uint64_t wide READ wide WRITE setWide)

public:
    uint8_t small() const { return m_small; }
    void setSmall(uint8_t value) { m_small = value; }
    int8_t tiny() const { return m_tiny; }
    void setTiny(int8_t value) { m_tiny = value; }
    uint64_t wide() const { return m_wide; }
    void setWide(uint64_t value) { m_wide = value; }

private:
    // All start at zero, so a property read back wrong is not hidden by leftover memory.
    uint8_t m_small = 0;
    int8_t m_tiny = 0;
    uint64_t m_wide = 0;
};

namespace {

// The environment of a child program: offscreen, its home, settings and data inside home,
// and the port to use when one is given.
QProcessEnvironment childEnvironment(const QTemporaryDir &home, const QString &port = QString())
{
    // Starts from this process's environment and overrides only what follows, so PATH and the rest
    // still reach the child.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child draws offscreen, so it needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // HOME and both XDG folders point inside the temporary home, so the child's settings land in
    // home/config, which the tests read back as config/Tavik/BrontelFFB.conf.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    // TAVIK_PORT is set only when a port is given; otherwise the child sees no such variable from
    // here.
    if (!port.isEmpty())
        environment.insert(QStringLiteral("TAVIK_PORT"), port);
    return environment;
}

} // namespace

// Some slots call the Startup functions in this process; the rest run the built program as a child
// process and skip when it is not there.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void configureWritesPathAndSetsUp();
    void fixedWidthPropertiesByName();
    void progressBarsLookAsTheirStyleDrawsThem();
    void parseOptions_data();
    void parseOptions();
    void tabOption();
    void screenshotWaitOption();
    void headlessFailureEndsWithStatusOne();
    void windowedRoadConnectsThroughEnvironmentPort();
    void startupProbeReportsTheFirstShow();
    void displayAvailability();
    void roads_data();
    void roads();
    void refusal_data();
    void refusal();
    void ignoredOptionsWarn_data();
    void ignoredOptionsWarn();
    void helpListsEveryOption();
    void refusedOptionOpensNoWindow();
    void terminationSignalSavesWindowSettings_data();
    void terminationSignalSavesWindowSettings();

private:
    // Built from TAVIK_BUILD_DIR; when that variable is unset the path starts at "/app", and the
    // tests that need the program skip when it does not exist.
    QString programPath() const;
    // This run's own settings store, so another run at the same time cannot change "path".
    QTemporaryDir m_settingsHome;
};

void TestStartup::initTestCase()
{
    QVERIFY(m_settingsHome.isValid());
    // Must come before any QSettings is made, so this run's settings file lies inside the
    // temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_settingsHome.path()));
    // Backups of the first configuration go to the data folder: keep them here too.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_settingsHome.filePath(QStringLiteral("data"))));
    // Sets the organization and application names, which decide where QSettings stores its file;
    // the next lines check both.
    Startup::setIdentity();
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Tavik"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("BrontelFFB"));
    QVERIFY(QSettings().fileName().startsWith(m_settingsHome.path()));
    // Run once here; later slots check its effects: the "path" setting, the style and the numeric
    // locale.
    Startup::configureApplication();
}

void TestStartup::configureWritesPathAndSetsUp()
{
    // Settings are read back from the file configureApplication wrote in initTestCase.
    QCOMPARE(QSettings().value(QStringLiteral("path")).toString(),
        QCoreApplication::applicationFilePath());
    QVERIFY(QFileInfo(QSettings().value(QStringLiteral("path")).toString()).isAbsolute());
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 100);
    QVERIFY(QApplication::style()->inherits("ProxyStyle"));

    // Numbers from the C library keep a decimal point whatever the system locale.
    char text[32];
    // Formatting 1.5 with "%.2f" must give "1.50" with a point, and LC_NUMERIC must read back as
    // "C".
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    QCOMPARE(QByteArray(text), QByteArray("1.50"));
    QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
}

void TestStartup::fixedWidthPropertiesByName()
{
    // Each name must be known to the meta-type system, or properties declared with it could not be
    // set by name.
    for (const char *name :
        {"int8_t", "uint8_t", "int16_t", "uint16_t", "int32_t", "uint32_t", "int64_t", "uint64_t"})
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
    QCOMPARE(QMetaType::type("uint8_t"), int(QMetaType::UChar));
    QCOMPARE(QMetaType::type("int8_t"), int(QMetaType::SChar));
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCOMPARE(QMetaType::type("uint64_t"), int(QMetaType::ULongLong));
#else
    // Qt 6 knows the name as the type moc sees (unsigned long here).
    QCOMPARE(QMetaType::type("uint64_t"), qMetaTypeId<uint64_t>());
#endif

    FixedWidthRecord record;
    // An int QVariant of 200 converts into the uint8_t property; setProperty returns true only
    // when the write succeeded.
    QVERIFY(record.setProperty("small", QVariant(200)));
    QCOMPARE(record.small(), uint8_t(200));
    QCOMPARE(record.property("small").toInt(), 200);
    QVERIFY(record.setProperty("tiny", QVariant(-5)));
    QCOMPARE(record.property("tiny").toInt(), -5);
    // 1 << 47 is 140737488355328, too wide for 32 bits, so a truncated conversion would show here.
    QVERIFY(record.setProperty("wide", QVariant(quint64(1) << 47)));
    QCOMPARE(record.property("wide").toULongLong(), quint64(1) << 47);

    // The configuration record's parameters are declared the same way.
    DeviceConfig config;
    QVERIFY(config.setProperty("master_gain", QVariant(200)));
    QCOMPARE(config.property("master_gain").toInt(), 200);
    // Qt 5 names the type as declared, Qt 6 by its meta-type ("uchar"): compare the types.
    QCOMPARE(config.metaObject()
                 ->property(config.metaObject()->indexOfProperty("master_gain"))
                 .userType(),
        qMetaTypeId<uint8_t>());
}

// The application style draws progress bar grooves from a cached picture of its base style's
// groove: bars of every width, value and state look as the base style draws them, whether the
// picture is new or taken from the cache.
void TestStartup::progressBarsLookAsTheirStyleDrawsThem()
{
    auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    QVERIFY(proxy && proxy->baseStyle());
    // A fresh instance of the proxy's base style, made by its object name, draws bars with no
    // proxy and no cache in between.
    std::unique_ptr<QStyle> plain(QStyleFactory::create(proxy->baseStyle()->objectName()));
    QVERIFY(plain);
    // With a null style the bar keeps the application style, the proxy with its cached groove;
    // otherwise it uses the given style.
    const auto render = [](QStyle *style, QSize size, int value, bool enabled) {
        QProgressBar bar;
        if (style)
            bar.setStyle(style);
        // Range 0 to 255 with "%v" as the text, so the bar shows the value itself.
        bar.setRange(0, 255);
        bar.setValue(value);
        bar.setFormat(QStringLiteral("%v"));
        bar.setEnabled(enabled);
        bar.resize(size);
        // Both images are converted to the same format so pixels can be compared one by one.
        return bar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const struct
    {
        QSize size;
        int value;
        bool enabled;
    } cases[] = {{{132, 10}, 0, true}, {{132, 10}, 200, true}, {{132, 10}, 200, true},
        {{40, 22}, 255, true}, {{300, 16}, 77, false}};
    for (const auto &c : cases) {
        const QImage cached = render(nullptr, c.size, c.value, c.enabled);
        const QImage direct = render(plain.get(), c.size, c.value, c.enabled);
        QCOMPARE(cached.size(), direct.size());
        // worst is the largest difference in any colour channel over all pixels; alpha is not
        // compared.
        int worst = 0;
        for (int y = 0; y < cached.height(); ++y) {
            for (int x = 0; x < cached.width(); ++x) {
                const QRgb a = cached.pixel(x, y);
                const QRgb b = direct.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                    std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        }
        // Blending the picture may round an antialiased edge differently by a step or two.
        QVERIFY2(worst <= 2,
            qPrintable(QStringLiteral("%1x%2 value %3: differs by %4")
                           .arg(c.size.width())
                           .arg(c.size.height())
                           .arg(c.value)
                           .arg(worst)));
    }
}

void TestStartup::parseOptions_data()
{
    // environment is the port given through the environment; port and screenshot are the expected
    // results.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("none") << QStringList {"prog"} << ""
                          << ""
                          << "";
    QTest::newRow("environment") << QStringList {"prog"} << "/dev/pts/9"
                                 << "/dev/pts/9"
                                 << "";
    QTest::newRow("option wins") << QStringList {"prog", "--port", "/tmp/a"} << "/dev/pts/9"
                                 << "/tmp/a"
                                 << "";
    // "--port" with no value after it leaves the port empty, while the earlier "--screenshot
    // s.png" still counts.
    QTest::newRow("last without value")
        << QStringList {"prog", "--screenshot", "s.png", "--port"} << ""
        << ""
        << "s.png";
    // Element zero is the program name, so "--port" there is not read as an option and "x" is not
    // its value.
    QTest::newRow("program name is no option") << QStringList {"--port", "x"} << ""
                                               << ""
                                               << "";
    // "-config" takes its file with it, so "f.tavconf" is not read as an option and "--port
    // /tmp/b" still counts.
    QTest::newRow("headless options skipped")
        << QStringList {"prog", "-config", "f.tavconf", "--port", "/tmp/b"} << ""
        << "/tmp/b"
        << "";
}

void TestStartup::tabOption()
{
    QCOMPARE(Startup::parseOptions({"prog", "--tab", "debug", "--port", "/tmp/c"}, "").tab,
        QStringLiteral("debug"));
    // "--tab" with no value gives an empty tab.
    QCOMPARE(Startup::parseOptions({"prog", "--tab"}, "").tab, QString());
}

void TestStartup::screenshotWaitOption()
{
    // Default 1500; "0" and "12000" are accepted; "-5", "600000", a word and a missing value leave
    // the default.
    const struct
    {
        QStringList arguments;
        int expected;
    } cases[] = {
        {{"prog"}, 1500},
        {{"prog", "--screenshot-wait", "12000"}, 12000},
        {{"prog", "--screenshot-wait", "0"}, 0},
        // Out of range or not a number: the default stays.
        {{"prog", "--screenshot-wait", "-5"}, 1500},
        {{"prog", "--screenshot-wait", "600000"}, 1500},
        {{"prog", "--screenshot-wait", "soon"}, 1500},
        {{"prog", "--screenshot-wait"}, 1500},
    };
    for (const auto &c : cases)
        QVERIFY2(Startup::parseOptions(c.arguments, QString()).screenshotWaitMs == c.expected,
            qPrintable(c.arguments.join(QLatin1Char(' '))));
}

void TestStartup::parseOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, port);
    QFETCH(QString, screenshot);
    // The second argument stands for the port from the environment; an explicit "--port" wins over
    // it.
    const Startup::Options options = Startup::parseOptions(arguments, environment);
    QCOMPARE(options.port, port);
    QCOMPARE(options.screenshot, screenshot);
}

QString TestStartup::programPath() const
{
    return qEnvironmentVariable("TAVIK_BUILD_DIR") + QStringLiteral("/app/tavik-configurator");
}

void TestStartup::headlessFailureEndsWithStatusOne()
{
    // Skips rather than fails when the program was not built.
    if (!QFileInfo::exists(programPath()))
        QSKIP("tavik-configurator not built");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess program;
    program.setProcessEnvironment(childEnvironment(home));
    // With no base on the bus or a missing file the command line fails; either way no window
    // opens, the message goes to standard error and the status is 1.
    program.start(programPath(),
        {QStringLiteral("-config"), home.filePath(QStringLiteral("missing.tavconf"))});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(!program.readAllStandardError().trimmed().isEmpty());

    // "path" is written on this road too.
    QSettings written(
        home.filePath(QStringLiteral("config/Tavik/BrontelFFB.conf")), QSettings::IniFormat);
    // Compared with the canonical path, with symlinks resolved, not with the path as given.
    QCOMPARE(written.value(QStringLiteral("path")).toString(),
        QFileInfo(programPath()).canonicalFilePath());
}

void TestStartup::startupProbeReportsTheFirstShow()
{
    QVERIFY(Startup::parseOptions({"prog", "--startup-probe"}, QString()).startupProbe);
    // Here "--startup-probe" is element zero, the program name, so it is not taken as an option.
    QVERIFY(!Startup::parseOptions({"--startup-probe"}, QString()).startupProbe);
    if (!QFileInfo::exists(programPath()))
        QSKIP("tavik-configurator not built");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess program;
    program.setProcessEnvironment(childEnvironment(home));
    // A port that does not exist: no device chooser, no base.
    program.start(programPath(),
        {QStringLiteral("--startup-probe"), QStringLiteral("--port"), home.filePath("none")});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QByteArray out = program.readAllStandardOutput();
    // MultilineOption lets ^ and $ match at each line, so other output lines may surround the
    // report.
    QVERIFY2(QRegularExpression(QStringLiteral("^startup: window shown after \\d+ ms$"),
                 QRegularExpression::MultilineOption)
                 .match(QString::fromLocal8Bit(out))
                 .hasMatch(),
        out.constData());
}

void TestStartup::windowedRoadConnectsThroughEnvironmentPort()
{
    if (!QFileInfo::exists(programPath()))
        QSKIP("tavik-configurator not built");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    SimulatedBase sim;
    // The simulated base sends telemetry at rate 50 while the child runs.
    sim.setTelemetryRate(50);
    QString slave;
    // open() reports the pseudo-terminal's path in slave, which is handed to the child as
    // TAVIK_PORT.
    QVERIFY(sim.open(&slave));

    QProcess program;
    program.setProcessEnvironment(childEnvironment(home, slave));
    const QString picture = home.filePath(QStringLiteral("window.png"));
    // The window opens, the base's configuration arrives over the port named by TAVIK_PORT,
    // the picture is taken and the program ends by itself with status 0.
    program.start(programPath(), {QStringLiteral("--screenshot"), picture});
    QVERIFY(program.waitForStarted());
    // The simulated base is served by this process's event loop meanwhile.
    QVERIFY(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(sim.model().receivedCount(3) >= 1);
    QVERIFY(!QImage(picture).isNull());

    QSettings written(
        home.filePath(QStringLiteral("config/Tavik/BrontelFFB.conf")), QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("path")).toString(),
        QFileInfo(programPath()).canonicalFilePath());
    // Geometry and state were saved at close.
    QVERIFY(!written.value(QStringLiteral("geometry")).toByteArray().isEmpty());
}

void TestStartup::displayAvailability()
{
    // The tests run under the offscreen platform, where no one could answer a box.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    // Offscreen counts as no display for Startup::displayAvailable.
    QVERIFY(!Startup::displayAvailable());
}

void TestStartup::roads_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("road");
    QTest::addColumn<bool>("needsDisplay");
    // Roads are compared as ints so the data columns can hold them.
    const int help = int(Startup::Road::Help);
    const int version = int(Startup::Road::Version);
    const int line = int(Startup::Road::CommandLine);
    const int window = int(Startup::Road::Window);
    // No arguments gives the window road; only the window rows need a display.
    QTest::newRow("nothing") << QStringList {} << window << true;
    QTest::newRow("help") << QStringList {"--help"} << help << false;
    QTest::newRow("h") << QStringList {"-h"} << help << false;
    // "--help" wins even after an action such as "-revert".
    QTest::newRow("help wins") << QStringList {"-revert", "--help"} << help << false;
    QTest::newRow("version") << QStringList {"--version"} << version << false;
    QTest::newRow("config") << QStringList {"-config", "a.tavconf"} << line << false;
    QTest::newRow("revert") << QStringList {"-revert"} << line << false;
    QTest::newRow("serial alone") << QStringList {"-serial", "X"} << window << true;
    // "-config" with no file after it is ignored, so the window road stays.
    QTest::newRow("config last") << QStringList {"-serial", "X", "-config"} << window << true;
    // "-revert" right after "-serial" is taken as the serial number, not as an action.
    QTest::newRow("revert as serial") << QStringList {"-serial", "-revert"} << window << true;
    QTest::newRow("window options") << QStringList {"--port", "/dev/null"} << window << true;
    // Options are case-sensitive: "-Revert" is not "-revert".
    QTest::newRow("case matters") << QStringList {"-Revert"} << window << true;
    const int refused = int(Startup::Road::Refused);
    // An unknown double-dash word is refused, even beside a valid action, but "--help" still wins
    // over it.
    QTest::newRow("typo") << QStringList {"--dunp"} << refused << false;
    QTest::newRow("typo beside an action") << QStringList {"-revert", "--dunp"} << refused << false;
    QTest::newRow("help wins over a typo") << QStringList {"--dunp", "--help"} << help << false;
    // Qt's "-platform" with its value is passed over, so the other options still decide the road.
    QTest::newRow("Qt's option") << QStringList {"-platform", "offscreen"} << window << true;
    QTest::newRow("Qt's option, two dashes")
        << QStringList {"--platform", "offscreen", "-revert"} << line << false;
}

void TestStartup::refusal_data()
{
    QTest::addColumn<QStringList>("args");
    // An empty message means the arguments are accepted.
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::newRow("nothing") << QStringList {} << QString();
    // Each option's value is taken as given even when it looks like an option, such as "--x" or
    // "-5".
    QTest::newRow("every kind of value") << QStringList {"--port", "--x", "--tab", "debug",
        "--dump", "-", "--screenshot-wait", "-5", "-config", "--y", "-serial", "--z", "-style",
        "fusion"} << QString();
    // "--dump" may be followed directly by another option.
    QTest::newRow("dump without file") << QStringList {"--dump", "--no-backup"} << QString();
    QTest::newRow("others' options") << QStringList {"--profile", "evening", "--list-profiles",
        "--tray", "--appearance", "dark", "-v", "--verbose", "--no-dialog"}
                                     << QString();
    QTest::newRow("Qt's own with two dashes")
        << QStringList {"--style", "fusion", "--reverse", "--platform", "offscreen"} << QString();
    // Single-dash words are not checked, even "-Config" in the wrong case.
    QTest::newRow("single-dash words are left alone")
        << QStringList {"-x", "-", "file", "-Config"} << QString();
    QTest::newRow("end of options") << QStringList {"--"} << QString();
    QTest::newRow("typo") << QStringList {"--tab", "debug", "--dunp"}
                          << QStringLiteral("unknown option --dunp");
    QTest::newRow("value with equals")
        << QStringList {"--diff=FILE"}
        << QStringLiteral(
               "unknown option --diff=FILE (give the value as the next argument: --diff FILE)");
    QTest::newRow("unknown with equals")
        << QStringList {"--colour=red"} << QStringLiteral("unknown option --colour=red");
    QTest::newRow("value missing")
        << QStringList {"--port"} << QStringLiteral("option --port needs a value: --port PATH");
    QTest::newRow("case matters") << QStringList {"--Help"}
                                  << QStringLiteral("unknown option --Help");
    QTest::newRow("value of -config is no option")
        << QStringList {"-config", "--help-me"} << QString();
}

void TestStartup::refusal()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // Element zero is always the program name and is never read as an option, so the data rows
    // leave it out.
    args.prepend(QStringLiteral("tavik-configurator"));
    QCOMPARE(Startup::refusal(args), message);
}

void TestStartup::ignoredOptionsWarn_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("warning");
    QTest::newRow("config last") << QStringList {"-serial", "X",
        "-config"} << QStringLiteral("-config without a file is ignored (-config FILE)");
    QTest::newRow("serial last") << QStringList {"-revert",
        "-serial"} << QStringLiteral("-serial without a serial number is ignored (-serial NUMBER)");
    // "-config" is taken as the serial number, so neither option is left without a value and
    // nothing is warned.
    QTest::newRow("config taken as the serial") << QStringList {"-serial", "-config"} << QString();
    QTest::newRow("both with values") << QStringList {"-serial", "X", "-config", "f"} << QString();
    QTest::newRow("nothing") << QStringList {} << QString();
}

void TestStartup::ignoredOptionsWarn()
{
    QFETCH(QStringList, args);
    QFETCH(QString, warning);
    args.prepend(QStringLiteral("tavik-configurator"));
    const QStringList warnings = Startup::ignoredOptions(args);
    // Several warnings would be joined by newlines; no warnings give the empty string.
    QCOMPARE(warnings.join(QLatin1Char('\n')), warning);
}

void TestStartup::helpListsEveryOption()
{
    const QString help = Startup::usageText();
    // Options of the Qt group are skipped; every other one must appear indented by two spaces,
    // under its alias when it has one, and by its full name as well.
    for (std::size_t i = 0; i < Startup::kOptionCount; ++i) {
        const Startup::OptionSpec &o = Startup::kOptions[i];
        if (o.group == Startup::OptionGroup::Qt)
            continue;
        QVERIFY2(
            help.contains(QLatin1String("  ") + QLatin1String(o.alias ? o.alias : o.name)), o.name);
        QVERIFY2(help.contains(QLatin1String(o.name)), o.name);
    }
    // The exit statuses 0 to 4 must each appear with two spaces on either side.
    for (const char *status : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  "})
        QVERIFY2(help.contains(QLatin1String(status)), status);
    // Every line of the help must stay under 80 characters.
    for (const QString &line : help.split(QLatin1Char('\n')))
        QVERIFY2(line.size() < 80, qPrintable(line));
}

void TestStartup::refusedOptionOpensNoWindow()
{
    if (!QFileInfo::exists(programPath()))
        QSKIP("tavik-configurator not built");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess program;
    program.setProcessEnvironment(childEnvironment(home));
    // A window would keep running; the refusal ends at once, before any application object.
    program.start(programPath(), {QStringLiteral("--dunp")});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Exit status 2 and this exact text on standard error, program name first.
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(program.readAllStandardError(),
        QByteArray("tavik-configurator: unknown option --dunp\nSee tavik-configurator --help.\n"));
    // No settings file at all: the refusal happens before "path" is written, unlike the other
    // roads.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("config/Tavik/BrontelFFB.conf"))));
}

void TestStartup::roads()
{
    QFETCH(QStringList, args);
    QFETCH(int, road);
    QFETCH(bool, needsDisplay);
    args.prepend(QStringLiteral("tavik-configurator"));
    // chooseRoad gives the whole rule: the road and whether it needs a display.
    const Startup::RoadRule &rule = Startup::chooseRoad(args);
    QCOMPARE(int(rule.road), road);
    QCOMPARE(rule.needsDisplay, needsDisplay);
    // The program name is never an option.
    QCOMPARE(int(Startup::chooseRoad({QStringLiteral("--help")}).road), int(Startup::Road::Window));
}

void TestStartup::terminationSignalSavesWindowSettings_data()
{
    QTest::addColumn<int>("signalNumber");
    // Each of the three signals must end the program in the same way.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestStartup::terminationSignalSavesWindowSettings()
{
    QFETCH(int, signalNumber);
    if (!QFileInfo::exists(programPath()))
        QSKIP("tavik-configurator not built");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    SimulatedBase sim;
    sim.setTelemetryRate(50);
    QString slave;
    QVERIFY(sim.open(&slave));

    QProcess program;
    program.setProcessEnvironment(childEnvironment(home, slave));
    // No arguments: the window road, with the port taken from TAVIK_PORT.
    program.start(programPath(), QStringList());
    QVERIFY(program.waitForStarted());
    // Running with the window up: the base was asked for its configuration.
    QVERIFY(QTest::qWaitFor([&] { return sim.model().receivedCount(3) >= 1; }, 60000));
    // The signal goes to the child's process id; kill returns 0 when it was sent.
    QVERIFY(::kill(pid_t(program.processId()), signalNumber) == 0);
    QVERIFY(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));
    // A normal exit with status 0, not a death by the signal: the program handles the signal and
    // quits on its own.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QSettings written(
        home.filePath(QStringLiteral("config/Tavik/BrontelFFB.conf")), QSettings::IniFormat);
    // Both geometry and window state must be on disk after the signal.
    QVERIFY(!written.value(QStringLiteral("geometry")).toByteArray().isEmpty());
    QVERIFY(!written.value(QStringLiteral("windowState")).toByteArray().isEmpty());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
