// The parameter catalogue: every parameter described once, its display text as the controls
// show it, and files with values outside a range refused as a whole.

#include "configfile.h"
#include "configparameters.h"
#include "configsnapshot.h"
#include "deviceconfig.h"
#include "parametercatalogue.h"

#include <QSet>
#include <QtTest>

// Each private slot is one QtTest test; a slot ending in _data fills a table whose rows the slot
// of the same name without the suffix runs once each, reading the columns with QFETCH.
class TestParameterCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyParameterDescribed();
    void displayText_data();
    void displayText();
    void validity_data();
    void validity();
    void controlRoundTrip();
    void choiceLists();
    void importRefusesOutOfRange_data();
    void importRefusesOutOfRange();
    void snapshotRangeProblems();
};

void TestParameterCatalogue::everyParameterDescribed()
{
    QSet<QString> labels;
    // Walks the whole parameter table, so each check below holds for every parameter and not only
    // the ones named in later rows.
    for (const ConfigParameter &p : configParameters()) {
        const ParameterInfo &info = parameterInfo(p.index);
        QCOMPARE(info.id, p.id);
        QCOMPARE(info.name, p.name);
        // Comparing addresses, not contents, proves that lookup by id and lookup by index reach
        // the one stored entry.
        QCOMPARE(&parameterInfo(p.id), &info);
        QVERIFY2(!info.label().isEmpty(), p.name);
        // A label names one parameter: texts that show it are never ambiguous.
        QVERIFY2(!labels.contains(info.label()), qPrintable(info.label()));
        labels.insert(info.label());
        // Users never see identifiers: no label is a parameter name.
        QVERIFY2(!findConfigParameter(info.label()), p.name);
        // Both ends must pass isValid, so a range includes its minimum and maximum.
        if (info.hasRange()) {
            QVERIFY2(info.isValid(info.minimum), p.name);
            QVERIFY2(info.isValid(info.maximum), p.name);
        }
        QVERIFY2(info.decimals >= 0 && info.decimals <= 3, p.name);
    }
    QCOMPARE(parameterLabel(ParamId::master_gain), QStringLiteral("Master Gain"));
}

void TestParameterCatalogue::displayText_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("text");

    // The column holds paramIndex(id) as an int, so the test slot looks the entry up by index.
    const auto row = [](const char *tag, ParamId id, qint64 raw, const char *text) {
        QTest::newRow(tag) << paramIndex(id) << raw << QString::fromUtf8(text);
    };
    // Same stored value, different units: each shows as its own control does.
    row("periodic lpf is hertz", ParamId::periodic_lpf_hz, 50, "50 Hz");
    // Stored in tenths: 50 shows as 5.0 and 7 as 0.7, while the periodic filter above shows the
    // same 50 as whole hertz.
    row("spring lpf is tenths", ParamId::spring_lpf_hz, 50, "5.0 Hz");
    row("spring lpf 7", ParamId::spring_lpf_hz, 7, "0.7 Hz");
    row("psu current", ParamId::max_psu_current, 123, "12.3 A");
    row("motor current", ParamId::max_drive_current, 12, "12 A");
    row("gain", ParamId::master_gain, 80, "80%");
    // Display never clamps: a value above the range still shows as it is stored.
    row("gain out of range", ParamId::master_gain, 250, "250%");
    // 1024 shows as 25 %, so 1000 is 1000 × 25 / 1024 ≈ 24.4, shown as 24 %.
    row("damping percent", ParamId::neutral_damping_comp, 1000, "24 %");
    row("damping percent 25", ParamId::neutral_damping_comp, 1024, "25 %");
    // 2048 shows as 50.0%, which puts 100% at 4096; the endstop below is -3900 / 4096 × 100 ≈
    // -95.2%.
    row("effect field", ParamId::default_spring_coef_pos_x, 2048, "50.0%");
    row("endstop factory value", ParamId::endstop_neg_x, -3900, "-95.2%");
    row("rounds to zero, unsigned", ParamId::default_friction_coef_pos_x, -1, "0.0%");
    // Full scale is 255 here, 2000 for the balance spring (-1000 is -50.0%) and 256 for the hi-res
    // scale (128 is 0.50).
    row("axis scaling", ParamId::scale_pos_x, 255, "100.0%");
    row("balance spring", ParamId::balance_spring_pos_x, -1000, "-50.0%");
    row("hi-res scale", ParamId::hires_mode_scale, 128, "0.50");
    row("friction term", ParamId::frictionP, 1234, "12.34");
    // The product id shows as its hexadecimal digits, with no prefix.
    row("usb product", ParamId::usb_pid, 0x2052, "2052");
    row("choice", ParamId::grip_type, 6, "VPC Constellation Alpha+Prime");
    row("unknown choice", ParamId::pot_1_func, 2, "Unknown (2)");
    row("check box", ParamId::buzzer_enable, 1, "on");
    // An inverted check box shows off for a stored 1 and on for a stored 0.
    row("inverted check box", ParamId::usb_suspend_dis, 1, "off");
    row("inverted check box on", ParamId::usb_suspend_dis, 0, "on");
    row("button", ParamId::trim_btn_up, 7, "7");
    // A button number of 0 shows as none rather than 0.
    row("no button", ParamId::trim_btn_up, 0, "none");
    row("angle", ParamId::x_angle_min, -1200, "-1200");
}

