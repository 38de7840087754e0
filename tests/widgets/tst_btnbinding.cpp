// The button binding field and the button map tile, driven by telemetry messages through a
// real DataPacket: binding by pressing a grip button, the red look while the shown button is
// held, the lit tile while its logical button is reported pressed, and what can be typed.

#include "btnbindlineedit.h"
#include "btnmapwidget.h"
#include "configuratorresources.h"
#include "datapacket.h"
#include "telemetrydriver.h"
#include "widgettesting.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace widgettest;
using testsupport::TelemetryDriver;

namespace {

// Share of the field's pixels drawn in pure red (its pressed background).
double redShare(QWidget *widget)
{
    // Renders the widget into an image, so the count reflects what the style sheet draws at this
    // moment, including the pressed background.
    const QImage image = widget->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(Qt::red))
                ++red;
    // Only exact Qt::red pixels count, so anti-aliased edges and text are left out; the tests
    // expect more than 0.3 while the field is pressed and exactly 0 otherwise.
    return double(red) / double(image.width() * image.height());
}

// A window with the widget under test and another field to take the focus away.
struct Window
{
    // Declared before other so it already exists when other is created as its child; destroying it
    // deletes other, the layout and the widget under test.
    QWidget window;
    QLineEdit *other = new QLineEdit(&window);

    // Takes a widget made with new and no parent; adding it to the layout installed on window
    // reparents it, so the tests need not delete it.
    explicit Window(QWidget *widget)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(widget);
        // The second field gives the tests somewhere to move keyboard focus, which the unfocused
        // cases need.
        layout->addWidget(other);
    }
};

} // namespace

// Each private slot is one Qt Test case, run in declaration order; a slot ending in _data supplies
// the rows its namesake reads with QFETCH.
class TestBtnBinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first case, so whatever it registers is in place for every widget built
    // below.
    void initTestCase() { initConfiguratorResources(); }
    void bindFieldForm();
    void focusedFieldTakesPressedButton_data();
    void focusedFieldTakesPressedButton();
    void unfocusedFieldHighlightsWithoutChange();
    void disabledFieldNeverTurnsRed();
    void zeroShowsPlaceholder();
    void deleteKeyEmptiesField();
    void typingIsLimited_data();
    void typingIsLimited();
    void shownValueIsNeverAltered_data();
    void shownValueIsNeverAltered();

    void tileForm();
    void tileLightsWhileLogicalPressed();
    void focusedTileTakesPressedButton_data();
    void focusedTileTakesPressedButton();
    void unfocusedTileHighlightsWithoutChange();
    void tileTypingIsLimited_data();
    void tileTypingIsLimited();
    void tileSettersAndSignals();
};

// Built without a DataPacket, so only the defaults a new field carries are checked, before any
// telemetry or value reaches it.
void TestBtnBinding::bindFieldForm()
{
    BtnBindLineEdit field;
    QCOMPARE(field.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(field.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(field.maxLength(), 4);
    QCOMPARE(field.placeholderText(), QStringLiteral("-"));
    QVERIFY(field.isClearButtonEnabled());
    QCOMPARE(field.toolTip(),
        QStringLiteral("<b>Button Binding Field</b><p>Select this field and press a button on "
                       "the Grip to bind.</p>"));
    QVERIFY(field.styleSheet().contains(QStringLiteral("QLineEdit[pressed=true]")));
    // Equal hints mean a layout cannot squeeze the fixed-width field below the width it asks for.
    QCOMPARE(field.minimumSizeHint(), field.sizeHint());
    // Four digits, the icon and the clear button.
    QVERIFY(field.sizeHint().width() > 4 * field.fontMetrics().horizontalAdvance(QLatin1Char('0')));
    // Read through the property system, so this also checks that value is exposed as a readable
    // property that starts at 0.
    QCOMPARE(field.property("value").toUInt(), 0u);
}

void TestBtnBinding::focusedFieldTakesPressedButton_data()
{
    // A row with button 0 drives the hats word instead of a grip button; expected is the code the
    // field must take in either case.
    QTest::addColumn<uint32_t>("hats");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expected");
    QTest::newRow("grip button 7") << 0u << 7 << 7;
    QTest::newRow("grip button 64") << 0u << 64 << 64;
    // Hat 1 pushed right: 0x80 + 16 + 2.
    QTest::newRow("hat code") << 0x20u << 0 << 146;
}

void TestBtnBinding::focusedFieldTakesPressedButton()
{
    QFETCH(uint32_t, hats);
    QFETCH(int, button);
    QFETCH(int, expected);
    // Driver and field share this packet, which carries the driver's presses and hat changes to
    // the field.
    DataPacket data;
    TelemetryDriver base(&data);
    auto *field = new BtnBindLineEdit(&data);
    Window w(field);
    // Keyboard focus only counts once the window is active, hence showing it active before
    // setFocus and polling hasFocus with QTRY_VERIFY.
    QVERIFY(showActive(&w.window));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Created after focus is set, so the spy records only what the binding emits.
    QSignalSpy changed(field, &BtnBindLineEdit::valueChanged);

    if (button)
        base.press(button);
    else
        base.setHats(hats);
    // Text and value both take the pressed code, for example 146 in the hat row, and the signal
    // fires exactly once with it.
    QCOMPARE(field->text(), QString::number(expected));
    QCOMPARE(field->value(), unsigned(expected));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), expected);
    // Red at once: the text now equals the held button.
    QVERIFY(field->isPressed());
    QVERIFY(redShare(field) > 0.3);

    if (button)
        base.release(button);
    else
        base.setHats(0xF0);
    // Releasing clears the red look but keeps the bound value. In the hat row, 0xF0 sets hat 1's
    // nibble to 15, a centred code, so 146 is no longer held.
    QVERIFY(!field->isPressed());
    QCOMPARE(redShare(field), 0.0);
    QCOMPARE(field->value(), unsigned(expected));
}

