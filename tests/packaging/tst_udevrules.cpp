// The generated udev rules: each rule's product expression is evaluated the way udev matches
// it (alternatives split at '|', each an fnmatch() glob) against a table of identifiers, and
// the glob builder is checked against every four-digit identifier.

#include "udevrules.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fnmatch.h>

namespace {

// What udev does with a match value: true when any '|'-separated glob matches.
bool udevMatches(const QString &expression, const QString &value)
{
    // Splitting never yields an empty list: an expression without '|' becomes one glob, the whole
    // string, and an empty expression becomes one empty glob that matches only an empty value.
    const QStringList alternatives = expression.split(QLatin1Char('|'));
    // Flags 0 means no FNM_ flags: '*' and '?' also match '/' and a leading '.', and '[...]'
    // brackets are ordinary fnmatch bracket expressions.
    for (const QString &glob : alternatives)
        if (::fnmatch(glob.toUtf8().constData(), value.toUtf8().constData(), 0) == 0)
            return true;
    return false;
}

// Lower-case hex, zero-padded to four digits, the form the globs are compared against: 0x2001
// gives "2001", 0xa gives "000a", 0xabcd gives "abcd".
QString hex4(int value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

// The rules file split into its rules (comment and empty lines dropped).
QStringList rules()
{
    // An unreadable file yields an empty list, so ruleFor returns an empty string and the callers'
    // QVERIFY checks fail with a message instead of crashing.
    QFile file(QStringLiteral(TAVIK_UDEV_RULES_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // The trailing empty piece after the last newline is dropped by the same trimmed() test, as
    // are indented comment lines.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1Char('#')))
            out << line;
    return out;
}

QString ruleFor(const QString &subsystem)
{
    // The file is read again on every call; the first rule that begins with SUBSYSTEM=="name"
    // wins, so the subsystem key must come first on its line.
    for (const QString &rule : rules())
        if (rule.startsWith(QStringLiteral("SUBSYSTEM==\"%1\"").arg(subsystem)))
            return rule;
    return QString();
}

// The value of KEY=="..." (or KEY="...") in a rule.
QString valueOf(const QString &rule, const QString &key, const QString &op = QStringLiteral("=="))
{
    // Escaping makes the braces in keys such as ATTRS{idProduct} literal; the capture runs to the
    // next quote. With op "=", a KEY=="..." form does not match, because the character after '='
    // is '=' rather than a quote.
    const QRegularExpression re(
        QRegularExpression::escape(key + op) + QStringLiteral("\"([^\"]*)\""));
    const QRegularExpressionMatch m = re.match(rule);
    // A missing key gives an empty string, which every caller checks for or compares against.
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data supplies the rows for
// the slot of the same name.
class TestUdevRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void productRanges_data();
    void productRanges();
    void vendorAndAccess_data();
    void vendorAndAccess();
    void modemManagerLeavesTheSerialPortAlone();
    void globsMatchExactlyTheRange_data();
    void globsMatchExactlyTheRange();
    void refusesBadInput();
    void postinstTriggersOnlyTheBase();
};

// Products sit on each side of each edge: 0x1FFF just below the USB start 0x2000, 0x2001 the
// serial start, 0x2055 the last inside both, 0x2056 the first above, and two further beyond.
void TestUdevRules::productRanges_data()
{
    QTest::addColumn<QString>("subsystem");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("matches");
    // The serial port starts at 2001; the USB device and its HID interface at 2000.
    const struct
    {
        int product;
        bool serial;
        bool usb;
    } table[] = {{0x1FFF, false, false}, {0x2000, false, true}, {0x2001, true, true},
        {0x2055, true, true}, {0x2056, false, false}, {0x20FF, false, false},
        {0x2100, false, false}};
    for (const auto &row : table) {
        // Lower-case hex without padding, used only to make the row names unique, such as "usb
        // 1fff".
        const QByteArray id = QByteArray::number(row.product, 16);
        QTest::newRow(("tty " + id).constData()) << "tty"
                                                 << "ATTRS{idProduct}" << row.product << row.serial;
        // The usb rule is checked on ATTR, the device's own attribute; the tty and hidraw rules
        // are checked on ATTRS, a parent's.
        QTest::newRow(("usb " + id).constData()) << "usb"
                                                 << "ATTR{idProduct}" << row.product << row.usb;
        QTest::newRow(("hidraw " + id).constData()) << "hidraw"
                                                    << "ATTRS{idProduct}" << row.product << row.usb;
    }
}

void TestUdevRules::productRanges()
{
    QFETCH(QString, subsystem);
    QFETCH(QString, key);
    QFETCH(int, product);
    QFETCH(bool, matches);
    const QString rule = ruleFor(subsystem);
    QVERIFY2(!rule.isEmpty(), qPrintable(subsystem));
    const QString expression = valueOf(rule, key);
    QVERIFY2(!expression.isEmpty(), qPrintable(rule));
    // The product goes through hex4, so 0x2000 is tested as "2000", the four-digit form the globs
    // are built for.
    QCOMPARE(udevMatches(expression, hex4(product)), matches);
}

void TestUdevRules::vendorAndAccess_data()
{
    QTest::addColumn<QString>("subsystem");
    QTest::addColumn<QString>("vendorKey");
    QTest::newRow("tty") << "tty"
                         << "ATTRS{idVendor}";
    QTest::newRow("usb") << "usb"
                         << "ATTR{idVendor}";
    QTest::newRow("hidraw") << "hidraw"
                            << "ATTRS{idVendor}";
}

void TestUdevRules::vendorAndAccess()
{
    QFETCH(QString, subsystem);
    QFETCH(QString, vendorKey);
    const QString rule = ruleFor(subsystem);
    QVERIFY(!rule.isEmpty());
    const QString vendor = valueOf(rule, vendorKey);
    // The vendor glob must accept "ffff" and reject its neighbour "fffe", so a wildcard in the
    // last digit would fail.
    QVERIFY(udevMatches(vendor, QStringLiteral("ffff")));
    QVERIFY(!udevMatches(vendor, QStringLiteral("fffe")));
    QVERIFY2(rule.contains(QStringLiteral("TAG+=\"uaccess\"")), qPrintable(rule));
    // Access goes to the seat's user through ACLs, never to everybody.
    QVERIFY2(!rule.contains(QStringLiteral("MODE")), qPrintable(rule));
    QVERIFY2(!rule.contains(QStringLiteral("GROUP")), qPrintable(rule));
    if (subsystem == QLatin1String("hidraw")) {
        // The loopback tool offers only bases whose product name begins so.
        const QString product = valueOf(rule, QStringLiteral("ATTRS{product}"));
        QVERIFY(udevMatches(product, QStringLiteral("Brontel FFB Base")));
        QVERIFY(!udevMatches(product, QStringLiteral("Other Stick")));
    }
    // Exactly three rules, one per node kind.
    QCOMPARE(rules().size(), 3);
}

void TestUdevRules::modemManagerLeavesTheSerialPortAlone()
{
    // ENV{...} is an assignment here, so the op is "=", not the match "==".
    const QString rule = ruleFor(QStringLiteral("tty"));
    QCOMPARE(valueOf(rule, QStringLiteral("ENV{ID_MM_DEVICE_IGNORE}"), QStringLiteral("=")),
        QStringLiteral("1"));
}

void TestUdevRules::globsMatchExactlyTheRange_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("serial port") << 0x2001 << 0x2055;
    QTest::newRow("usb") << 0x2000 << 0x2055;
    QTest::newRow("one") << 0x2055 << 0x2055;
    QTest::newRow("digits to letters") << 0x1234 << 0xabcd;
    // Inside one digit position the step from '9' to 'a' is not contiguous in character codes, so
    // the glob builder must handle it.
    QTest::newRow("9 to a") << 0x0009 << 0x000a;
    // These two rows end at 0xffff, where last + 1 no longer fits in uint16_t.
    QTest::newRow("all") << 0x0000 << 0xffff;
    QTest::newRow("top") << 0xfff0 << 0xffff;
}

void TestUdevRules::globsMatchExactlyTheRange()
{
    QFETCH(int, first);
    QFETCH(int, last);
    const QString expression
        = QString::fromStdString(udevrules::hexRangeMatch(uint16_t(first), uint16_t(last)));
    // All 65536 values are tried; the first mismatch fails the test and names both the value and
    // the expression.
    for (int v = 0; v <= 0xffff; ++v) {
        const bool inRange = v >= first && v <= last;
        if (udevMatches(expression, hex4(v)) != inRange)
            QFAIL(qPrintable(QStringLiteral("%1 against %2").arg(hex4(v), expression)));
    }
}

void TestUdevRules::refusesBadInput()
{
    // The valid set produces text first, so each later throw comes from the single field changed:
    // a '*' in the prefix, then a USB first product of 0x3000 above its last of 0x2055.
    udevrules::Identifiers ids;
    ids.vendorId = 0xffff;
    ids.serialProductFirst = 0x2001;
    ids.serialProductLast = 0x2055;
    ids.usbProductFirst = 0x2000;
    ids.usbProductLast = 0x2055;
    ids.hidProductPrefix = "Brontel FFB";
    QVERIFY(!udevrules::rulesText(ids).empty());
    ids.hidProductPrefix = "Brontel*";
    QVERIFY_EXCEPTION_THROWN(udevrules::rulesText(ids), std::invalid_argument);
    ids.hidProductPrefix = "Brontel FFB";
    ids.usbProductFirst = 0x3000;
    QVERIFY_EXCEPTION_THROWN(udevrules::rulesText(ids), std::invalid_argument);
}

void TestUdevRules::postinstTriggersOnlyTheBase()
{
    QFile rules(QStringLiteral(TAVIK_UDEV_RULES_FILE));
    QVERIFY(rules.open(QIODevice::ReadOnly));
    const QString rulesText = QString::fromUtf8(rules.readAll());
    // Only ATTRS matches, so the vendor comes from the first tty or hidraw rule, never from the
    // usb rule's ATTR.
    const QRegularExpression vendor(QStringLiteral("ATTRS\\{idVendor\\}==\"([0-9a-f]{4})\""));
    const QString vendorId = vendor.match(rulesText).captured(1);
    QVERIFY(!vendorId.isEmpty());

    QFile postinst(QStringLiteral(TAVIK_POSTINST_FILE));
    QVERIFY(postinst.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(postinst.readAll());
    QVERIFY(postinst.permissions() & QFileDevice::ExeOwner);
    // The vendor the rules give access to, and no trigger of whole subsystems.
    QVERIFY2(script.contains(QStringLiteral("= \"%1\" ]").arg(vendorId)), qPrintable(script));
    QVERIFY(!script.contains(QStringLiteral("@TAVIK")));
    QVERIFY(!script.contains(QStringLiteral("--subsystem-match")));

    // Run with a udevadm that records its calls: on this machine (no base attached) the
    // rules are reloaded and nothing is triggered.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString log = bin.filePath(QStringLiteral("calls"));
    QFile udevadm(bin.filePath(QStringLiteral("udevadm")));
    QVERIFY(udevadm.open(QIODevice::WriteOnly));
    udevadm.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n").arg(log).toUtf8());
    udevadm.close();
    QVERIFY(udevadm.setPermissions(udevadm.permissions() | QFileDevice::ExeOwner));
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The temporary directory comes first, so the script's udevadm resolves to the recorder.
    env.insert(QStringLiteral("PATH"), bin.path() + QStringLiteral(":/usr/bin:/bin"));
    sh.setProcessEnvironment(env);
    sh.start(QStringLiteral("/bin/sh"), {postinst.fileName(), QStringLiteral("configure")});
    // A script that hangs fails here after 30 seconds instead of stalling the suite.
    QVERIFY(sh.waitForFinished(30000));
    QCOMPARE(sh.exitCode(), 0);
    QFile calls(log);
    QVERIFY(calls.open(QIODevice::ReadOnly));
    const QStringList lines
        = QString::fromUtf8(calls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // Rules must be reloaded before any trigger, so that the trigger is seen under the new rules.
    QCOMPARE(lines.first(), QStringLiteral("control --reload-rules"));
    for (const QString &line : lines.mid(1)) {
        // Only a device of the base's vendor would be triggered, with what hangs below it.
        QVERIFY2(line.startsWith(QStringLiteral("trigger --action=change --parent-match=/sys/")),
            qPrintable(line));
        // The text after the last '=' is the sysfs path from --parent-match; its idVendor must be
        // the rules' vendor. With no base attached, this loop does not run at all.
        QFile id(line.section(QLatin1Char('='), -1) + QStringLiteral("/idVendor"));
        QVERIFY(id.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(id.readAll()).trimmed(), vendorId);
    }
}

QTEST_GUILESS_MAIN(TestUdevRules)
#include "tst_udevrules.moc"