void TestParameterCatalogue::displayText()
{
    QFETCH(int, id);
    QFETCH(qint64, raw);
    QFETCH(QString, text);
    QCOMPARE(parameterInfo(id).displayText(raw), text);
}

// An empty problem column means the value is valid; otherwise it is the exact message problem()
// must return.
void TestParameterCatalogue::validity_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("problem");

    const auto row = [](const char *tag, ParamId id, qint64 raw, const char *problem) {
        QTest::newRow(tag) << paramIndex(id) << raw << QString::fromUtf8(problem);
    };
    row("gain inside", ParamId::master_gain, 100, "");
    row("gain above", ParamId::master_gain, 250, "Master Gain 250 is outside 0..100%");
    // Scaled parameters show the display value and then the stored one, as in 30.0 (stored 300);
    // unscaled ones such as the gain show a single number.
    row("lpf above", ParamId::spring_lpf_hz, 300,
        "Spring Force LPF 30.0 (stored 300) is outside 0.0..25.0 Hz");
    row("endstop negative", ParamId::endstop_neg_x, -3900,
        "Endstops: Max Position X Left -95.2 (stored -3900) is outside 10.0..100.0%");
    // 409 / 4096 × 100 ≈ 9.99, which displays as 10.0 and is accepted at the lower end of
    // 10.0..100.0%.
    row("endstop minimum", ParamId::endstop_neg_x, 409, "");
    row("product id", ParamId::usb_pid, 0x2056, "USB Product ID 2056 is outside 2050..2055");
    row("grip listed", ParamId::grip_type, 10, "");
    // A choice parameter is checked by membership in its list: 10 is listed and 42 is not.
    row("grip unlisted", ParamId::grip_type, 42, "Grip Type 42 is not one of the listed choices");
    row("flag", ParamId::swap_xy, 1, "");
    row("scroll rate zero", ParamId::alpha_scroll_axis_gain, 0, "Scroll rate 0 is outside 1..64");
    // A parameter without a range accepts any value, even one this wide.
    row("mask has no range", ParamId::button_inv_mask, 0x7fffffffffffLL, "");
}

void TestParameterCatalogue::validity()
{
    QFETCH(int, id);
    QFETCH(qint64, raw);
    QFETCH(QString, problem);
    QCOMPARE(parameterInfo(id).problem(raw), problem);
    // isValid must agree with problem(): valid exactly when there is no message.
    QCOMPARE(parameterInfo(id).isValid(raw), problem.isEmpty());
}

void TestParameterCatalogue::controlRoundTrip()
{
    // Every value a control can hold converts to a stored value that shows as it again.
    for (const ConfigParameter &p : configParameters()) {
        const ParameterInfo &info = parameterInfo(p.index);
        // Only ranged numeric controls are round-tripped; choice lists and unranged parameters
        // have no control value to convert.
        if (!info.hasRange() || info.choices != ParamChoices::None)
            continue;
        // Integer division gives the midpoint, for example 0 and 100 give 50.
        for (qint64 raw : {info.minimum, info.maximum, (info.minimum + info.maximum) / 2}) {
            const double shown = info.toControl(raw);
            const qint64 back = info.fromControl(shown);
            QVERIFY2(info.isValid(back), p.name);
            // Display texts are compared rather than stored values, so a control's rounding may
            // change the stored value as long as it still shows the same.
            QCOMPARE(info.displayText(back), info.displayText(raw));
        }
    }
    // The conversions of the Settings tab.
    QCOMPARE(parameterInfo(ParamId::spring_lpf_hz).fromControl(12.3), 123);
    // The inverse of the display row above, where 1024 shows as 25 %.
    QCOMPARE(parameterInfo(ParamId::neutral_damping_comp).fromControl(25), 1024);
    QCOMPARE(parameterInfo(ParamId::max_psu_current).fromControl(1.5), 15);
    QCOMPARE(parameterInfo(ParamId::hires_mode_scale).fromControl(0.5), 128);
}

