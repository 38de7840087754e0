/*
 * Qt Test cases for small widgets: a zero-padded upper-case spin box, the collapsible section and
 * how it handles focus, the wrapping flow layout, label bindings that format signal values, and
 * the friction tuning dialog. Each slot builds its widgets on the stack, drives them with
 * simulated clicks and keys or direct slot calls, and compares the visible text or geometry.
 * initTestCase runs before every other slot: it fixes the locale so the expected strings match and
 * registers the configuration meta types. Each data-driven slot takes its rows from the matching
 * _data function.
 */
#include "deviceconfig.h"
#include "flowlayout.h"
#include "frictiontunedialog.h"
#include "paddedspinbox.h"
#include "section.h"
#include "signallabelbinding.h"
#include "signallabelbindingf.h"
#include "widgettesting.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace widgettest;

class TestSmallControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The C locale uses '.' as the decimal separator and no group separators, so expected
        // strings such as "2.50" and "12.34A" hold on any machine.
        QLocale::setDefault(QLocale::c());
        registerConfigMetaTypes();
    }

    void paddedSpinBox_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("product id") << 16 << 0x2050 << 0x2055 << 0x2050 << "2050";
        QTest::newRow("small hex") << 16 << 0 << 0x2055 << 0xA << "000A";
        QTest::newRow("upper case") << 16 << 0 << 0xFFFF << 0xabc << "0ABC";
        QTest::newRow("decimal") << 10 << 0 << 999 << 7 << "007";
    }

    void paddedSpinBox()
    {
        QFETCH(int, base);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(QString, text);
        PaddedSpinBox spin;
        spin.setDisplayIntegerBase(base);
        spin.setRange(minimum, maximum);
        spin.setValue(value);
        QCOMPARE(spin.text(), text);
        // The second comparison holds for every row: hex letters appear in upper case, as 0xabc
        // shows as "0ABC".
        QCOMPARE(spin.text(), spin.text().toUpper());
    }

    void sectionExpandsAndCollapses()
    {
        QWidget window;
        auto *outer = new QVBoxLayout(&window);
        auto *section = new Section(QStringLiteral("Advanced"), 20);
        outer->addWidget(section);
        auto *body = new QVBoxLayout;
        for (int i = 0; i < 3; ++i)
            body->addWidget(new QLabel(QStringLiteral("line %1").arg(i)));
        section->setBodyLayout(body);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QToolButton *header = section->headerButton();
        QCOMPARE(header->text(), QStringLiteral("Advanced"));
        QCOMPARE(header->arrowType(), Qt::RightArrow);
        QVERIFY(!header->isChecked());
        // A new section starts collapsed: the arrow points right, the header is unchecked and the
        // body area is held at zero height.
        QCOMPARE(section->bodyArea()->maximumHeight(), 0);
        QCOMPARE(section->bodyArea()->layout(), body);

        // This is taken before expanding because the opened body is expected to reach exactly its
        // layout's size hint.
        const int bodyHeight = body->sizeHint().height();
        QVERIFY(bodyHeight > 0);
        // ignoreMessage swallows the debug line the toggle logs, and the test fails if that line
        // never appears, so the click must really toggle.
        QTest::ignoreMessage(QtDebugMsg, "MV: toggle: isExpanded  true");
        QTest::mouseClick(header, Qt::LeftButton);
        QCOMPARE(header->arrowType(), Qt::DownArrow);
        QVERIFY(section->isExpanded());
        // QTRY_COMPARE polls while events run because the height does not change at the click; it
        // reaches its final value later.
        QTRY_COMPARE(section->bodyArea()->maximumHeight(), bodyHeight);
        QTRY_COMPARE(section->bodyArea()->height(), bodyHeight);

        QTest::ignoreMessage(QtDebugMsg, "MV: toggle: isExpanded  false");
        QTest::mouseClick(header, Qt::LeftButton);
        QCOMPARE(header->arrowType(), Qt::RightArrow);
        QVERIFY(!section->isExpanded());
        QTRY_COMPARE(section->bodyArea()->maximumHeight(), 0);
    }

    // Tabbing through a window must never reach a field of a collapsed section: a digit typed
    // there changed a value nobody could see.
    void collapsedSectionTakesNoFocus()
    {
        QWidget window;
        auto *outer = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        outer->addWidget(before);
        auto *section = new Section(QStringLiteral("Advanced"), 20);
        outer->addWidget(section);
        auto *body = new QVBoxLayout;
        auto *hidden = new QLineEdit;
        body->addWidget(hidden);
        section->setBodyLayout(body);
        auto *after = new QLineEdit(&window);
        outer->addWidget(after);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // This records the widget holding focus before each of six Tab presses, starting from the
        // first edit, so every widget reachable by tabbing in that span is collected.
        auto tabStops = [&] {
            QList<QWidget *> stops;
            before->setFocus();
            for (int i = 0; i < 6; ++i) {
                stops << QApplication::focusWidget();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            return stops;
        };
        QVERIFY(!tabStops().contains(hidden));
        // The collapsed body's edit is not visible relative to the window, and that keeps it out
        // of the Tab chain.
        QVERIFY(!hidden->isVisibleTo(&window));

        QTest::ignoreMessage(QtDebugMsg, "MV: toggle: isExpanded  true");
        // click() toggles just as the mouse click did, so the same debug line is expected.
        section->headerButton()->click();
        QVERIFY(hidden->isVisibleTo(&window));
        QVERIFY(tabStops().contains(hidden));

        // Collapsing while the body has the focus hands it to the header.
        hidden->setFocus();
        QVERIFY(hidden->hasFocus());
        QTest::ignoreMessage(QtDebugMsg, "MV: toggle: isExpanded  false");
        section->headerButton()->click();
        QVERIFY(!hidden->hasFocus());
        QCOMPARE(QApplication::focusWidget(), section->headerButton());
        QVERIFY(!tabStops().contains(hidden));
    }

    void flowLayoutEmpty()
    {
        QWidget host;
        // With no items only the top and bottom margins remain: 7 + 7 = 14.
        auto *flow = new FlowLayout(&host, 7, 3, 4);
        QCOMPARE(flow->heightForWidth(300), 14);
        QCOMPARE(flow->count(), 0);
        // Indexes out of range, negative ones included, return null.
        QCOMPARE(flow->itemAt(0), nullptr);
        QCOMPARE(flow->itemAt(-1), nullptr);
        QCOMPARE(flow->takeAt(0), nullptr);
        // An empty Qt::Orientations means the layout asks for no extra space in either direction.
        QCOMPARE(flow->expandingDirections(), Qt::Orientations());
        QVERIFY(flow->hasHeightForWidth());
    }

    void flowLayoutWraps_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("rows");
        // Three 100 x 30 items, margins 5, spacing 10.
        QTest::newRow("one row") << 400 << QList<int> {0, 0, 0};
        // At 250 wide the first two items end at 5 + 100 + 10 + 100 = 215, but a third would end
        // at 325, past 250 - 5, so it wraps.
        QTest::newRow("two rows") << 250 << QList<int> {0, 0, 1};
        // At 150 wide even the second item would end at 215, so each item gets its own row.
        QTest::newRow("one per row") << 150 << QList<int> {0, 1, 2};
        // Narrower than one item: each still goes on its own row, no empty rows.
        QTest::newRow("too narrow") << 50 << QList<int> {0, 1, 2};
    }

    void flowLayoutWraps()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, rows);
        QWidget host;
        auto *flow = new FlowLayout(&host, 5, 10, 10);
        QList<QWidget *> items;
        for (int i = 0; i < 3; ++i) {
            auto *w = new QWidget;
            w->setFixedSize(100, 30);
            flow->addWidget(w);
            items.append(w);
        }
        const int rowCount = rows.last() + 1;
        // The height is the top margin, 30 per row, 10 between rows and the bottom margin: two
        // rows give 5 + 60 + 10 + 5 = 80.
        QCOMPARE(flow->heightForWidth(width), 5 + rowCount * 30 + (rowCount - 1) * 10 + 5);
        flow->setGeometry(QRect(0, 0, width, 500));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(items[i]->geometry().top(), 5 + rows[i] * 40);
        QCOMPARE(items[0]->geometry().left(), 5);
        // Whatever the width, the minimum is the largest item plus both margins: 100 + 10 by 30 +
        // 10.
        QCOMPARE(flow->minimumSize(), QSize(110, 40));
        QCOMPARE(flow->sizeHint(), flow->minimumSize());
        // takeAt hands the layout item to the caller, who deletes it; deleting a widget item does
        // not delete the widget, which stays a child of host.
        QLayoutItem *taken = flow->takeAt(2);
        QVERIFY(taken);
        QCOMPARE(taken->widget(), items[2]);
        delete taken;
        QCOMPARE(flow->count(), 2);
    }

    void labelBinding()
    {
        QLabel label;
        SignalLabelBinding binding(QStringLiteral("x"), &label);
        QCOMPARE(binding.propertyName(), QStringLiteral("x"));
        // Integers are zero-padded to at least four characters: 7 shows as "0007", -7 as "-007"
        // with the sign taking one place, and 65535 needs five characters and is not cut.
        binding.valueChanged(7);
        QCOMPARE(label.text(), QStringLiteral("0007"));
        binding.valueChanged(int16_t(-7));
        QCOMPARE(label.text(), QStringLiteral("-007"));
        binding.valueChanged(uint16_t(65535));
        QCOMPARE(label.text(), QStringLiteral("65535"));

        // The debug grid finds the slot by the property's type name.
        const QMetaObject *mo = binding.metaObject();
        // Slots are looked up by their normalized signature text, so each integer type name must
        // have its own overload; there is no float overload.
        for (const char *type : {"int", "int16_t", "uint16_t"}) {
            const QByteArray signature = QByteArray("valueChanged(") + type + ")";
            QVERIFY2(mo->indexOfSlot(QMetaObject::normalizedSignature(signature)) >= 0,
                signature.constData());
        }
        QCOMPARE(mo->indexOfSlot("valueChanged(float)"), -1);

        // A binding without a label must accept values; nothing is compared, so the call only has
        // to return.
        SignalLabelBinding unbound(QStringLiteral("y"), nullptr);
        unbound.valueChanged(3);
    }

    void labelBindingScaled_data()
    {
        // The rows expect the scaled value padded with spaces to five characters before the
        // suffix, with the number of decimals chosen from the scale: 0.01 gives two, 0.1 and
        // 0.024420025 give one, and 1 and 0 give none.
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("hundredths") << 0.01f << "A" << 2 << 1234 << "12.34A";
        QTest::newRow("whole") << 1.0f << "V" << 0 << 5 << "    5V";
        QTest::newRow("tenths") << 0.1f << QString::fromUtf8("\u00b0C") << 1 << 253
                                << QString::fromUtf8(" 25.3\u00b0C");
        // 4095 × 0.024420025 ≈ 100.0, so the top raw value reads as "100.0%".
        QTest::newRow("percent of 4096") << 0.024420025f << "%" << 1 << 4095 << "100.0%";
        // A zero scale shows every value as 0, so 9 becomes "    0x".
        QTest::newRow("zero scale") << 0.0f << "x" << 0 << 9 << "    0x";
    }

    void labelBindingScaled()
    {
        QFETCH(float, scale);
        QFETCH(QString, suffix);
        QFETCH(int, decimals);
        QFETCH(int, value);
        QFETCH(QString, text);
        QLabel label;
        SignalLabelBindingF binding(QStringLiteral("v"), &label, scale, suffix);
        QCOMPARE(binding.decimals(), decimals);
        binding.valueChanged(value);
        QCOMPARE(label.text(), text);
        // Through the base class's typed slot as well.
        QVERIFY(
            QMetaObject::invokeMethod(&binding, "valueChanged", Q_ARG(int16_t, int16_t(value))));
        QCOMPARE(label.text(), text);
    }

    void frictionDialogEdits()
    {
        DeviceConfig config;
        config.set_frictionI(250);
        // The flag is cleared here so the later checks can tell whether opening the dialog or
        // typing set it.
        config.setParametersModified(false);
        FrictionTuneDialog dialog(&config);
        auto *spinP = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("spin_P"));
        auto *spinI = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("spin_I"));
        QVERIFY(spinP && spinI);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Friction PID Tune"));
        QCOMPARE(spinI->text(), QStringLiteral("2.50"));
        QVERIFY(!config.parametersModified());

        QVERIFY(showActive(&dialog));
        QSignalSpy apply(&dialog, &TuneDialog::apply);
        QSignalSpy changedI(&config, &DeviceConfig::frictionIChanged);
        // The value already stored: nothing is written.
        spinI->setFocus();
        spinI->findChild<QLineEdit *>()->selectAll();
        // Enter with the stored value still emits apply (counted below), but no change signal
        // fires and the modified flag stays clear.
        QTest::keyClicks(spinI, QStringLiteral("2.50"));
        QTest::keyClick(spinI, Qt::Key_Return);
        QCOMPARE(changedI.count(), 0);
        QVERIFY(!config.parametersModified());

        spinP->setFocus();
        spinP->findChild<QLineEdit *>()->selectAll();
        QTest::keyClicks(spinP, QStringLiteral("2.5"));
        QTest::keyClick(spinP, Qt::Key_Return);
        // The typed 2.5 is stored as 250 hundredths, and that change sets the modified flag.
        QCOMPARE(config.frictionP(), uint16_t(250));
        QVERIFY(config.parametersModified());

        // Enter in a field applies and keeps the dialog open.
        QCOMPARE(apply.count(), 2);
        QVERIFY(dialog.isVisible());
        auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(box->button(QDialogButtonBox::Apply), Qt::LeftButton);
        // The Apply button emits apply a third time, after the two Enter presses, and the dialog
        // stays open; Close hides it with a Rejected result.
        QCOMPARE(apply.count(), 3);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(box->button(QDialogButtonBox::Close), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Every stored value shows as hundredths and is never written back, including values
    // above 655.00 that a 655-maximum box would have clamped.
    void frictionDialogShowsEveryValue()
    {
        // Debug output is turned off for the 65536-value loop; the empty rules at the end restore
        // the defaults.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        DeviceConfig config;
        FrictionTuneDialog dialog(&config);
        auto *spinD = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("spin_D"));
        QSignalSpy changed(&config, &DeviceConfig::frictionDChanged);
        for (int v = 65535; v >= 0; --v) {
            config.set_frictionD(uint16_t(v));
            // Plain ifs with QFAIL let each failure message name the stored value v.
            if (config.frictionD() != v)
                QFAIL(qPrintable(QStringLiteral("%1 became %2").arg(v).arg(config.frictionD())));
            // The expected hundredths text: 65535 gives "655.35" and 7 gives "0.07".
            const QString expected = QString::asprintf("%d.%02d", v / 100, v % 100);
            if (spinD->text() != expected)
                QFAIL(qPrintable(QStringLiteral("%1 shows %2").arg(v).arg(spinD->text())));
            // Converting the displayed double back must give exactly v, so no value drifts by one
            // through floating-point rounding.
            if (FrictionTuneDialog::hundredthsFromValue(spinD->value()) != v)
                QFAIL(qPrintable(QStringLiteral("%1 reads back differently").arg(v)));
        }
        // One signal per value set here, none from the dialog.
        QCOMPARE(changed.count(), 65536);
        QLoggingCategory::setFilterRules(QString());
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots in declaration order,
// initTestCase first.
QTEST_MAIN(TestSmallControls)
#include "tst_smallcontrols.moc"
