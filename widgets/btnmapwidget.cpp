/*
 * One tile of the button map, built from its Designer form and tied to one logical id. The
 * physical number in the field comes from typing, from a grip press while the field has focus, or
 * from the setters. Telemetry events update two flags: physical events for the shown button set
 * m_physicalPressed, and logical events for this tile's id set m_logicalPressed. showPressedState
 * turns those flags into style sheets on the label ring and on the field. It re-polishes only what
 * changed, defers the work while the tile is hidden, and re-applies on show and on palette change.
 */
#include "btnmapwidget.h"
#include "ui_btnmapwidget.h"

#include "buttonnumbervalidator.h"
#include "datapacket.h"
#include "themecolors.h"

#include <QEvent>

namespace {

// The label's resting look, applied at start and whenever the logical button is released.
const QString kIdleStyle = QStringLiteral("QLabel { border: 3px solid #ccc; border-radius:15px; }");
const QString kActiveStyle
    = QStringLiteral("QLabel { border: 3px solid red; border-radius:15px; color: red; }");
// Set on the field only while its physical button is held; an empty sheet returns it to the
// default look.
const QString kPressedFieldStyle = QStringLiteral("background-color: red;");
// The same on a dark window: a lighter red for the number, dark text on the red field.
const QString kActiveDarkStyle
    = QStringLiteral("QLabel { border: 3px solid #ff6b6b; border-radius:15px; color: #ff6b6b; }");
const QString kPressedFieldDarkStyle = QStringLiteral("background-color: red; color: black;");

} // namespace

BtnMapWidget::BtnMapWidget(int logicalId, QWidget *parent)
    : BtnMapWidget(logicalId, nullptr, parent)
{
}

BtnMapWidget::BtnMapWidget(int logicalId, DataPacket *telemetry, QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::BtnMapWidget)
    , m_logicalId(logicalId)
{
    ui->setupUi(this);
    ui->line_btnid->setValidator(new ButtonNumberValidator(kMaxPhysicalButton, this));
    ui->l_btnid->setText(QString::number(m_logicalId));
    // A screen reader hears which tile a control belongs to, not 48 times the same words.
    const QString tile = QStringLiteral("Logical button %1").arg(m_logicalId);
    setAccessibleName(tile);
    ui->line_btnid->setAccessibleName(tile + QStringLiteral(": physical button"));
    ui->cb_toggle->setAccessibleName(tile + QStringLiteral(": toggle on change"));
    ui->cb_invert->setAccessibleName(tile + QStringLiteral(": invert"));
    // Starts idle, which matches the m_shown flags starting false.
    ui->l_btnid->setStyleSheet(kIdleStyle);

    // Empty or unreadable text is emitted as 0, as physicalButton reads it.
    connect(ui->line_btnid, &QLineEdit::textChanged, this,
        [this] { Q_EMIT valueChanged(int(physicalButton())); });
    // The checked state is emitted as an int, 1 or 0.
    connect(ui->cb_invert, &QPushButton::toggled, this,
        [this](bool checked) { Q_EMIT invertChanged(checked ? 1 : 0); });
    connect(ui->cb_toggle, &QPushButton::toggled, this,
        [this](bool checked) { Q_EMIT toggleChanged(checked ? 1 : 0); });
    setTelemetry(telemetry);
}

BtnMapWidget::~BtnMapWidget()
{
    delete ui;
}

void BtnMapWidget::setTelemetry(DataPacket *telemetry)
{
    if (m_telemetry == telemetry)
        return;
    // Removes every connection from the previous source, so a replaced packet no longer drives
    // this tile.
    if (m_telemetry)
        disconnect(m_telemetry, nullptr, this, nullptr);
    m_telemetry = telemetry;
    if (!m_telemetry)
        return;
    // Physical events drive the field's colour; logical events drive the label ring.
    connect(m_telemetry, &DataPacket::buttonPressed, this, &BtnMapWidget::onButtonPressed);
    connect(m_telemetry, &DataPacket::buttonReleased, this, &BtnMapWidget::onButtonReleased);
    connect(m_telemetry, &DataPacket::logicalButtonPressed, this,
        &BtnMapWidget::onLogicalButtonPressed);
    connect(m_telemetry, &DataPacket::logicalButtonReleased, this,
        &BtnMapWidget::onLogicalButtonReleased);
}