void TestParameterCatalogue::choiceLists()
{
    const auto &pots = paramChoiceList(ParamChoices::PotFunction);
    QCOMPARE(int(pots.size()), 15);
    // The entry at position 2 stores 11, so a choice's place in the list is not its stored value.
    QCOMPARE(pots.at(2), ParamChoice(QStringLiteral("Periodic Effects Gain"), 11));
    const auto &grips = paramChoiceList(ParamChoices::GripType);
    QCOMPARE(int(grips.size()), 11);
    QCOMPARE(grips.at(4), ParamChoice(QStringLiteral("VPC T-50CM2"), 1));
    QVERIFY(paramChoiceList(ParamChoices::None).empty());
    QVERIFY(isPotAxisFunction(16));
    QVERIFY(isPotAxisFunction(23));
    QVERIFY(!isPotAxisFunction(17));
}

void TestParameterCatalogue::importRefusesOutOfRange_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QString>("message");
    QTest::newRow("gain") << QByteArray(R"("master_gain": 250, "audio_gain": 40)")
                          << QStringLiteral("Master Gain 250 is outside 0..100%");
    QTest::newRow("two")
        << QByteArray(R"("master_gain": 101, "usb_pid": 1)")
        << QStringLiteral("Master Gain 101 is outside 0..100% (and 1 more values outside their "
                          "range)");
    QTest::newRow("grip") << QByteArray(R"("grip_type": 77)")
                          << QStringLiteral("Grip Type 77 is not one of the listed choices");
}

void TestParameterCatalogue::importRefusesOutOfRange()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, message);
    DeviceConfig config;
    // These values differ from the file's, so a partly applied import would change the snapshot
    // taken next.
    config.set_master_gain(60);
    config.set_audio_gain(10);
    const ConfigSnapshot before = ConfigSnapshot::fromConfig(config);
    // The members are wrapped in a config object, as the files the importer reads have them.
    const QByteArray document = "{\"config\": {" + members + "}}";

    const ConfigFileResult result = importConfigData(config, document);
    // ConfigFileResult converts to false when the import failed, with the reason in error.
    QVERIFY(!result);
    QCOMPARE(result.error, message);
    // Nothing of the file was taken, not even its valid values.
    QVERIFY(ConfigSnapshot::fromConfig(config) == before);

    // Read as a snapshot (Compare, History, --diff) the file still shows, and says what is wrong.
    ConfigSnapshot snapshot;
    // Reading a snapshot from the document succeeds even when its values are out of range.
    QVERIFY(ConfigSnapshot::fromDocument(document, &snapshot));
    // describeRangeProblems produces the same message the import refused with.
    QCOMPARE(describeRangeProblems(snapshot.rangeProblems()), message);
}

void TestParameterCatalogue::snapshotRangeProblems()
{
    DeviceConfig config;
    config.set_master_gain(80);
    config.set_grip_type(0);
    config.set_usb_pid(0x2050);
    config.set_alpha_scroll_axis_gain(1);
    ConfigSnapshot snapshot = ConfigSnapshot::fromConfig(config);
    // Other defaults may already be out of range, so the test counts against this baseline instead
    // of expecting an empty list.
    const QVector<int> before = snapshot.outOfRange();
    config.set_master_gain(200);
    snapshot = ConfigSnapshot::fromConfig(config);
    const QVector<int> after = snapshot.outOfRange();
    QCOMPARE(after.size(), before.size() + 1);
    QVERIFY(after.contains(paramIndex(ParamId::master_gain)));
    QVERIFY(
        snapshot.rangeProblems().contains(QStringLiteral("Master Gain 200 is outside 0..100%")));
    // The snapshot shows the out-of-range value unclamped, just as displayText does.
    QCOMPARE(snapshot.displayValue(paramIndex(ParamId::master_gain)), QStringLiteral("200%"));
}

QTEST_GUILESS_MAIN(TestParameterCatalogue)
#include "tst_parametercatalogue.moc"