// Value 7 is set before focus moves away and before the spy exists, so the spy sees only what the
// presses cause.
void TestBtnBinding::unfocusedFieldHighlightsWithoutChange()
{
    DataPacket data;
    TelemetryDriver base(&data);
    auto *field = new BtnBindLineEdit(&data);
    Window w(field);
    QVERIFY(showActive(&w.window));
    field->setValue(7);
    w.other->setFocus();
    QTRY_VERIFY(w.other->hasFocus());
    QSignalSpy changed(field, &BtnBindLineEdit::valueChanged);

    // Button 8 does not match the shown 7, so the field stays unlit.
    base.press(8);
    QVERIFY(!field->isPressed());
    base.press(7);
    QVERIFY(field->isPressed());
    QCOMPARE(field->text(), QStringLiteral("7"));
    // A release of another number leaves the highlight.
    base.release(8);
    QVERIFY(field->isPressed());
    base.release(7);
    QVERIFY(!field->isPressed());
    // No emission, and nothing typed into the focused other field: presses do not reach it as key
    // input.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(w.other->text(), QString());
}

// The same press that lights an unfocused field in the case above, but with the field disabled.
void TestBtnBinding::disabledFieldNeverTurnsRed()
{
    DataPacket data;
    TelemetryDriver base(&data);
    auto *field = new BtnBindLineEdit(&data);
    Window w(field);
    QVERIFY(showActive(&w.window));
    field->setValue(7);
    field->setEnabled(false);
    base.press(7);
    QVERIFY(!field->isPressed());
    // Both the state and the drawn pixels are checked, because the red comes from the style sheet.
    QCOMPARE(redShare(field), 0.0);
    QCOMPARE(field->text(), QStringLiteral("7"));
}

// 12 first, so that setting 0 afterwards is a real change that must emit.
void TestBtnBinding::zeroShowsPlaceholder()
{
    BtnBindLineEdit field;
    field.setValue(12);
    QSignalSpy changed(&field, &BtnBindLineEdit::valueChanged);
    field.setValue(0);
    // Zero shows as empty text, which lets the '-' placeholder appear instead.
    QCOMPARE(field.text(), QString());
    QCOMPARE(field.placeholderText(), QStringLiteral("-"));
    QCOMPARE(field.value(), 0u);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 0);
    // The same value again shows nothing new and reports nothing.
    field.setValue(0);
    QCOMPARE(changed.count(), 1);
}

// No packet is needed because only the keyboard path is exercised.
void TestBtnBinding::deleteKeyEmptiesField()
{
    auto *field = new BtnBindLineEdit;
    Window w(field);
    QVERIFY(showActive(&w.window));
    field->setValue(12);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Cursor at the end with no selection, where a plain QLineEdit's Delete would remove nothing;
    // the empty text and the emitted 0 show that this key clears the whole value.
    field->end(false);
    QSignalSpy changed(field, &BtnBindLineEdit::valueChanged);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(field->text(), QString());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 0);
}

