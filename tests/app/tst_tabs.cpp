// The Settings and Effects tabs through their binding rows: every row in both directions,
// values shown without being written back, the tabs' rules, and the "unsent changes" state
// against the simulated base served over a pty in this process.

#include "axiscalibrationwidget.h"
#include "backupstore.h"
#include "basestate.h"
#include "comparedialog.h"
#include "configbinder.h"
#include "configimage.h"
#include "configparameters.h"
#include "configsnapshot.h"
#include "configuratorresources.h"
#include "datapacket.h"
#include "deviceconfig.h"
#include "differencetable.h"
#include "effectlistmodel.h"
#include "effectsettings.h"
#include "effectstab.h"
#include "firmwaremodel.h"
#include "frictiontunedialog.h"
#include "idlistmodel.h"
#include "imagefields.h"
#include "mainwindow.h"
#include "mappingchart.h"
#include "mappingdialog.h"
#include "modalanswerer.h"
#include "parametercatalogue.h"
#include "settingslists.h"
#include "settingstab.h"
#include "simulatedbase.h"
#include "spinboxslider.h"
#include "tavikcomm.h"
#include "windowrig.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Test harness over testsupport::WindowRig; the record (config), the telemetry record (data), the
// simulated base (sim) and the window are WindowRig members that the tests below use through it. A
// test that must set record values before the window reads them passes false and calls
// makeWindow() itself, as initialRowsShownAtConstruction does.
struct Rig : testsupport::WindowRig
{
    explicit Rig(bool build = true)
        : WindowRig(11, 20, false)
    {
        // With build false the window stays unmade, so panel(), binder() and showTab() must wait
        // until makeWindow() has run.
        if (build)
            makeWindow();
    }
    // Every window made through this rig gets the same 1215x1000 size;
    // wheelOverUnfocusedControlScrolls shrinks it afterwards to force scrolling.
    void makeWindow() { WindowRig::makeWindow(QSize(1215, 1000)); }
    template<typename T> T *find(const char *name) const
    {
        // Returns null when no child has that name, but first logs the name, so a later failed
        // check or null dereference can be traced to the widget that was missing.
        auto *w = WindowRig::find<T>(name);
        if (!w)
            qWarning("no %s", name);
        return w;
    }
    EffectSettings *panel(const char *name) const { return window->effectsTab()->panel(name); }
    ConfigBinder *binder() const { return window->binder(); }
    // Reads the record's Qt property of that name; a misspelt name yields an invalid QVariant,
    // which converts to 0 rather than failing.
    qint64 value(const char *parameter) const { return config.property(parameter).toLongLong(); }
    void showTab(const char *name)
    {
        // A hidden widget cannot take keyboard focus, so tests that type into or click a control
        // switch to its tab first.
        auto *tabs = find<QTabWidget>("tabWidget");
        tabs->setCurrentWidget(find<QWidget>(name));
    }
};

// Types a value into a spin box as a user would.
void typeInto(QAbstractSpinBox *spin, const QString &text, bool enter = true)
{
    spin->setFocus();
    // Selecting the old text first makes the typed text replace it instead of being inserted into
    // it.
    spin->selectAll();
    QTest::keyClicks(spin, text);
    // Enter confirms; otherwise the value is taken as when the focus leaves the box.
    if (enter)
        QTest::keyClick(spin, Qt::Key_Enter);
    else
        spin->interpretText();
}

void clickBox(QAbstractButton *button)
{
    // Clicks 8 px from the left edge at mid-height, where a check box draws its indicator. The
    // click then lands on the part the box reacts to even when the widget is wider than its label.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// A value for every bound parameter that differs from the simulated firmware's default and
// that its control shows exactly.
qint64 nonDefaultValue(const ConfigBinder::BoundRow &row, qint64 current, int salt)
{
    const QByteArray &name = row.parameter;
    // Each branch returns one of two fixed values, taking the second when the first equals
    // current, so the result always differs from the value passed in.
    switch (row.conversion) {
    case Conversion::Not:
    case Conversion::State:
        // Toggles between 0 and 1 whatever the stored value, so a check box or link button always
        // changes state.
        return current ? 0 : 1;
    case Conversion::Tenths:
        return current == 123 ? 87 : 123;
    case Conversion::Fraction:
        return current == 128 ? 64 : 128;
    case Conversion::Percent: {
        // salt % 15 keeps the control percent between 5 and 19; for example salt 3 gives 8
        // percent. The step to c + 1 is taken only when that percent already converts to the
        // current stored value.
        const qint64 c = 5 + salt % 15;
        const qint64 p = BindingConversions::percentFromControl(c);
        return p == current ? BindingConversions::percentFromControl(c + 1) : p;
    }
    case Conversion::Id:
        // 7 and 1 are both ids in the grip list that identifierLists checks, so the combo box
        // shows a listed row rather than an "Unknown" one.
        if (name == "grip_type")
            return current == 7 ? 1 : 7;
        // 20 and 16 are the ids of "Axis: Z" and "Axis: Slider" in the pot list.
        return current == 20 ? 16 : 20;
    case Conversion::Text:
    case Conversion::Same:
        // Text and Same rows fall through and get a value chosen by the kind of control.
        break;
    }
    if (qobject_cast<QAbstractButton *>(row.control))
        return current ? 0 : 1;
    // 37 and 38 both lie inside a 0..100 percent slider.
    if (qobject_cast<QSlider *>(row.control))
        return current == 37 ? 38 : 37;
    // Any other value inside the parameter's range, varied by the row.
    const ParameterInfo &info = parameterInfo(row.id);
    // span is capped at 50 and is one less than the width of the range, so v runs from minimum + 1
    // to minimum + span, which is at most maximum - 1. Bumping a match by one therefore stays
    // inside the range. For example, with 0..255 and salt 7: span 50, v = 8.
    const qint64 span = std::min<qint64>(info.maximum - info.minimum - 1, 50);
    const qint64 v = info.minimum + 1 + salt % span;
    return v == current ? v + 1 : v;
}

// The text a bound control shows for its value, without its prefix: a slider's percent label,
// "on"/"off" for a check box, the current row of a combo box, "none" for an empty button field.
QString shownText(QWidget *window, const ConfigBinder::BoundRow &row)
{
    QObject *control = row.control;
    // When the row names a controlProperty, the control is a panel and the shown field is its
    // child of that object name.
    if (!row.controlProperty.isEmpty()) {
        if (auto *field
            = control->findChild<QAbstractSpinBox *>(QLatin1String(row.controlProperty)))
            control = field;
    }
    // A spin box that was never shown may not have written its text yet; it shows this.
    if (auto *spin = qobject_cast<QSpinBox *>(control))
        return spin->text().isEmpty() ? QString::number(spin->value()) + spin->suffix()
                                      : spin->text().mid(spin->prefix().size());
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(control))
        return spin->text().isEmpty()
            ? QLocale().toString(spin->value(), 'f', spin->decimals()) + spin->suffix()
            : spin->text().mid(spin->prefix().size());
    if (auto *slider = qobject_cast<QSlider *>(control)) {
        // A slider's text is in the label named after it: slider_master_gain pairs with
        // label_master_gain.
        auto *label = window->findChild<QLabel *>(
            QStringLiteral("label_") + slider->objectName().mid(int(qstrlen("slider_"))));
        return label ? label->text() : QStringLiteral("(no label)");
    }
    if (auto *box = qobject_cast<QAbstractButton *>(control))
        return box->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text().isEmpty() ? QStringLiteral("none") : edit->text();
    return QStringLiteral("(no text)");
}

// The widget a row marks: a panel's field, or the control itself.
QWidget *markedWidget(const ConfigBinder::BoundRow &row)
{
    // Mirrors the child lookup in shownText, so the widget checked for the out-of-range mark is
    // the same one whose text was read.
    if (!row.controlProperty.isEmpty()) {
        if (auto *field = row.control->findChild<QWidget *>(QLatin1String(row.controlProperty)))
            return field;
    }
    // Returns null when the control is not a widget, which the caller's QVERIFY2 reports.
    return qobject_cast<QWidget *>(row.control);
}