unsigned BtnMapWidget::physicalButton() const
{
    bool ok = false;
    const unsigned v = ui->line_btnid->text().toUInt(&ok);
    return ok ? v : 0;
}

bool BtnMapWidget::isInvert() const
{
    return ui->cb_invert->isChecked();
}

bool BtnMapWidget::isToggle() const
{
    return ui->cb_toggle->isChecked();
}

void BtnMapWidget::setPhysicalButton(unsigned v)
{
    const QString text = QString::number(v);
    // Growing maxLength before setText stops QLineEdit from truncating a value longer than the
    // current limit.
    if (text.size() > ui->line_btnid->maxLength())
        ui->line_btnid->setMaxLength(text.size());
    ui->line_btnid->setText(text);
}

void BtnMapWidget::resetToIdentity()
{
    // Tile 5, for example, becomes fed by physical button 5.
    setPhysicalButton(unsigned(m_logicalId));
}

void BtnMapWidget::setInvert(bool invert)
{
    ui->cb_invert->setChecked(invert);
}

void BtnMapWidget::setToggle(bool toggle)
{
    ui->cb_toggle->setChecked(toggle);
}

void BtnMapWidget::onButtonPressed(int button)
{
    if (button < 0)
        return;
    // The capture comes first, so the match test below already sees the new number and lights the
    // field.
    if (ui->line_btnid->hasFocus())
        setPhysicalButton(unsigned(button));
    // Presses of other buttons leave the state untouched.
    if (!ui->line_btnid->text().isEmpty() && physicalButton() == unsigned(button)) {
        m_physicalPressed = true;
        showPressedState();
    }
}

void BtnMapWidget::onButtonReleased(int button)
{
    // Only the release of the shown button clears the flag; other releases change nothing.
    if (button >= 0 && !ui->line_btnid->text().isEmpty() && physicalButton() == unsigned(button)) {
        m_physicalPressed = false;
        showPressedState();
    }
}

void BtnMapWidget::onLogicalButtonPressed(int button)
{
    // Logical events carry every button number; each tile reacts only to its own id.
    if (button != m_logicalId)
        return;
    m_logicalPressed = true;
    showPressedState();
}

void BtnMapWidget::onLogicalButtonReleased(int button)
{
    if (button != m_logicalId)
        return;
    m_logicalPressed = false;
    showPressedState();
}

void BtnMapWidget::showPressedState()
{
    // A style sheet change re-polishes the widget: a hidden tile (another tab, minimised
    // window) only keeps the state and shows it when it appears.
    if (!isVisible())
        return;
    // The theme is checked on every call, so a light/dark switch swaps the reds even when neither
    // flag changed.
    const bool dark = ThemeColors::isDark();
    // Compared with what is shown, so repeated reports of an unchanged state cost no re-polish.
    if (m_shownLogicalPressed != m_logicalPressed || m_shownDark != dark) {
        ui->l_btnid->setStyleSheet(
            m_logicalPressed ? (dark ? kActiveDarkStyle : kActiveStyle) : kIdleStyle);
        m_shownLogicalPressed = m_logicalPressed;
    }
    if (m_shownPhysicalPressed != m_physicalPressed || m_shownDark != dark) {
        ui->line_btnid->setStyleSheet(
            m_physicalPressed ? (dark ? kPressedFieldDarkStyle : kPressedFieldStyle) : QString());
        m_shownPhysicalPressed = m_physicalPressed;
    }
    // Stored after both tests so that each of them compares against the previously shown theme.
    m_shownDark = dark;
}

void BtnMapWidget::changeEvent(QEvent *event)
{
    // A palette change can switch between light and dark; the styles are re-applied with the
    // matching reds.
    if (event->type() == QEvent::ApplicationPaletteChange)
        showPressedState();
    QFrame::changeEvent(event);
}

void BtnMapWidget::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Applies any state that arrived while the tile was hidden.
    showPressedState();
}