void TestBtnBinding::typingIsLimited_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("in range") << "255"
                              << "255";
    // A key is accepted only if the text stays a number up to 255: '2' and '5' pass, but '6' would
    // make 256 and is dropped, leaving 25.
    QTest::newRow("above 255") << "256"
                               << "25";
    // Non-digits are dropped one by one while the digits around them still go in.
    QTest::newRow("letters") << "a1b2"
                             << "12";
    QTest::newRow("sign") << "-3"
                          << "3";
    // '1000' is cut at 100 by the 255 limit before the four-character maximum comes into play.
    QTest::newRow("four digits") << "1000"
                                 << "100";
}

void TestBtnBinding::typingIsLimited()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    auto *field = new BtnBindLineEdit;
    Window w(field);
    QVERIFY(showActive(&w.window));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), shown);
    // The value follows the text as typed, so the shown text parsed as a number must equal it.
    QCOMPARE(field->value(), shown.toUInt());
}

void TestBtnBinding::shownValueIsNeverAltered_data()
{
    QTest::addColumn<unsigned>("value");
    QTest::newRow("byte") << 255u;
    // Set through the property, these values bypass the typing rules: 300 is above 255, and 123456
    // exceeds the maxLength of 4 checked in bindFieldForm.
    QTest::newRow("above the typing range") << 300u;
    QTest::newRow("longer than typing allows") << 123456u;
}

void TestBtnBinding::shownValueIsNeverAltered()
{
    QFETCH(unsigned, value);
    BtnBindLineEdit field;
    QSignalSpy changed(&field, &BtnBindLineEdit::valueChanged);
    // setProperty returns true only for a declared property, so this also checks that value can be
    // written by name.
    QVERIFY(field.setProperty("value", value));
    QCOMPARE(field.value(), value);
    QCOMPARE(field.text(), QString::number(value));
    // One emission for the change from the default 0 to the new value, carried as an int.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), int(value));
}

// A tile with logical id 12 and no packet. Its parts are found by object name, so renaming a child
// breaks these lookups.
void TestBtnBinding::tileForm()
{
    BtnMapWidget tile(12);
    QCOMPARE(tile.logicalId(), 12);
    auto *number = tile.findChild<QLabel *>(QStringLiteral("l_btnid"));
    auto *toggle = tile.findChild<QPushButton *>(QStringLiteral("cb_toggle"));
    auto *invert = tile.findChild<QPushButton *>(QStringLiteral("cb_invert"));
    auto *arrow = tile.findChild<QLabel *>(QStringLiteral("label"));
    auto *field = tile.findChild<QLineEdit *>(QStringLiteral("line_btnid"));
    // All are checked together before any is dereferenced, so a missing child fails here instead
    // of crashing.
    QVERIFY(number && toggle && invert && arrow && field);
    QCOMPARE(number->text(), QStringLiteral("12"));
    QCOMPARE(number->size(), QSize(30, 30));
    QCOMPARE(number->toolTip(), QStringLiteral("Logical button"));
    QCOMPARE(number->styleSheet(),
        QStringLiteral("QLabel { border: 3px solid #ccc; border-radius:15px; }"));
    QCOMPARE(toggle->text(), QStringLiteral("T"));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Toggle on Change"));
    QVERIFY(toggle->isCheckable());
    QCOMPARE(toggle->maximumSize(), QSize(16, 16));
    QCOMPARE(invert->text(), QStringLiteral("¬"));
    QCOMPARE(invert->toolTip(), QStringLiteral("Invert"));
    QVERIFY(invert->isCheckable());
    QCOMPARE(arrow->text(), QStringLiteral(" ←"));
    QCOMPARE(field->maximumWidth(), 40);
    QCOMPARE(field->alignment(), Qt::AlignCenter);
    QCOMPARE(field->toolTip(), QStringLiteral("Physical button, press button on grip to modify"));
    // Room for every physical button number, hat codes included.
    QCOMPARE(field->maxLength(), 3);
}