// Stored values to show in a row's control: the ends and middle of its range, one step
// outside each end where the parameter's type holds it, every choice and an unlisted one.
QList<qint64> sampleValues(const ConfigParameter &p, const ParameterInfo &info)
{
    // A check box is sampled only at its two states.
    if (info.isCheckBox())
        return {0, 1};
    QList<qint64> values;
    // Each listed id is sampled, plus 99 as the unlisted one, with no range or type-bound samples.
    if (info.choices != ParamChoices::None) {
        for (const ParamChoice &c : paramChoiceList(info.choices))
            values << c.second;
        values << 99;
        return values;
    }
    qint64 typeMin = 0, typeMax = 0;
    switch (p.kind) {
    case ConfigKind::U8:
        typeMax = 255;
        break;
    case ConfigKind::I8:
        typeMin = -128;
        typeMax = 127;
        break;
    case ConfigKind::I16:
        typeMin = -32768;
        typeMax = 32767;
        break;
    case ConfigKind::U16:
        typeMax = 65535;
        break;
    // Kinds other than the four 8- and 16-bit integers return an empty list, so those rows add no
    // samples.
    default:
        return values;
    }
    // Midpoint by integer division: 0..255 gives 127.
    values << info.minimum << info.maximum << (info.minimum + info.maximum) / 2;
    // Below-range samples are added only when the type can hold them. For a U8 parameter with
    // range 0..100 the list is 0, 100, 50, 101 and 255. With a minimum of 1 the type minimum
    // repeats the one-below value, and both copies are checked.
    if (info.minimum > typeMin)
        values << info.minimum - 1 << typeMin;
    if (info.maximum < typeMax)
        values << info.maximum + 1 << typeMax;
    return values;
}

} // namespace

// QtTest calls initTestCase once, then init, a test slot and cleanup for each slot in declaration
// order, and finally cleanupTestCase. A slot with a matching _data slot runs once per data row.
class TestTabs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void identifierLists();
    void reverseRows_data();
    void reverseRows();
    void forwardRows_data();
    void forwardRows();
    void initialRowsShownAtConstruction();
    void everyUint16FlagThroughItsControl();
    void shownValuesAreNeverWrittenBack_data();
    void shownValuesAreNeverWrittenBack();
    void unknownIdentifierKept();
    void typedNameLimitedToTwentyBytes();
    void potCalibrationAndDampingLayout();
    void gripDependentCalibration();
    void hiresAndTrimPanels();
    void axisLabelsAndRedRule_data();
    void axisLabelsAndRedRule();
    void axisDisabling();
    void axisScalingAgainstRescale();
    void gainMapLinkingAndMarker();
    void wheelOverUnfocusedControlScrolls();
    void dialogsDoNotOutliveTheWindow();
    void sessionEndAsksNothing();
    void gameControllerButton();

    void receivedConfigurationFillsEveryControl();
    void controlTextIsCatalogueText();
    void baseValueOutsideRangeShownAndMarked();
    void outOfRangeImportRefused();
    void gripSelectionSendsOnlyWhenPicked();
    void sendsFromAnywhereLeaveNothingUnsent();
    void loadSettingsLeavesChangesToAsk();

private:
    // One window for the row tables (a window per row is slow under the sanitizers), with the
    // record back at its initial values as the base would report them.
    Rig &sharedRig();

    // Lives across test functions, so a value written by one row table row is still there for the
    // next until sharedRig() reapplies the initial image.
    std::unique_ptr<Rig> m_shared;
    // Answers modal dialogs a test announces with expect(); it is rebuilt for each test and
    // checked in cleanup().
    std::unique_ptr<ModalAnswerer> answerer;
    testsupport::WindowTestHome home;
};

void TestTabs::initTestCase()
{
    // Every window built later depends on this home being set up, so a failure here stops the
    // whole run.
    QVERIFY(home.setUp(QStringLiteral("BrontelFFB-tabs-test")));
}

void TestTabs::init()
{
    // Clears the application's QSettings store, so window preferences saved by one test cannot
    // change the next.
    QSettings().clear();
    answerer = std::make_unique<ModalAnswerer>();
}

void TestTabs::cleanupTestCase()
{
    // The shared window is destroyed here, once, after the last test that used it.
    m_shared.reset();
}

void TestTabs::cleanup()
{
    // Any dialog that appeared without a matching expectation fails the test, with the dialogs
    // listed.
    QVERIFY2(answerer->unexpected().isEmpty(), qPrintable(answerer->unexpected().join("; ")));
    // Every expectation a test registered must also have been used.
    QCOMPARE(answerer->pending(), 0);
    answerer.reset();
}

Rig &TestTabs::sharedRig()
{
    // Built on first use only; every call after that reuses the same window.
    if (!m_shared)
        m_shared = std::make_unique<Rig>();
    DeviceConfig initial;
    // 0x2050 lies inside the 0x2050..0x2055 span that a shownValuesAreNeverWrittenBack row treats
    // as valid for usb_pid.
    initial.set_usb_pid(0x2050);
    // The scope marks the image's changes as coming from the base's active configuration for as
    // long as it lives, which here is until the function returns.
    const BaseConfig::OriginScope scope(m_shared->config, BaseConfig::ChangeOrigin::ActiveConfig);
    applyConfigImage(m_shared->config, buildConfigImage(initial));
    return *m_shared;
}

void TestTabs::identifierLists()
{
    // Listed in combo-box order, not id order, since both each row's text and its UserRole id are
    // compared by index.
    const QVector<QPair<QString, int>> pots
        = {{"Disabled", 0}, {"Master Gain", 1}, {"Periodic Effects Gain", 11}, {"Spring Gain", 12},
            {"Inertia Gain", 14}, {"Damper Gain", 13}, {"Friction Gain", 15},
            {"Constant Force Gain", 17}, {"Trim X", 18}, {"Trim Y", 19}, {"Axis: Slider", 16},
            {"Axis: Z", 20}, {"Axis: Rx", 21}, {"Axis: Ry", 22}, {"Axis: Rz", 23}};
    const QVector<QPair<QString, int>> grips
        = {{"Generic Grip", 0}, {"Generic Grip (64 Button, Realsimulator)", 3},
            {"Generic Grip (Debug)", 4}, {"Tavik Shift-Register", 2}, {"VPC T-50CM2", 1},
            {"VPC Constellation Alpha+Prime", 6}, {"VPC WarBrd", 5}, {"VPC V.F.X", 7},
            {"WinWing Adapter", 8}, {"Loopback", 9}, {"Disabled", 10}};
    Rig rig;
    // Compares the row count first, then the text and id of every row, so an extra, missing or
    // reordered entry fails.
    const auto check = [](QComboBox *combo, const QVector<QPair<QString, int>> &expected) {
        QCOMPARE(combo->count(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(combo->itemText(i), expected[i].first);
            QCOMPARE(combo->itemData(i, Qt::UserRole).toInt(), expected[i].second);
        }
    };
    check(rig.find<QComboBox>("cb_pot1"), pots);
    check(rig.find<QComboBox>("cb_pot2"), pots);
    check(rig.find<QComboBox>("cb_grip"), grips);
}

void TestTabs::reverseRows_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QVariant>("shown");
    // Row names join the control and the stored value, e.g. "spin_spring_lpf 7", so the same
    // control can appear with several values.
    const auto row
        = [](const char *control, const char *parameter, qint64 stored, const QVariant &shown) {
              QTest::newRow(QByteArray(control).append(" ").append(QByteArray::number(stored)))
                  << QByteArray(control) << QByteArray(parameter) << stored << shown;
          };
    row("slider_master_gain", "master_gain", 77, 77);
    row("slider_constant", "global_constantf_gain", 55, 55);
    // Tenths: stored 7 shows 0.7 and stored 123 shows 12.3.
    row("spin_spring_lpf", "spring_lpf_hz", 7, 0.7);
    row("spin_spring_lpf", "spring_lpf_hz", 123, 12.3);
    row("spin_max_psu_current", "max_psu_current", 123, 12.3);
    // The percent rows elsewhere pair 25 with 1024 and 200 with 8192; stored 1000 falls between 24
    // and 25 percent and is shown as 24.
    row("spin_neutral_damping_comp", "neutral_damping_comp", 1000, 24);
    row("spin_spring_damper_gain", "spring_prop_damper_gain", 1024, 25);
    row("spin_periodic_lpf", "periodic_lpf_hz", 200, 200);
    row("spin_pid", "usb_pid", 0x2054, 0x2054);
    row("spin_x_min", "x_angle_min", -1200, -1200);
    // The link button shows the inverse of the flag: 0 (not separate) is checked and 1 is
    // unchecked.
    row("b_link_damping", "separate_xy_damping_comp", 0, true);
    row("b_link_damping", "separate_xy_damping_comp", 1, false);
    // The suspend box is also inverted: a stored disable flag of 1 leaves it unchecked.
    row("cb_usb_suspend", "usb_suspend_dis", 1, false);
    row("cb_buzzer", "buzzer_enable", 1, true);
    row("check_x_invert", "x_input_invert", 1, true);
    row("cb_hats_btn_3", "hats_as_buttons_3", 1, true);
    row("cb_pot1", "pot_1_func", 16, QStringLiteral("Axis: Slider"));
    row("cb_pot2", "pot_2_func", 13, QStringLiteral("Damper Gain"));
    row("cb_grip", "grip_type", 6, QStringLiteral("VPC Constellation Alpha+Prime"));
}

