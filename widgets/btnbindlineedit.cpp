/*
 * A line edit that holds one button number and can be bound from the grip: while it has focus, a
 * physical button press reported by the telemetry packet writes that number in. Press and release
 * events also set the "pressed" dynamic property, which the style sheet shows as a red field, but
 * only when the shown number is the button reported. Every text change emits valueChanged with the
 * parsed number, where empty text counts as 0. setTelemetry can switch to another source or drop
 * the current one at any time.
 */
#include "btnbindlineedit.h"

#include "buttonnumbervalidator.h"
#include "datapacket.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QStyle>

namespace {

constexpr unsigned kMaxButton = 255;
constexpr int kMaxLength = 4;
// The dynamic property that the style sheet's [pressed=true] selector reads; changing it only
// shows after the re-polish in setPressed.
const char *const kPressedProperty = "pressed";

// Shows a number in a line edit whole, even when it is longer than what typing allows.
void showNumber(QLineEdit *edit, const QString &text)
{
    // Raising maxLength first stops setText from cutting the text: with the limit of 4, 12345
    // would otherwise show as 1234.
    if (text.size() > edit->maxLength())
        edit->setMaxLength(text.size());
    edit->setText(text);
}

} // namespace

BtnBindLineEdit::BtnBindLineEdit(QWidget *parent)
    : BtnBindLineEdit(nullptr, parent)
{
}

BtnBindLineEdit::BtnBindLineEdit(DataPacket *telemetry, QWidget *parent)
    : QLineEdit(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setValidator(new ButtonNumberValidator(kMaxButton, this));
    setMaxLength(kMaxLength);
    setToolTip(QStringLiteral(
        "<b>Button Binding Field</b><p>Select this field and press a button on the Grip to "
        "bind.</p>"));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setClearButtonEnabled(true);
    addAction(QIcon(QStringLiteral(":/img/button.svg")), QLineEdit::LeadingPosition);
    setPlaceholderText(QStringLiteral("-"));
    setStyleSheet(QStringLiteral(
        "QLineEdit { font-size: 9pt; } QLineEdit:focus { background-color: rgb(255,255,100); "
        "color: black; } "
        "QLineEdit[pressed=true] {background-color: red; color: white; }"));
    setTextMargins(0, 0, 0, 0);
    // Starts false so the attribute selector has a defined value before the first press.
    setProperty(kPressedProperty, false);
    // Fires on typing, clearing and setValue alike, so listeners see every change as a number.
    connect(this, &QLineEdit::textChanged, this, [this] { Q_EMIT valueChanged(int(value())); });
    setTelemetry(telemetry);
}

void BtnBindLineEdit::setTelemetry(DataPacket *telemetry)
{
    // A repeated call returns early, so the same signals are never connected twice.
    if (m_telemetry == telemetry)
        return;
    // Drops every connection from the old source to this field, so its button events stop
    // arriving.
    if (m_telemetry)
        disconnect(m_telemetry, nullptr, this, nullptr);
    m_telemetry = telemetry;
    if (!m_telemetry)
        return;
    connect(m_telemetry, &DataPacket::buttonPressed, this, &BtnBindLineEdit::onButtonPressed);
    connect(m_telemetry, &DataPacket::buttonReleased, this, &BtnBindLineEdit::onButtonReleased);
}

unsigned BtnBindLineEdit::value() const
{
    bool ok = false;
    const unsigned v = text().toUInt(&ok);
    // Text that toUInt rejects, including empty text, reads as 0, the same value as no binding.
    return ok ? v : 0;
}

bool BtnBindLineEdit::isPressed() const
{
    return property(kPressedProperty).toBool();
}

void BtnBindLineEdit::setValue(unsigned v)
{
    // 0 means unbound and shows the empty field with its "-" placeholder rather than "0"; the
    // isEmpty test avoids a needless setText and textChanged.
    if (v == 0 && !text().isEmpty())
        setText(QString());
    else if (v != 0)
        showNumber(this, QString::number(v));
}

void BtnBindLineEdit::onButtonPressed(int button)
{
    if (button < 0)
        return;
    // Capture comes before the match test below, so the field that just took the number turns red
    // at once.
    if (hasFocus())
        showNumber(this, QString::number(button));
    if (!isEnabled())
        return;
    // Only the bound button lights the field: text "7" lights for button 7 only.
    if (!text().isEmpty() && value() == unsigned(button))
        setPressed(true);
}

void BtnBindLineEdit::onButtonReleased(int button)
{
    // Release is not gated on isEnabled, so a field lit before it was disabled still clears.
    if (button >= 0 && !text().isEmpty() && value() == unsigned(button))
        setPressed(false);
}

void BtnBindLineEdit::setPressed(bool pressed)
{
    setProperty(kPressedProperty, pressed);
    // The style sheet's [pressed=true] rule is only looked at again after a re-polish.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void BtnBindLineEdit::keyPressEvent(QKeyEvent *event)
{
    QLineEdit::keyPressEvent(event);
    // After the normal handling, the Delete key sequence empties the whole field, wherever the
    // cursor is.
    if (event->matches(QKeySequence::Delete))
        clear();
}

QSize BtnBindLineEdit::sizeHint() const
{
    ensurePolished(); // the style sheet sets the font
    // Four digits, the leading icon and the clear button.
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    // With a 7 px '0' advance and 16 px small icons, the width is 4*7 + 2*16 + 20 = 80 px; the
    // height comes from the base class.
    const int width = 4 * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 2 * iconSize + 20;
    return QSize(width, QLineEdit::minimumSizeHint().height());
}

QSize BtnBindLineEdit::minimumSizeHint() const
{
    // Matching sizeHint keeps the fixed-width field from being squeezed below four digits.
    return sizeHint();
}