// Logical presses light the round number label, which is separate from the physical field.
void TestBtnBinding::tileLightsWhileLogicalPressed()
{
    DataPacket data;
    TelemetryDriver base(&data);
    BtnMapWidget five(5, &data);
    BtnMapWidget six(6, &data);
    auto *ring = five.findChild<QLabel *>(QStringLiteral("l_btnid"));
    // Captured before any press, so later checks compare against the tile's own idle style.
    const QString idle = ring->styleSheet();
    const QString lit
        = QStringLiteral("QLabel { border: 3px solid red; border-radius:15px; color: red; }");

    // Hidden (another tab): the state follows at once, the style only when it shows.
    base.pressLogical(5);
    QVERIFY(five.isLogicalPressed());
    QCOMPARE(ring->styleSheet(), idle);
    // Showing the tile applies the pressed state that arrived while it was hidden.
    five.show();
    QCOMPARE(ring->styleSheet(), lit);
    base.releaseLogical(5);
    QCOMPARE(ring->styleSheet(), idle);

    base.pressLogical(5);
    QVERIFY(five.isLogicalPressed());
    // Tile six shares the packet, but its own logical button is not pressed.
    QVERIFY(!six.isLogicalPressed());
    QCOMPARE(ring->styleSheet(), lit);
    // Another logical button coming and going leaves it lit.
    base.pressLogical(6);
    base.releaseLogical(6);
    QVERIFY(five.isLogicalPressed());
    QVERIFY(!six.isLogicalPressed());
    base.releaseLogical(5);
    QVERIFY(!five.isLogicalPressed());
    QCOMPARE(ring->styleSheet(), idle);
    // The physical field is not involved.
    QCOMPARE(five.physicalButton(), 0u);
}

void TestBtnBinding::focusedTileTakesPressedButton_data()
{
    QTest::addColumn<uint32_t>("hats");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expected");
    QTest::newRow("grip button 33") << 0u << 33 << 33;
    // Hat 3 pushed up-left: 0x80 + 48 + 7.
    QTest::newRow("hat code 183") << 0x7000u << 0 << 183;
    // Hat 0 pushed right (0x80 + 0 + 2); direction codes 8..15 are centred, not pressed.
    QTest::newRow("hat code 130") << 0x0002u << 0 << 130;
}

void TestBtnBinding::focusedTileTakesPressedButton()
{
    QFETCH(uint32_t, hats);
    QFETCH(int, button);
    QFETCH(int, expected);
    DataPacket data;
    TelemetryDriver base(&data);
    // Logical id 9 plays no part here; only the physical field is bound.
    auto *tile = new BtnMapWidget(9, &data);
    Window w(tile);
    QVERIFY(showActive(&w.window));
    auto *field = tile->findChild<QLineEdit *>(QStringLiteral("line_btnid"));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // The spy watches the tile, whose signal carries the physical code.
    QSignalSpy changed(tile, &BtnMapWidget::valueChanged);

    if (button) {
        base.press(button);
    } else {
        // A hat first leaves its "up" state (released 0x80 + 16 * hat), then takes the new one.
        base.setHats(hats);
    }
    QCOMPARE(tile->physicalButton(), unsigned(expected));
    QCOMPARE(field->text(), QString::number(expected));
    // Only the last emission must carry the new code, because a hat row may first emit for the
    // released up code.
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).toInt(), expected);
    // Only grip-button rows check the pressed look; the hat rows leave their hats where they were
    // set.
    if (button) {
        QVERIFY(tile->isPhysicalPressed());
        // While the button is held, the field's style sheet is a red background; on release it is
        // cleared to empty.
        QCOMPARE(field->styleSheet(), QStringLiteral("background-color: red;"));
        base.release(button);
        QVERIFY(!tile->isPhysicalPressed());
        QCOMPARE(field->styleSheet(), QString());
    }
}

void TestBtnBinding::unfocusedTileHighlightsWithoutChange()
{
    DataPacket data;
    TelemetryDriver base(&data);
    auto *tile = new BtnMapWidget(3, &data);
    Window w(tile);
    QVERIFY(showActive(&w.window));
    // Bound before focus leaves the tile, so presses of 12 can only highlight it.
    tile->setPhysicalButton(12);
    w.other->setFocus();
    QTRY_VERIFY(w.other->hasFocus());
    QSignalSpy changed(tile, &BtnMapWidget::valueChanged);
    base.press(12);
    QVERIFY(tile->isPhysicalPressed());
    // Button 13 coming and going leaves the highlight of 12 in place.
    base.press(13);
    base.release(13);
    QVERIFY(tile->isPhysicalPressed());
    base.release(12);
    QVERIFY(!tile->isPhysicalPressed());
    // Still 12 with no emission: an unfocused tile does not rebind.
    QCOMPARE(tile->physicalButton(), 12u);
    QCOMPARE(changed.count(), 0);
    // A tile does not look at its enabled state before lighting.
    tile->setEnabled(false);
    base.press(12);
    QVERIFY(tile->isPhysicalPressed());
}