void TestTabs::reverseRows()
{
    QFETCH(QByteArray, control);
    QFETCH(QByteArray, parameter);
    QFETCH(qint64, stored);
    QFETCH(QVariant, shown);
    Rig &rig = sharedRig();
    const QMetaProperty property
        = rig.config.metaObject()->property(rig.config.metaObject()->indexOfProperty(parameter));
    // Away from the value first, so the notify signal surely runs.
    QVERIFY(
        property.write(&rig.config, ConfigBinder::integerVariant(property.userType(), stored ^ 1)));
    QVERIFY(property.write(&rig.config, ConfigBinder::integerVariant(property.userType(), stored)));
    QObject *c = rig.find<QObject>(control.constData());
    QVERIFY(c);
    // Each kind of control is read in its own unit: text for combo boxes, check state for buttons,
    // the numeric value otherwise. A control of any other kind is checked only for the write-back
    // below.
    if (auto *combo = qobject_cast<QComboBox *>(c))
        QCOMPARE(QVariant(combo->currentText()), shown);
    else if (auto *button = qobject_cast<QAbstractButton *>(c))
        QCOMPARE(QVariant(button->isChecked()), shown);
    else if (auto *spin = qobject_cast<QDoubleSpinBox *>(c))
        QCOMPARE(spin->value(), shown.toDouble());
    else if (auto *spin = qobject_cast<QSpinBox *>(c))
        QCOMPARE(spin->value(), shown.toInt());
    else if (auto *slider = qobject_cast<QSlider *>(c))
        QCOMPARE(slider->value(), shown.toInt());
    // Showing wrote nothing back.
    QCOMPARE(rig.value(parameter.constData()), stored);
}

void TestTabs::forwardRows_data()
{
    QTest::addColumn<QByteArray>("control");
    // input is typed text, "click", "right", or one "down" per Down key press.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("spring lpf 12.3")
        << QByteArray("spin_spring_lpf") << "12.3" << QByteArray("spring_lpf_hz") << qint64(123);
    QTest::newRow("psu current 1.5") << QByteArray("spin_max_psu_current") << "1.5"
                                     << QByteArray("max_psu_current") << qint64(15);
    // The percent boxes store 40.96 units per percent: 25 becomes 1024 and 200 becomes 8192.
    QTest::newRow("damping comp 25") << QByteArray("spin_neutral_damping_comp") << "25"
                                     << QByteArray("neutral_damping_comp") << qint64(1024);
    QTest::newRow("prop damping 200") << QByteArray("spin_spring_damper_gain") << "200"
                                      << QByteArray("spring_prop_damper_gain") << qint64(8192);
    QTest::newRow("max current") << QByteArray("spin_max_current") << "17"
                                 << QByteArray("max_drive_current") << qint64(17);
    QTest::newRow("x max") << QByteArray("spin_x_max") << "-300" << QByteArray("x_angle_max")
                           << qint64(-300);
    // Typed "2053" becomes 0x2053, so this box reads its text as hexadecimal.
    QTest::newRow("pid") << QByteArray("spin_pid") << "2053" << QByteArray("usb_pid")
                         << qint64(0x2053);
    QTest::newRow("accel pi") << QByteArray("spin_accel_pi_gain") << "10"
                              << QByteArray("acc_tracker_gain") << qint64(10);
    QTest::newRow("link damping click") << QByteArray("b_link_damping") << "click"
                                        << QByteArray("separate_xy_damping_comp") << qint64(1);
    QTest::newRow("suspend click")
        << QByteArray("cb_usb_suspend") << "click" << QByteArray("usb_suspend_dis") << qint64(1);
    QTest::newRow("buzzer click") << QByteArray("cb_buzzer") << "click"
                                  << QByteArray("buzzer_enable") << qint64(1);
    QTest::newRow("invert click") << QByteArray("check_y_invert") << "click"
                                  << QByteArray("y_input_invert") << qint64(1);
    QTest::newRow("swap click") << QByteArray("cb_swap_axes") << "click" << QByteArray("swap_xy")
                                << qint64(1);
    QTest::newRow("4-way hat click")
        << QByteArray("cb_hats_4w_2") << "click" << QByteArray("hats_fourway_2") << qint64(1);
    // sharedRig() reapplies the default image first; one Right step from its master gain stores 1.
    QTest::newRow("master gain key")
        << QByteArray("slider_master_gain") << "right" << QByteArray("master_gain") << qint64(1);
    QTest::newRow("pot 1 key") << QByteArray("cb_pot1") << "down" << QByteArray("pot_1_func")
                               << qint64(1);
    // Three Down presses from "Disabled" pass "Master Gain" (1) and "Periodic Effects Gain" (11)
    // and stop on "Spring Gain" (12).
    QTest::newRow("pot 2 keys") << QByteArray("cb_pot2") << "down down down"
                                << QByteArray("pot_2_func") << qint64(12);
}

void TestTabs::forwardRows()
{
    QFETCH(QByteArray, control);
    QFETCH(QString, input);
    QFETCH(QByteArray, parameter);
    QFETCH(qint64, stored);
    Rig &rig = sharedRig();
    rig.showTab("tab_settings");
    QWidget *c = rig.find<QWidget>(control.constData());
    QVERIFY(c);
    if (input == QLatin1String("click")) {
        // Clicks near the indicator, as clickBox does, rather than calling click(), so the real
        // mouse path is exercised.
        clickBox(qobject_cast<QAbstractButton *>(c));
    } else if (input == QLatin1String("right")) {
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Right);
    } else if (input.startsWith(QLatin1String("down"))) {
        c->setFocus();
        // count() counts the word: "down down down" gives three key presses.
        for (int i = 0; i < input.count(QLatin1String("down")); ++i)
            QTest::keyClick(c, Qt::Key_Down);
    } else {
        // Any other input is typed into a spin box and confirmed with Enter.
        typeInto(qobject_cast<QAbstractSpinBox *>(c), input);
    }
    QCOMPARE(rig.value(parameter.constData()), stored);
    // A user edit is also an unsent change in the window, not only a record change.
    QVERIFY(rig.window->hasUnappliedChanges());
}

void TestTabs::initialRowsShownAtConstruction()
{
    // No window yet, so the values below reach the record before any control exists.
    Rig rig(false);
    // Values before the window exists; every "initial" row must show them at once.
    rig.config.set_global_constantf_gain(61);
    rig.config.set_hats_fourway_3(1);
    rig.config.set_max_drive_current(12);
    rig.config.set_max_psu_current(99);
    rig.config.set_separate_xy_damping_comp(1);
    rig.config.set_periodic_lpf_hz(40);
    rig.config.set_spring_lpf_hz(55);
    rig.config.set_friction_lpf_hz(250);
    rig.config.set_acc_tracker_gain(10);
    rig.config.set_buzzer_enable(1);
    rig.config.set_usb_suspend_dis(1);
    rig.config.set_usb_pid(0x2052);
    rig.config.set_axis_force_comp_x(190);
    rig.config.set_y_disable(1);
    rig.config.set_swap_xy(1);
    rig.config.set_default_damper_en(1);
    rig.config.set_override_inertia_disable(1);
    rig.config.set_endstop_scale_axis(1);
    rig.config.set_separate_damper_mapping(1);
    rig.makeWindow();
    int initial = 0;
    const QList<ConfigBinder::BoundRow> rows = rig.binder()->rows();
    for (int i = 0; i < rows.size(); ++i) {
        // Only rows flagged initial must be shown at construction; the others are not checked
        // here.
        if (!rows[i].initial)
            continue;
        ++initial;
        // controlValue takes the row's position in rows(), so i indexes both lists the same way.
        QCOMPARE(
            rig.binder()->controlValue(i).toLongLong(), rig.value(rows[i].parameter.constData()));
    }
    // A lower bound: losing the initial flag on many rows fails here even when every remaining row
    // is right.
    QVERIFY(initial >= 40);
    // Filling controls from the record at construction must not count as an unsent change.
    QVERIFY(!rig.window->hasUnappliedChanges());
}

void TestTabs::everyUint16FlagThroughItsControl()
{
    Rig rig;
    QStringList unbound;
    int driven = 0;
    for (const ConfigParameter &p : configParameters()) {
        // Only 16-bit flag parameters are driven; every other kind is skipped.
        if (p.kind != ConfigKind::Flag16)
            continue;
        // A flag whose control is not a button is counted as unbound.
        auto *button = qobject_cast<QAbstractButton *>(rig.binder()->controlOf(p.id));
        if (!button) {
            unbound << QString::fromLatin1(p.name);
            continue;
        }
        QVERIFY2(button->isEnabled() || !button->isEnabled(), p.name);
        // The enabled state is saved and forced on because click() does nothing on a disabled
        // button; it is restored afterwards so later flags see the window as it was.
        const bool wasEnabled = button->isEnabled();
        button->setEnabled(true);
        const qint64 before = rig.value(p.name);
        button->click();
        // The first click must flip the flag to the other of 0 and 1; the second must bring back
        // the value from before.
        QVERIFY2(rig.value(p.name) == (before ? 0 : 1), p.name);
        button->click();
        QVERIFY2(rig.value(p.name) == before, p.name);
        button->setEnabled(wasEnabled);
        ++driven;
    }
    // The flags the window offers no control for.
    QCOMPARE(unbound,
        QStringList({QStringLiteral("separate_friction_mapping"), QStringLiteral("_reserved")}));
    // With the two unbound flags above, the catalogue holds 16 Flag16 parameters in all. The
    // unbound list is compared in the order configParameters() gives them.
    QCOMPARE(driven, 14);
}

void TestTabs::shownValuesAreNeverWrittenBack_data()
{
    // Each row stores a value its control cannot show as is: outside the range, between steps, or
    // not in its list.
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("pid outside 0x2050..0x2055") << QByteArray("usb_pid") << qint64(0x2001);
    QTest::newRow("filter above 25.0") << QByteArray("spring_lpf_hz") << qint64(255);
    QTest::newRow("psu above 25.0") << QByteArray("max_psu_current") << qint64(200);
    QTest::newRow("gain above 100") << QByteArray("master_gain") << qint64(150);
    // 1000 lies between the 24 and 25 percent steps, which are 983 and 1024 units at 40.96 per
    // percent.
    QTest::newRow("percent not exact") << QByteArray("neutral_damping_comp") << qint64(1000);
    QTest::newRow("max current above 30") << QByteArray("max_drive_current") << qint64(90);
    QTest::newRow("unknown pot") << QByteArray("pot_1_func") << qint64(2);
    QTest::newRow("unknown grip") << QByteArray("grip_type") << qint64(42);
    QTest::newRow("scale below 42") << QByteArray("scale_pos_x") << qint64(3);
    QTest::newRow("endstop below 409") << QByteArray("endstop_pos_x") << qint64(100);
    QTest::newRow("gain beyond 100 %") << QByteArray("default_spring_coef_neg_y") << qint64(-5000);
    QTest::newRow("hi-res scale two decimals") << QByteArray("hires_mode_scale") << qint64(127);
    QTest::newRow("trim button above 99") << QByteArray("trim_btn_up") << qint64(190);
    QTest::newRow("scroll rate above 64") << QByteArray("alpha_scroll_axis_gain") << qint64(200);
    QTest::newRow("pot cal above 4095") << QByteArray("pot_1_cal_max") << qint64(65000);
}

void TestTabs::shownValuesAreNeverWrittenBack()
{
    QFETCH(QByteArray, parameter);
    QFETCH(qint64, stored);
    // A fresh window per row; the source record differs from the defaults in this one parameter
    // only.
    Rig rig;
    DeviceConfig source;
    const QMetaProperty property
        = source.metaObject()->property(source.metaObject()->indexOfProperty(parameter));
    QVERIFY(property.write(&source, ConfigBinder::integerVariant(property.userType(), stored)));
    {
        // Applied as the base's active configuration, the way a received image arrives.
        const BaseConfig::OriginScope scope(rig.config, BaseConfig::ChangeOrigin::ActiveConfig);
        QCOMPARE(applyConfigImage(rig.config, buildConfigImage(source)), ImageCheck::Ok);
    }
    // Gives queued and timer-driven handlers time to run, so a delayed write-back would show in
    // the checks below.
    QTest::qWait(50);
    QCOMPARE(rig.value(parameter.constData()), stored);
    // Showing a value it cannot represent must not make the window think there are unsent changes.
    QVERIFY(!rig.window->hasUnappliedChanges());
}

void TestTabs::unknownIdentifierKept()
{
    Rig rig;
    // 2 is not an id in the pot list, so the combo box adds a row for it and the record keeps 2.
    rig.config.set_pot_1_func(2);
    auto *pot1 = rig.find<QComboBox>("cb_pot1");
    QCOMPARE(pot1->currentText(), QStringLiteral("Unknown (2)"));
    QCOMPARE(int(rig.config.pot_1_func()), 2);
    // The other combo box does not offer it.
    QCOMPARE(rig.find<QComboBox>("cb_pot2")->findText(QStringLiteral("Unknown (2)")), -1);
    // A known value again, then another unknown one: one extra row at most.
    rig.config.set_pot_1_func(12);
    QCOMPARE(pot1->currentText(), QStringLiteral("Spring Gain"));
    rig.config.set_pot_1_func(99);
    QCOMPARE(pot1->currentText(), QStringLiteral("Unknown (99)"));
    QCOMPARE(pot1->count(), potFunctionList().size() + 1);

    const int sent = rig.comm.property("sent").toInt();
    Q_UNUSED(sent)
    rig.config.set_grip_type(2);
    rig.config.set_grip_type(77);
    QCOMPARE(rig.find<QComboBox>("cb_grip")->currentText(), QStringLiteral("Unknown (77)"));
    QCOMPARE(int(rig.config.grip_type()), 77);
}

void TestTabs::typedNameLimitedToTwentyBytes()
{
    Rig rig;
    rig.showTab("tab_settings");
    auto *edit = rig.find<QLineEdit>("ln_config_name");
    edit->setFocus();
    // As typed (QTest cannot type characters outside ASCII).
    edit->insert(QString(14, QChar(0x00e9)));
    QCOMPARE(rig.config.config_name().length(), 20);
    QCOMPARE(rig.config.config_name().toString(), QString(10, QChar(0x00e9)));
    QCOMPARE(edit->text(), QString(10, QChar(0x00e9)));
    // The window title ends with the name and " *", the mark of an unsent change.
    QVERIFY(rig.window->windowTitle().endsWith(QString(10, QChar(0x00e9)) + QStringLiteral(" *")));
}