void TestBtnBinding::tileTypingIsLimited_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two digits") << "12"
                                << "12";
    QTest::newRow("above 100") << "101"
                               << "101";
    // Hat codes above 127 are typed like any other number up to 255.
    QTest::newRow("hat code") << "191"
                              << "191";
    QTest::newRow("largest") << "255"
                             << "255";
    // '256' loses its last key, as in the binding field, because the limit is 255.
    QTest::newRow("above 255") << "256"
                               << "25";
    // '1234' stops at '123' because the field holds three characters.
    QTest::newRow("four digits") << "1234"
                                 << "123";
    // The letter is dropped and the digit is kept.
    QTest::newRow("letters") << "x7"
                             << "7";
}

void TestBtnBinding::tileTypingIsLimited()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    auto *tile = new BtnMapWidget(1);
    Window w(tile);
    QVERIFY(showActive(&w.window));
    auto *field = tile->findChild<QLineEdit *>(QStringLiteral("line_btnid"));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Cleared first so that the typed keys make up the whole text, whatever the tile put there
    // when it was built.
    field->clear();
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), shown);
    // The physical number follows the typed text.
    QCOMPARE(tile->physicalButton(), shown.toUInt());
}

// No packet here: only the setters, the child widgets and the three signals are exercised.
void TestBtnBinding::tileSettersAndSignals()
{
    BtnMapWidget tile(7);
    auto *field = tile.findChild<QLineEdit *>(QStringLiteral("line_btnid"));
    auto *invert = tile.findChild<QPushButton *>(QStringLiteral("cb_invert"));
    auto *toggle = tile.findChild<QPushButton *>(QStringLiteral("cb_toggle"));
    QSignalSpy values(&tile, &BtnMapWidget::valueChanged);
    QSignalSpy inverts(&tile, &BtnMapWidget::invertChanged);
    QSignalSpy toggles(&tile, &BtnMapWidget::toggleChanged);

    tile.setPhysicalButton(0);
    // Unlike the binding field, the tile shows 0 as a digit rather than as an empty placeholder.
    QCOMPARE(field->text(), QStringLiteral("0"));
    tile.resetToIdentity();
    // resetToIdentity binds the physical button to the tile's logical id, which is 7 here.
    QCOMPARE(tile.physicalButton(), 7u);
    tile.setPhysicalButton(200);
    QCOMPARE(tile.physicalButton(), 200u);
    // Three emissions, one for each call above, with the last carrying 200.
    QCOMPARE(values.count(), 3);
    QCOMPARE(values.at(2).at(0).toInt(), 200);
    field->clear();
    // Clearing the field's text reads back as physical button 0.
    QCOMPARE(tile.physicalButton(), 0u);

    // A click on the checkable invert button turns it on, and the change is reported as 1.
    QTest::mouseClick(invert, Qt::LeftButton);
    QVERIFY(tile.isInvert());
    QCOMPARE(inverts.count(), 1);
    QCOMPARE(inverts.at(0).at(0).toInt(), 1);
    // setInvert(false) emits again, this time with 0.
    tile.setInvert(false);
    QCOMPARE(inverts.at(1).at(0).toInt(), 0);
    // setToggle checks the toggle button and emits 1; writing the property back to false emits 0.
    tile.setToggle(true);
    QVERIFY(toggle->isChecked());
    QCOMPARE(toggles.count(), 1);
    QCOMPARE(toggles.at(0).at(0).toInt(), 1);
    QVERIFY(tile.setProperty("toggle", false));
    QCOMPARE(toggles.at(1).at(0).toInt(), 0);
}

// QTEST_MAIN builds the application and runs every slot; the moc include is needed because the
// Q_OBJECT class is defined in this file.
QTEST_MAIN(TestBtnBinding)
#include "tst_btnbinding.moc"