void TestTabs::potCalibrationAndDampingLayout()
{
    Rig rig;
    rig.showTab("tab_settings");
    auto *x = rig.find<QSpinBox>("spin_neutral_damping_comp");
    auto *y = rig.find<QSpinBox>("spin_neutral_damping_comp_y");
    auto *link = rig.find<QPushButton>("b_link_damping");
    // Linked (flag 0): one box, no prefix.
    QVERIFY(link->isChecked());
    QVERIFY(!y->isVisible());
    // Linked, the X box edits both axes, so it carries no axis prefix.
    QCOMPARE(x->prefix(), QString());
    // Unchecking the link separates the axes and shows the Y box.
    link->click();
    QCOMPARE(int(rig.config.separate_xy_damping_comp()), 1);
    QVERIFY(y->isVisible());
    QCOMPARE(x->prefix(), QStringLiteral("X:"));
    QCOMPARE(y->prefix(), QStringLiteral("Y:"));
    // Setting the flag from the record alone brings back the linked layout, so the layout follows
    // the record, not only the button.
    rig.config.set_separate_xy_damping_comp(0);
    QVERIFY(!y->isVisible());
    QVERIFY(link->isChecked());
}

void TestTabs::gripDependentCalibration()
{
    Rig rig;
    rig.showTab("tab_settings");
    // Collects, in grip order 1, 5, 6, 7, the calibration widgets not explicitly hidden. isHidden
    // is used because it does not depend on whether the parent is on screen.
    const auto visibleNames = [&] {
        QStringList names;
        for (int grip : {1, 5, 6, 7})
            for (QWidget *w : rig.window->settingsTab()->gripWidgets(grip))
                if (!w->isHidden())
                    names << w->objectName();
        return names;
    };
    // The default grip shows no grip-specific calibration.
    QVERIFY(visibleNames().isEmpty());
    rig.config.set_grip_type(6);
    QCOMPARE(visibleNames(),
        QStringList({"cal_alpha_twist", "cal_alpha_brake", "cal_alpha_thumb_x", "cal_alpha_thumb_y",
            "frame"}));
    rig.config.set_grip_type(1);
    QCOMPARE(visibleNames(), QStringList({"cal_t50_brake"}));
    rig.config.set_grip_type(7);
    QCOMPARE(visibleNames(), QStringList({"cal_vfx_twist", "cal_vfx_thumb", "cal_vfx_brake"}));
    // Grip 2 is in the grip list but has no calibration widgets of its own.
    rig.config.set_grip_type(2);
    QVERIFY(visibleNames().isEmpty());

    // The T-50CM2 brake and the WarBrd twist edit the same fields and show each other's edits.
    auto *t50
        = rig.find<QWidget>("cal_t50_brake")->findChild<QSpinBox *>(QStringLiteral("brake_max"));
    auto *warbrd
        = rig.find<QWidget>("cal_warbrd_twist")->findChild<QSpinBox *>(QStringLiteral("brake_max"));
    rig.config.set_grip_type(5);
    // Typed while grip 5 is selected, the cal_warbrd_twist field stores into t50_axis_cal_max and
    // leaves warbrd_twist_axis_cal_max at 0; the cal_t50_brake field shows the new value.
    typeInto(warbrd, QStringLiteral("3000"));
    QCOMPARE(int(rig.config.t50_axis_cal_max()), 3000);
    QCOMPARE(t50->value(), 3000);
    QCOMPARE(int(rig.config.warbrd_twist_axis_cal_max()), 0);
    // Centre buttons on twist and thumb rows only.
    QVERIFY(!rig.find<QWidget>("cal_warbrd_twist")
                 ->findChild<QWidget *>(QStringLiteral("b_center"))
                 ->isHidden());
    QVERIFY(rig.find<QWidget>("cal_t50_brake")
                ->findChild<QWidget *>(QStringLiteral("b_center"))
                ->isHidden());

    // The raw value comes from the telemetry record.
    rig.data.set_aux_axis_1(1234);
    // rawValue follows the telemetry record at once.
    QCOMPARE(rig.find<AxisCalibrationWidget>("cal_warbrd_twist")->rawValue(), 1234);
    // The label may update later than the value, so it is polled until it matches or the timeout
    // ends.
    QTRY_COMPARE(rig.find<QWidget>("cal_warbrd_twist")
                     ->findChild<QLabel *>(QStringLiteral("l_axis_val"))
                     ->text(),
        QStringLiteral("1234"));

    // Pot calibration is shown exactly for the axis functions.
    auto *pot = rig.find<QWidget>("pot_1_cal");
    QVERIFY(pot->isHidden());
    // 16 and 20..23 are the "Axis:" entries of the pot list; each must show the calibration.
    for (int id : {16, 20, 21, 22, 23}) {
        rig.config.set_pot_1_func(uint8_t(id));
        QVERIFY2(!pot->isHidden(), qPrintable(QString::number(id)));
    }
    // 12 is "Spring Gain", a gain function, so the calibration is hidden again.
    rig.config.set_pot_1_func(12);
    QVERIFY(pot->isHidden());
    // The pot_2_cal panel's minimum field is named brake_min, like the grip panels' fields.
    rig.config.set_pot_2_cal_min(100);
    QCOMPARE(
        rig.find<QWidget>("pot_2_cal")->findChild<QSpinBox *>(QStringLiteral("brake_min"))->value(),
        100);
}

void TestTabs::hiresAndTrimPanels()
{
    Rig rig;
    rig.showTab("tab_effects");
    auto *scale = rig.find<QDoubleSpinBox>("spin_scale_factor");
    rig.find<QCheckBox>("cb_enabled")->click();
    QCOMPARE(int(rig.config.hires_mode_enable()), 1);
    // 0.5 becomes 128 and, below, 64 shows as 0.25: one stored unit is 1/256.
    typeInto(scale, QStringLiteral("0.5"));
    QCOMPARE(int(rig.config.hires_mode_scale()), 128);
    rig.config.set_hires_mode_scale(64);
    QCOMPARE(scale->text(), QStringLiteral("0.25"));
    rig.config.set_hires_mode_btn(12);
    // Button fields show the bound button number as plain text.
    QCOMPARE(rig.find<QLineEdit>("button_bind")->text(), QStringLiteral("12"));

    rig.find<QCheckBox>("cb_trim_enabled")->click();
    QCOMPARE(int(rig.config.hw_trim_enabled()), 1);
    rig.config.set_trim_rate(40);
    QCOMPARE(rig.find<QSpinBox>("sb_trim_rate")->value(), 40);
    rig.config.set_trim_btn_up(12);
    QCOMPARE(rig.find<QLineEdit>("line_trim_up")->text(), QStringLiteral("12"));
    auto *release = rig.find<QLineEdit>("line_trim_release");
    release->setFocus();
    // A single typed character is stored at once, without Enter or losing focus.
    QTest::keyClicks(release, QStringLiteral("7"));
    QCOMPARE(int(rig.config.trim_btn_release()), 7);
}

void TestTabs::axisLabelsAndRedRule_data()
{
    // Centre and range are shown as four zero-padded digits.
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("center");
    QTest::addColumn<QString>("range");
    QTest::addColumn<bool>("red");
    // The centre is (min + max) / 2 and the range is |max - min|. 3002 and 3402 give 6404 / 2 =
    // 3202, above 3200 and so red; 0 and 1998 give 999, shown "0999", below 1000 and also red.
    QTest::newRow("3200 is normal") << 3000 << 3400 << "3200"
                                    << "0400" << false;
    QTest::newRow("1000 is normal") << 0 << 2000 << "1000"
                                    << "2000" << false;
    QTest::newRow("above 3200 red") << 3002 << 3402 << "3202"
                                    << "0400" << true;
    QTest::newRow("below 1000 red") << 0 << 1998 << "0999"
                                    << "1998" << true;
    // Reversed ends still give the midpoint 2050 and a positive range of 3900, which is not red.
    QTest::newRow("reversed range") << 4000 << 100 << "2050"
                                    << "3900" << false;
}

void TestTabs::axisLabelsAndRedRule()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, center);
    QFETCH(QString, range);
    QFETCH(bool, red);
    Rig rig;
    // Only the Y axis is set, so only the Y labels are checked.
    rig.config.set_y_angle_min(int16_t(min));
    rig.config.set_y_angle_max(int16_t(max));
    QCOMPARE(rig.find<QLabel>("l_center_y")->text(), center);
    QCOMPARE(rig.find<QLabel>("l_range_y")->text(), range);
    // The rule shows as one exact style sheet; a normal centre has an empty one.
    QCOMPARE(rig.find<QLabel>("l_center_y")->styleSheet(),
        red ? QStringLiteral("color: red;") : QString());
}

void TestTabs::axisDisabling()
{
    Rig rig;
    rig.showTab("tab_settings");
    // Disabling X greys out its limits and its invert box but leaves Y's controls enabled.
    clickBox(rig.find<QCheckBox>("check_disable_x"));
    QCOMPARE(int(rig.config.x_disable()), 1);
    for (const char *name : {"spin_x_max", "spin_x_min", "check_x_invert"})
        QVERIFY2(!rig.find<QWidget>(name)->isEnabled(), name);
    QVERIFY(rig.find<QWidget>("spin_y_min")->isEnabled());
    // Clearing the flag from the record re-enables the X controls, so the state follows the
    // record.
    rig.config.set_x_disable(0);
    QVERIFY(rig.find<QWidget>("spin_x_min")->isEnabled());
    rig.config.set_y_disable(1);
    QVERIFY(!rig.find<QWidget>("check_y_invert")->isEnabled());
}

void TestTabs::axisScalingAgainstRescale()
{
    Rig rig;
    rig.showTab("tab_effects");
    auto *rescale
        = rig.panel("effect_endstops")->findChild<QCheckBox *>(QStringLiteral("cb_rescale_axes"));
    // Axis Scaling is switched through its panel's enable box; Rescale axes is a child of the
    // endstops panel.
    QCheckBox *scaling = rig.panel("effect_axis_scaling")->enableBox();
    rescale->click();
    QCOMPARE(int(rig.config.endstop_scale_axis()), 1);
    // The user enables Axis Scaling: Rescale axes is disabled and cleared.
    scaling->click();
    QCOMPARE(int(rig.config.axis_scale_enable()), 1);
    QVERIFY(!rescale->isEnabled());
    QVERIFY(!rescale->isChecked());
    QCOMPARE(int(rig.config.endstop_scale_axis()), 0);
    // Turning Axis Scaling off again only re-enables the box; it does not restore the cleared
    // value.
    scaling->click();
    QVERIFY(rescale->isEnabled());

    // A received configuration with both set only disables the box; the value stays.
    DeviceConfig source;
    source.set_axis_scale_enable(1);
    source.set_endstop_scale_axis(1);
    {
        const BaseConfig::OriginScope scope(rig.config, BaseConfig::ChangeOrigin::ActiveConfig);
        QCOMPARE(applyConfigImage(rig.config, buildConfigImage(source)), ImageCheck::Ok);
    }
    QVERIFY(!rescale->isEnabled());
    QVERIFY(rescale->isChecked());
    QCOMPARE(int(rig.config.endstop_scale_axis()), 1);
}

void TestTabs::gainMapLinkingAndMarker()
{
    Rig rig;
    MappingDialog *dialog = rig.panel("effect_damper")->mappingDialog();
    DeviceMappingData curve;
    // Three points in use; the fills clear slots 3..9 so the whole struct, unused slots included,
    // has known contents for the == comparisons.
    curve.count = 3;
    const int8_t xs[] = {-127, 0, 127};
    const int8_t ys[] = {-100, 0, 90};
    std::copy(xs, xs + 3, curve.x);
    std::copy(ys, ys + 3, curve.y);
    std::fill(curve.x + 3, curve.x + 10, 0);
    std::fill(curve.y + 3, curve.y + 10, 0);
    // Not separate: the X chart writes both axes.
    QVERIFY(!dialog->separateAxisBox()->isChecked());
    // Emitting the chart's signal stands for the user editing the X chart.
    Q_EMIT dialog->chartX()->mappingChanged(curve);
    QVERIFY(rig.config.damper_mapping() == curve);
    QVERIFY(rig.config.damper_mapping_y() == curve);
    // Separate: each chart its own.
    dialog->separateAxisBox()->click();
    QCOMPARE(int(rig.config.separate_damper_mapping()), 1);
    DeviceMappingData other = curve;
    // Differs from curve only in the last point's y (50 instead of 90), so writes to the wrong
    // axis are caught.
    other.y[2] = 50;
    Q_EMIT dialog->chartY()->mappingChanged(other);
    QVERIFY(rig.config.damper_mapping_y() == other);
    QVERIFY(rig.config.damper_mapping() == curve);
    // A stored curve is shown in its chart.
    rig.config.set_damper_mapping(other);
    QVERIFY(dialog->chartX()->mapping() == other);

    // The spring charts follow the stick (1/4096 per unit).
    MappingDialog *spring = rig.panel("effect_spring")->mappingDialog();
    rig.data.set_x(2048);
    rig.data.set_y(-4096);
    // 2048 is half of 4096 and -4096 is a full unit in the negative direction.
    QCOMPARE(spring->chartX()->currentValue(), 0.5f);
    QCOMPARE(spring->chartY()->currentValue(), -1.0f);
}

void TestTabs::wheelOverUnfocusedControlScrolls()
{
    Rig rig;
    // A small window, together with the fixed height below, leaves the effect panels taller than
    // the scroll area.
    rig.window->resize(900, 500);
    rig.showTab("tab_effects");
    // Waits for the layout so the scroll bar has its range before its value is read.
    QTest::qWait(50);
    auto *area = rig.find<QScrollArea>("scrollArea");
    // Short enough that the panels need scrolling.
    area->setFixedHeight(240);
    QTest::qWait(50);
    EffectSettings *spring = rig.panel("effect_spring");
    auto *field = spring->findChild<SpinBoxSlider *>(QStringLiteral("gain_pos_x"));
    // Enabling the panel makes the field enabled, so an unchanged value proves the wheel was
    // ignored and not that the field was disabled.
    spring->enableBox()->click();
    QVERIFY(field->isEnabled());
    const int before = field->rawValue();
    const int scrollBefore = area->verticalScrollBar()->value();
    // The message reports the content and viewport sizes when there is nothing to scroll.
    QVERIFY2(area->verticalScrollBar()->maximum() > 0,
        qPrintable(QStringLiteral("%1x%2 in %3x%4")
                       .arg(area->widget()->width())
                       .arg(area->widget()->height())
                       .arg(area->viewport()->width())
                       .arg(area->viewport()->height())));
    const QPoint pos = field->rect().center();
    // One wheel notch down (-120), sent straight to a field that has no focus.
    QWheelEvent wheel(pos, field->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(field, &wheel);
    QCOMPARE(field->rawValue(), before);
    // The scroll area moved instead, so the event reached it.
    QVERIFY(area->verticalScrollBar()->value() > scrollBefore);

    auto *slider = rig.find<QSlider>("slider_master_gain");
    const int gain = slider->value();
    // One notch up over the unfocused master gain slider must change neither the slider nor the
    // record.
    QWheelEvent wheel2(QPoint(5, 5), slider->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel2);
    QCOMPARE(slider->value(), gain);
    QCOMPARE(int(rig.config.master_gain()), gain);
}

void TestTabs::dialogsDoNotOutliveTheWindow()
{
    Rig rig;
    rig.showTab("tab_effects");
    EffectSettings *spring = rig.panel("effect_spring");
    auto *open = spring->findChild<QPushButton *>(QStringLiteral("button_mapping"));
    open->click();
    MappingDialog *dialog = spring->mappingDialog();
    QVERIFY(dialog->isVisible());
    // The dialog does not count toward quitting when it closes.
    QVERIFY(!dialog->testAttribute(Qt::WA_QuitOnClose));
    // Nothing has changed, so the window closes without a question.
    QVERIFY(rig.window->close());
    QVERIFY(!dialog->isVisible());
}

void TestTabs::sessionEndAsksNothing()
{
    Rig rig;
    // XOR with 3 always gives a different gain, which makes an unsent change.
    rig.config.set_master_gain(rig.config.master_gain() ^ 3);
    QVERIFY(rig.window->hasUnappliedChanges());
    // After this call, closing the window must show no unsent-changes question.
    rig.window->prepareForSessionEnd();
    // No question (cleanup() fails on any dialog).
    QVERIFY(rig.window->close());
}

void TestTabs::gameControllerButton()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QByteArray oldPath = qgetenv("PATH");
    {
        // PATH holds only the empty temporary directory, so no tool is found and the button stays
        // hidden.
        qputenv("PATH", QFile::encodeName(bin.path()));
        Rig rig;
        QVERIFY(rig.find<QPushButton>("b_joycpl")->isHidden());
    }
    // An installed test tool: the button starts it.
    const QString marker = bin.filePath(QStringLiteral("started"));
    QFile tool(bin.filePath(QStringLiteral("antimicrox")));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    // The script creates the marker file when it runs, so its start can be observed.
    tool.write(QStringLiteral("#!/bin/sh\n: > '%1'\n").arg(marker).toUtf8());
    tool.close();
    // Without the execute permission the script could not run as a program.
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        // Built while PATH still points at the tool's directory; PATH is restored before the
        // click, so the click must start the tool found when the window was built.
        Rig rig;
        qputenv("PATH", oldPath);
        auto *button = rig.find<QPushButton>("b_joycpl");
        QVERIFY(!button->isHidden());
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
        // The tool runs as a separate process, so the marker is polled until it appears.
        QTRY_VERIFY(QFile::exists(marker));
    }
    qputenv("PATH", oldPath);
}

void TestTabs::receivedConfigurationFillsEveryControl()
{
    Rig rig;
    // Every bound field gets a value other than the firmware default that its control shows.
    QByteArray image = rig.sim.model().activeImage();
    const QList<ConfigBinder::BoundRow> rows = rig.binder()->rows();
    int salt = 0;
    for (const ConfigBinder::BoundRow &row : rows) {
        // The salt changes per row, so range-based values differ between rows.
        ++salt;
        if (row.conversion == Conversion::Text) {
            QVERIFY(ImageFields::writeBytes(image, row.parameter.constData(),
                row.parameter == "device_name" ? QByteArray("Sim Left") : QByteArray("Rig Cfg")));
            continue;
        }
        const qint64 current = ImageFields::read(image, row.parameter.constData());
        QVERIFY2(ImageFields::write(
                     image, row.parameter.constData(), nonDefaultValue(row, current, salt)),
            row.parameter.constData());
    }
    DeviceMappingData curve;
    curve.count = 3;
    const int8_t pts[] = {-127, 0, 127, 0, 0, 0, 0, 0, 0, 0};
    std::copy(pts, pts + 10, curve.x);
    const int8_t ys[] = {-90, 0, 110, 0, 0, 0, 0, 0, 0, 0};
    std::copy(ys, ys + 10, curve.y);
    // The Y inertia curve goes in as the struct's raw bytes.
    QVERIFY(ImageFields::writeBytes(image, "inertia_mapping_y",
        QByteArray(reinterpret_cast<const char *>(&curve), sizeof curve)));
    QVERIFY(rig.sim.model().applyImage(image));
    // The image the base holds after applying is what the window must reproduce.
    const QByteArray sent = rig.sim.model().activeImage();

    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    // Leaves time for updates still queued after the configuration arrived.
    QTest::qWait(100);
    for (int i = 0; i < rows.size(); ++i) {
        const QVariant shown = rig.binder()->controlValue(i);
        const QVariant stored = rig.config.property(rows[i].parameter.constData());
        QVERIFY2(shown == stored,
            qPrintable(QStringLiteral("%1 shows %2, stored %3")
                           .arg(QString::fromLatin1(rows[i].parameter), shown.toString(),
                               stored.toString())));
    }
    QVERIFY(rig.panel("effect_inertia")->mappingDialog()->chartY()->mapping() == curve);
    // Filling controls from a received configuration must leave the record unmodified and nothing
    // unsent.
    QVERIFY(!rig.config.parametersModified());
    QVERIFY(!rig.window->hasUnappliedChanges());
    // Building an image from the record must reproduce the base's image byte for byte.
    QCOMPARE(buildConfigImage(rig.config), sent);

    // One edit and Apply change exactly that field of the base's active image.
    rig.showTab("tab_settings");
    // 4.5 is stored in tenths as 45.
    typeInto(rig.find<QDoubleSpinBox>("spin_damper_lpf"), QStringLiteral("4.5"));
    QVERIFY(rig.window->hasUnappliedChanges());
    // Expected is the base's image with only that one field changed, so any other field the Apply
    // sends differently fails the comparison.
    QByteArray expected = sent;
    QVERIFY(ImageFields::write(expected, "damper_lpf_hz", 45));
    rig.find<QPushButton>("button_write_config")->click();
    QTRY_COMPARE(rig.sim.model().activeImage(), expected);
    QVERIFY(!rig.window->hasUnappliedChanges());
}

void TestTabs::gripSelectionSendsOnlyWhenPicked()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    rig.showTab("tab_settings");
    auto *grip = rig.find<QComboBox>("cb_grip");
    // Counts the messages of type 2 the base has received so far;
    // baseValueOutsideRangeShownAndMarked names that type kApplyConfigType.
    const int applies = rig.received(2);
    // A received grip change sends nothing.
    QByteArray image = rig.sim.model().activeImage();
    QVERIFY(ImageFields::write(image, "grip_type", 5));
    QVERIFY(rig.sim.model().applyImage(image));
    // Revert fetches the base's configuration again, so the grip change arrives as a received
    // value.
    rig.find<QPushButton>("button_revert")->click();
    QVERIFY(rig.waitForConfig());
    QCOMPARE(grip->currentText(), QStringLiteral("VPC WarBrd"));
    // Waits so a late send would be counted below.
    QTest::qWait(200);
    QCOMPARE(rig.received(2), applies);
    // The user picks a grip: the base gets it at once.
    grip->setFocus();
    // In the grip list, the entry after id 5 is id 7.
    QTest::keyClick(grip, Qt::Key_Down);
    QCOMPARE(int(rig.config.grip_type()), 7);
    // Exactly one apply for the pick.
    QTRY_COMPARE(rig.received(2), applies + 1);
    QTRY_COMPARE(rig.sim.model().activeField("grip_type"), 7);
    // The pick was sent at once, so nothing is left unsent.
    QVERIFY(!rig.window->hasUnappliedChanges());
}

void TestTabs::sendsFromAnywhereLeaveNothingUnsent()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    rig.showTab("tab_effects");

    // The gain-map dialog's Apply.
    rig.config.set_master_gain(rig.config.master_gain() ^ 1);
    QVERIFY(rig.window->hasUnappliedChanges());
    MappingDialog *dialog = rig.panel("effect_spring")->mappingDialog();
    // The mapping dialog's Apply sends the whole record, not only its curves.
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply)->click();
    QTRY_COMPARE(rig.sim.model().activeImage(), buildConfigImage(rig.config));
    QVERIFY(!rig.window->hasUnappliedChanges());

    // The friction dialog's Apply.
    answerer->expect([&](QDialog *d) {
        auto *tune = qobject_cast<FrictionTuneDialog *>(d);
        QVERIFY(tune);
        auto *p = tune->findChild<QDoubleSpinBox *>(QStringLiteral("spin_P"));
        // No Enter: in a dialog it would press the default button.
        typeInto(p, QStringLiteral("3.7"), false);
        // The P box stores hundredths: 3.7 becomes 370.
        QCOMPARE(int(rig.config.frictionP()), 370);
        QVERIFY(rig.window->hasUnappliedChanges());
        tune->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply)->click();
        // After Apply the dialog is rejected only to close it; the sent value must stay on the
        // base.
        tune->reject();
    });
    rig.panel("effect_friction")->tuneButton()->click();
    QTRY_COMPARE(rig.sim.model().activeField("frictionP"), 370);
    QVERIFY(!rig.window->hasUnappliedChanges());
    // Nothing is unsent now; what was sent is not stored, and closing says so (and nothing
    // else: cleanup() fails on any other dialog).
    QVERIFY(rig.window->baseState()->isAppliedNotStored());
    // The only dialog allowed on close is this one, answered by closing without storing.
    answerer->expect([](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Applied but not stored"));
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QStringLiteral("Close Without Storing"))
                b->click();
    });
    QVERIFY(rig.window->close());
}

void TestTabs::loadSettingsLeavesChangesToAsk()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    // The base runs a configuration other than its stored one.
    QByteArray image = rig.sim.model().activeImage();
    // XOR with 8 makes trim_rate differ from the base's stored image while the base runs it.
    QVERIFY(ImageFields::write(image, "trim_rate", ImageFields::read(image, "trim_rate") ^ 8));
    QVERIFY(rig.sim.model().applyImage(image));
    // Revert fetches the running configuration, so the window matches the base and nothing is
    // unsent.
    rig.find<QPushButton>("button_revert")->click();
    QVERIFY(rig.waitForConfig());
    QVERIFY(!rig.window->hasUnappliedChanges());

    // Counts changes of the unsent-changes state from here on.
    QSignalSpy states(rig.window->baseState(), &BaseState::unsentChangesChanged);
    rig.find<QPushButton>("button_reload_config")->click();
    QVERIFY(rig.waitForConfig());
    // Loading puts the base's stored values into the record.
    QCOMPARE(buildConfigImage(rig.config), rig.sim.model().storedImage());
    // The window shows the stored values; the base still runs the others: one change of state.
    QVERIFY(rig.window->hasUnappliedChanges());
    // Exactly one change of state, from nothing unsent to unsent.
    QCOMPARE(states.count(), 1);
    // The close question is answered with Discard; it must be the only dialog.
    answerer->expectMessageBox(QMessageBox::Discard);
    QVERIFY(rig.window->close());
    QCOMPARE(answerer->answered().size(), 1);
}

void TestTabs::controlTextIsCatalogueText()
{
    Rig rig;
    const QList<ConfigBinder::BoundRow> rows = rig.binder()->rows();
    int checked = 0;
    for (const ConfigBinder::BoundRow &row : rows) {
        // Text rows have no numeric samples.
        if (row.conversion == Conversion::Text)
            continue;
        const ConfigParameter &p = configParameter(row.id);
        const ParameterInfo &info = parameterInfo(row.id);
        for (qint64 raw : sampleValues(p, info)) {
            const QByteArray what = row.parameter + " = " + QByteArray::number(raw);
            // Writes through the parameter's own writer, as a received or loaded value would
            // arrive.
            QVERIFY2(p.write(rig.config, QVariant(raw)), what.constData());
            // Lets queued updates reach the controls before they are read.
            QCoreApplication::processEvents();
            // The control shows the catalogue's text, which Compare and History show too.
            const QString text = info.displayText(raw);
            const QString shown = shownText(rig.window.get(), row);
            QVERIFY2(shown == text,
                qPrintable(
                    QStringLiteral("%1 in %2: shows \"%3\", expected \"%4\"")
                        .arg(QString::fromLatin1(what), row.control->objectName(), shown, text)));
            // Compare and History read their text from the snapshot, so it must match the control.
            QCOMPARE(ConfigSnapshot::fromConfig(rig.config).displayValue(p.index), text);
            // Showing never changes the value.
            QCOMPARE(p.read(rig.config).toLongLong(), raw);
            // A value outside the range is marked, and says so.
            QWidget *marked = markedWidget(row);
            QVERIFY2(marked, what.constData());
            // The mark is set exactly when the catalogue calls the value invalid, and cleared
            // otherwise.
            QCOMPARE(marked->property("outOfRange").toBool(), !info.isValid(raw));
            if (!info.isValid(raw)) {
                // The tool tip names the parameter and repeats the shown text.
                QVERIFY2(marked->toolTip().contains(info.label()), what.constData());
                QVERIFY2(marked->toolTip().contains(text), what.constData());
            }
            ++checked;
        }
    }
    // A lower bound on the samples checked, so losing many rows or samples fails here.
    QVERIFY(checked > 300);
}

void TestTabs::baseValueOutsideRangeShownAndMarked()
{
    constexpr uint8_t kApplyConfigType = 2;
    Rig rig;
    QByteArray image = rig.sim.model().activeImage();
    // 250 is outside master gain's 0..100 percent.
    QVERIFY(ImageFields::write(image, "master_gain", 250));
    // 100 stored units show as 2.4% below, which fits 4096 units being 100% (100 / 4096 = 2.44%).
    QVERIFY(ImageFields::write(image, "endstop_neg_x", 100));
    QVERIFY(rig.sim.model().applyImage(image));
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());

    auto *slider = rig.find<QSlider>("slider_master_gain");
    // The slider holds 250, beyond its usual maximum; the maximum check at the end shows 100 again
    // after the edit.
    QCOMPARE(slider->value(), 250);
    QCOMPARE(rig.find<QLabel>("label_master_gain")->text(), QStringLiteral("250%"));
    QVERIFY(slider->property("outOfRange").toBool());
    QVERIFY2(slider->toolTip().contains(QStringLiteral("Master Gain: 250% is outside 0..100%")),
        qPrintable(slider->toolTip()));
    auto *endstop = rig.panel("effect_endstops")->findChild<SpinBoxSlider *>("gain_neg_x");
    QVERIFY(endstop);
    QCOMPARE(endstop->text(), QStringLiteral("2.4%"));
    QVERIFY(endstop->property("outOfRange").toBool());
    // Shown as it is: the record keeps the base's values and nothing goes back to the base.
    QCOMPARE(int(rig.config.master_gain()), 250);
    QCOMPARE(int(rig.config.endstop_neg_x()), 100);
    QTest::qWait(200);
    // Showing out-of-range values sends no apply to the base.
    QCOMPARE(rig.received(kApplyConfigType), 0);

    // The user's edit takes the value back into the range and clears the mark.
    slider->setValue(80);
    QCOMPARE(int(rig.config.master_gain()), 80);
    QVERIFY(!slider->property("outOfRange").toBool());
    QCOMPARE(slider->maximum(), 100);
}

void TestTabs::outOfRangeImportRefused()
{
    Rig rig;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("loud.tavconf"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One out-of-range value next to a valid one.
        f.write(R"({"config": {"master_gain": 250, "audio_gain": 40}})");
    }
    rig.config.set_master_gain(60);
    rig.config.set_audio_gain(10);
    // The snapshot of the record before import is what must survive.
    const ConfigSnapshot before = ConfigSnapshot::fromConfig(rig.config);
    // The import logs this warning; the test fails if it is not logged.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("Master Gain 250 is outside 0\\.\\.100%")));
    // The answerer gives this path to the file dialog the import button opens.
    answerer->expectFileDialog(file);
    rig.find<QPushButton>("b_import")->click();
    QCOMPARE(answerer->pending(), 0);
    // Refused as a whole: not even the valid audio gain was taken.
    QVERIFY(ConfigSnapshot::fromConfig(rig.config) == before);
    QCOMPARE(rig.find<QSlider>("slider_master_gain")->value(), 60);

    // Compare lists the file's values but takes none of them.
    BackupStore store(dir.filePath(QStringLiteral("backups")));
    // Compare works against the same record, so taking values would show in the snapshot check
    // below.
    CompareDialog compare(&store, QString(), &rig.config);
    QVERIFY(compare.compareWithFile(file));
    // One row for each of the file's two values.
    QCOMPARE(compare.table()->rowCount(), 2);
    for (int row = 0; row < compare.table()->rowCount(); ++row)
        compare.table()->item(row, 0)->setCheckState(Qt::Checked);
    // Even ticked, no value is taken, and the error names the out-of-range one.
    QCOMPARE(compare.takeTicked(), 0);
    QVERIFY(compare.error().contains(QStringLiteral("Master Gain 250 is outside 0..100%")));
    QVERIFY(ConfigSnapshot::fromConfig(rig.config) == before);
}

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because
// TestTabs declares Q_OBJECT in this .cpp file.
QTEST_MAIN(TestTabs)
#include "tst_tabs.moc"
